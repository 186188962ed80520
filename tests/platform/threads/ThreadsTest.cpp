/*
 * Exercises the platform threading layer: auto-reset and manual-reset events, waits on several
 * events at once, named events, the recursive critical section and its guards, and the thread
 * object with its join, detach and priority calls. Each test coordinates its worker threads
 * through events and atomics, then checks what the workers recorded after joining them. Timeouts
 * are generous so a slow machine only delays a pass, while the short sleeps give blocked threads
 * time to reach their wait before the main thread acts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/threads/CriticalSection.h"
#include "platform/threads/Event.h"
#include "platform/threads/Thread.h"

namespace {

using plat::CriticalSection;
using plat::Event;
using plat::Thread;
using plat::ThreadPriority;
using plat::WaitResult;
using namespace std::chrono_literals;

// Long enough for a woken thread to have run on a loaded machine.
constexpr std::uint32_t kSettleMs = 200;

// Polls until the counter reaches at least n (or a generous time passes).
bool ReachesWithin(const std::atomic<int>& counter, int n) {
  // Up to 500 polls of 10 ms allow about five seconds; the loop stops early once the counter is
  // high enough, so a quick pass costs little.
  for (int i = 0; i < 500 && counter < n; ++i) std::this_thread::sleep_for(10ms);
  return counter >= n;
}

TEST(Event, AutoResetWakesExactlyOneWaiterPerSet) {
  Event event = Event::Create(false, false);
  // Sets do not add up: two with nobody waiting release one wait.
  event.Set();
  event.Set();
  // The first zero-timeout wait takes the single pending signal, so the second finds the event
  // clear; the two Sets collapsed into one.
  EXPECT_EQ(event.Wait(0), WaitResult::Signalled);
  EXPECT_EQ(event.Wait(0), WaitResult::Timeout);

  std::atomic<int> woken{0};
  std::vector<Thread> waiters(3);
  for (Thread& t : waiters) {
    ASSERT_TRUE(t.Start([&] {
      // A waiter counts itself only on a real signal, so a 10 s timeout would leave the count
      // short and fail the loop below.
      if (event.Wait(10000) == WaitResult::Signalled) ++woken;
    }));
  }
  // Gives the three threads time to block in Wait, so the checks below see releases rather than a
  // waiter arriving after a Set.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(woken, 0);
  // Each pass sets once and expects the count to rise by exactly one: 1 after the first Set, 2
  // after the second, 3 after the third.
  for (int n = 1; n <= 3; ++n) {
    event.Set();
    ASSERT_TRUE(ReachesWithin(woken, n));
    // Waiting kSettleMs after the count is reached gives a second waiter, wrongly released by the
    // same Set, time to bump the count and fail the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
    EXPECT_EQ(woken, n);  // no second waiter got through
    EXPECT_FALSE(event.IsSet());  // consumed by the one waiter
  }
  for (Thread& t : waiters) EXPECT_TRUE(t.Join(10000));
}

TEST(Event, ManualResetWakesAllAndStaysSet) {
  Event event = Event::Create(true, false);
  std::atomic<int> woken{0};
  std::vector<Thread> waiters(3);
  for (Thread& t : waiters) {
    ASSERT_TRUE(t.Start([&] {
      // Wait with no argument has no timeout, so the joins below would time out if Set failed to
      // release every waiter.
      if (event.Wait() == WaitResult::Signalled) ++woken;
    }));
  }
  // Some threads may reach Wait only after this Set; a manual-reset event stays signalled, so they
  // still pass.
  event.Set();
  for (Thread& t : waiters) EXPECT_TRUE(t.Join(10000));
  EXPECT_EQ(woken, 3);
  EXPECT_TRUE(event.IsSet());
  // A wait on a manual-reset event does not consume the signal; only Reset clears it.
  EXPECT_EQ(event.Wait(0), WaitResult::Signalled);
  event.Reset();
  EXPECT_EQ(event.Wait(0), WaitResult::Timeout);
}

TEST(Event, InitialStateTimeoutsAndEmptyHandles) {
  Event set = Event::Create(false, true);
  EXPECT_EQ(set.Wait(0), WaitResult::Signalled);
  // The first argument false makes the event auto-reset and the second true makes it start
  // signalled, so one wait takes the initial signal.
  EXPECT_EQ(set.Wait(0), WaitResult::Timeout);  // auto-reset consumed it
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(set.Wait(30), WaitResult::Timeout);
  // The timed-out wait must block for its full 30 ms rather than return early.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);

  // A default-constructed Event holds no handle: it tests false, and every operation on it reports
  // failure.
  Event empty;
  EXPECT_FALSE(empty);
  EXPECT_FALSE(empty.Set());
  EXPECT_EQ(empty.Wait(0), WaitResult::Failed);
  // One empty handle in the list makes the whole WaitAny fail rather than time out.
  EXPECT_EQ(plat::WaitAny({set, empty}, 0), plat::kWaitFailed);
  // An empty list counts as failure, not timeout, for both WaitAny and WaitAll.
  EXPECT_EQ(plat::WaitAny({}, 0), plat::kWaitFailed);
  EXPECT_EQ(plat::WaitAll({}, 0), WaitResult::Failed);
}

TEST(Event, WaitAnyReturnsTheSignalledIndex) {
  Event paint = Event::Create(true, false);
  Event load = Event::Create(true, false);
  Event quit = Event::Create(false, false);
  // None of the three is set, so the wait returns kWaitTimeout instead of an index.
  EXPECT_EQ(plat::WaitAny({paint, load, quit}, 10), plat::kWaitTimeout);

  Thread setter;
  ASSERT_TRUE(setter.Start([&] {
    std::this_thread::sleep_for(30ms);
    quit.Set();
  }));
  // The result is the position of the signalled event in the list: quit is third, so index 2.
  EXPECT_EQ(plat::WaitAny({paint, load, quit}, 10000), 2);
  EXPECT_FALSE(quit.IsSet());  // auto-reset, taken by the wait
  EXPECT_TRUE(setter.Join());

  // Several set: the lowest index wins; manual ones stay set.
  load.Set();
  quit.Set();
  // load (index 1) and quit (index 2) are both set; the lower index wins, and because load is
  // manual-reset it stays set, so the repeated wait returns 1 again while quit keeps its signal.
  EXPECT_EQ(plat::WaitAny({paint, load, quit}, 0), 1);
  EXPECT_EQ(plat::WaitAny({paint, load, quit}, 0), 1);
  load.Reset();
  // With load reset, quit at index 2 is picked and, being auto-reset, consumed, so the next wait
  // times out.
  EXPECT_EQ(plat::WaitAny({paint, load, quit}, 0), 2);
  EXPECT_EQ(plat::WaitAny({paint, load, quit}, 0), plat::kWaitTimeout);
}

TEST(Event, WaitAllNeedsEveryEventAndTakesAutoOnesTogether) {
  Event a = Event::Create(false, true);
  Event b = Event::Create(true, false);
  // a is set but b is not, so WaitAll waits out its 20 ms.
  EXPECT_EQ(plat::WaitAll({a, b}, 20), WaitResult::Timeout);
  EXPECT_TRUE(a.IsSet());  // not taken while b was missing
  Thread setter;
  ASSERT_TRUE(setter.Start([&] {
    std::this_thread::sleep_for(20ms);
    b.Set();
  }));
  // Once b is set both are signalled together; the wait then consumes auto-reset a and leaves
  // manual-reset b set.
  EXPECT_EQ(plat::WaitAll({a, b}, 10000), WaitResult::Signalled);
  EXPECT_TRUE(setter.Join());
  EXPECT_FALSE(a.IsSet());
  EXPECT_TRUE(b.IsSet());
}

TEST(Event, NamedEventsAreSharedWhileOpen) {
  bool existed = true;
  // existed starts true, so the check below proves Named wrote false for a name not yet open.
  Event start = Event::Named(u"evStart", true, false, &existed);
  EXPECT_FALSE(existed);
  // Opening the same name again returns the existing event; this call's own kind and initial state
  // (false, true) are not applied, as the next checks show.
  Event again = Event::Named(u"evStart", false, true, &existed);
  EXPECT_TRUE(existed);
  EXPECT_TRUE(again.SameAs(start));
  EXPECT_TRUE(again.IsManualReset());  // the first opener's kind
  EXPECT_FALSE(again.IsSet());
  Event abort = Event::Named(u"evAbort", true, false);
  EXPECT_FALSE(abort.SameAs(start));
  // Names are case-sensitive: EVSTART is a separate event.
  EXPECT_FALSE(Event::Named(u"EVSTART", true, false).SameAs(start));

  std::atomic<bool> seen{false};
  Thread loader;
  ASSERT_TRUE(loader.Start([&] {
    // The loader opens its own handle by name; Set on the main thread's handle releases it because
    // both refer to one event.
    Event mine = Event::Named(u"evStart", true, false);
    seen = mine.Wait(10000) == WaitResult::Signalled;
  }));
  start.Set();
  EXPECT_TRUE(loader.Join(10000));
  EXPECT_TRUE(seen);

  // When the last handle closes the name is free for a new event.
  start = Event();
  again = Event();
  // The new event takes kind and state from these arguments: auto-reset and clear.
  Event fresh = Event::Named(u"evStart", false, false, &existed);
  EXPECT_FALSE(existed);
  EXPECT_FALSE(fresh.IsSet());
  EXPECT_FALSE(fresh.IsManualReset());
}

TEST(CriticalSection, TryEnterFailsForOthersAndRecursesForTheOwner) {
  CriticalSection section;
  section.Enter();
  // The owner may re-enter; TryEnter succeeds and raises the hold count to two, which is why two
  // Leave calls are needed below.
  EXPECT_TRUE(section.TryEnter());  // owner again
  EXPECT_TRUE(section.IsOwnedByCurrentThread());

  Event tried = Event::Create(true, false);
  Event release = Event::Create(true, false);
  // Starts true, so a TryEnter that never ran would also fail the check.
  std::atomic<bool> gotWhileHeld{true};
  std::atomic<bool> leaveRefused{false};
  std::atomic<bool> gotAfter{false};
  Thread other;
  ASSERT_TRUE(other.Start([&] {
    gotWhileHeld = section.TryEnter();
    leaveRefused = !section.Leave();  // not the owner: no effect
    tried.Set();
    // Keeps the other thread waiting until the main thread has fully left, so its second TryEnter
    // tests the released section.
    release.Wait(10000);
    gotAfter = section.TryEnter();
    if (gotAfter) section.Leave();
  }));
  ASSERT_EQ(tried.Wait(10000), WaitResult::Signalled);
  EXPECT_FALSE(gotWhileHeld);
  EXPECT_TRUE(leaveRefused);
  EXPECT_TRUE(section.IsOwnedByCurrentThread());

  EXPECT_TRUE(section.Leave());  // still held once
  EXPECT_TRUE(section.IsOwnedByCurrentThread());
  EXPECT_TRUE(section.Leave());
  EXPECT_FALSE(section.IsOwnedByCurrentThread());
  // With no hold left, a third Leave returns false.
  EXPECT_FALSE(section.Leave());
  release.Set();
  EXPECT_TRUE(other.Join(10000));
  EXPECT_TRUE(gotAfter);
}

TEST(CriticalSection, GuardsKeepCountsConsistent) {
  CriticalSection section;
  long counter = 0;  // guarded by section
  std::vector<Thread> threads(4);
  for (Thread& t : threads) {
    ASSERT_TRUE(t.Start([&] {
      for (int i = 0; i < 2000; ++i) {
        // Two guards nest on one thread; the section's recursion lets the second enter, and both
        // leave as each iteration's scope ends.
        plat::CriticalSectionGuard guard(section);
        plat::CriticalSectionGuard nested(section);
        ++counter;
      }
    }));
  }
  for (Thread& t : threads) EXPECT_TRUE(t.Join());
  // Four threads times 2000 increments: 8000 only if no increment was lost to a race.
  EXPECT_EQ(counter, 8000);

  // Holding the section here makes the painter's try guard fail and test false.
  section.Enter();
  std::atomic<bool> skipped{false};
  Thread painter;
  ASSERT_TRUE(painter.Start([&] {
    plat::TryCriticalSectionGuard guard(section);
    skipped = !guard;
  }));
  EXPECT_TRUE(painter.Join(10000));
  EXPECT_TRUE(skipped);
  section.Leave();
  {
    plat::TryCriticalSectionGuard guard(section);
    EXPECT_TRUE(guard);
  }
  // The successful try guard left the section when its scope ended.
  EXPECT_FALSE(section.IsOwnedByCurrentThread());
}

TEST(Thread, JoinTimesOutWhileTheBodyRuns) {
  Event quit = Event::Create(true, false);
  Thread worker;
  // Join on a thread that was never started returns true at once.
  EXPECT_TRUE(worker.Join(0));  // never started
  ASSERT_TRUE(worker.Start([&] { quit.Wait(); }));
  // A second Start on an object that already runs a body returns false.
  EXPECT_FALSE(worker.Start([] {}));  // one body per object
  EXPECT_TRUE(worker.IsRunning());
  // The body is still blocked on quit, so a 30 ms join returns false without ending the thread.
  EXPECT_FALSE(worker.Join(30));
  quit.Set();
  EXPECT_TRUE(worker.Join(10000));
  EXPECT_FALSE(worker.IsRunning());
  EXPECT_TRUE(worker.Join(0));
}

TEST(Thread, ADetachedBodyRunsOnAfterItsObjectIsGone) {
  Event go = Event::Create(true, false);
  Event finished = Event::Create(true, false);
  {
    Thread worker;
    // The events are captured by value, so the body holds its own handles to the same events and
    // does not depend on this scope.
    ASSERT_TRUE(worker.Start([go, finished] {
      go.Wait(10000);
      finished.Set();
    }));
  }
  // Set only after worker has been destroyed: finished being signalled shows the body kept
  // running.
  go.Set();
  EXPECT_EQ(finished.Wait(10000), WaitResult::Signalled);
}

TEST(Thread, PrioritiesAreReported) {
  Event ready = Event::Create(true, false);
  Event changed = Event::Create(true, false);
  std::atomic<int> atStart{99};
  std::atomic<int> afterOwner{99};
  std::atomic<int> lowered{99};
  Thread loader;
  ASSERT_TRUE(loader.Start(
      [&] {
        // Read before any change, so it shows the priority passed to Start.
        atStart = static_cast<int>(Thread::CurrentPriority());
        ready.Set();
        changed.Wait(10000);
        afterOwner = static_cast<int>(Thread::CurrentPriority());
        // Changes from the owner through SetPriority and from the body through SetCurrentPriority
        // are both seen by CurrentPriority inside the thread.
        Thread::SetCurrentPriority(ThreadPriority::BelowNormal);
        lowered = static_cast<int>(Thread::CurrentPriority());
      },
      ThreadPriority::AboveNormal, "dm-test-loader"));
  EXPECT_EQ(loader.Priority(), ThreadPriority::AboveNormal);
  ASSERT_EQ(ready.Wait(10000), WaitResult::Signalled);
  // Made while the loader waits on changed, so the body's next read sees Normal.
  loader.SetPriority(ThreadPriority::Normal);
  EXPECT_EQ(loader.Priority(), ThreadPriority::Normal);
  changed.Set();
  EXPECT_TRUE(loader.Join(10000));
  EXPECT_EQ(atStart, static_cast<int>(ThreadPriority::AboveNormal));
  EXPECT_EQ(afterOwner, static_cast<int>(ThreadPriority::Normal));
  EXPECT_EQ(lowered, static_cast<int>(ThreadPriority::BelowNormal));
  EXPECT_EQ(loader.Priority(), ThreadPriority::BelowNormal);  // the body's own change is recorded
  // The loader's priority changes leave the calling thread's priority alone.
  EXPECT_EQ(Thread::CurrentPriority(), ThreadPriority::Normal);
  EXPECT_NE(Thread::CurrentId(), 0u);
}

}  // namespace
