// The loaders' threads: they run below normal priority, two appointment
// caches in one process keep their loads apart, and a range whose query
// fails is dropped (announced with 0, 0), not left running, and loads when
// asked again.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "pim/PimLists.h"
#include "pim/PimTestSupport.h"
#include "pim/lists/ListsTestSupport.h"
#include "platform/threads/Event.h"
#include "platform/threads/Thread.h"

namespace {

using liststest::AddAppointment;
using liststest::AddTask;
using liststest::Posted;
using liststest::RecordingTarget;

// Records the priority of the thread each message was posted from.
class PriorityTarget : public RecordingTarget {
 public:
  // The calling thread's priority is stored before the base records the message. In these tests
  // each post is waited for before the next load starts, so Priorities()[i] belongs to All()[i].
  void Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      priorities_.push_back(plat::Thread::CurrentPriority());
    }
    RecordingTarget::Post(message, wParam, lParam);
  }
  std::vector<plat::ThreadPriority> Priorities() {
    std::lock_guard<std::mutex> lock(mutex_);
    return priorities_;
  }

 private:
  // A separate lock from the base class's private one, which this class cannot reach.
  std::mutex mutex_;
  std::vector<plat::ThreadPriority> priorities_;
};

class LoaderThreadsTest : public pimtest::PimTest {
 protected:
  plat::store::Store& S() { return *conn->GetStore(); }
  // Truncates Date to a whole day number, the form the loaded messages carry in wParam and lParam.
  static int Day(int y, int m, int d) { return static_cast<int>(Date(y, m, d)); }
};

TEST_F(LoaderThreadsTest, LoadersRunBelowNormalPriority) {
  AddAppointment(S(), u"Dentist", Date(2026, 3, 10, 9), Date(2026, 3, 10, 10));
  AddTask(S(), u"Pay rent", Date(2026, 3, 10), Date(2026, 3, 12));
  PriorityTarget target;
  CPimLists lists(conn.get(), 1);
  // Checks that the test thread itself runs at Normal, so the BelowNormal values recorded later
  // cannot be this thread's own.
  ASSERT_EQ(plat::Thread::CurrentPriority(), plat::ThreadPriority::Normal);

  lists.Appointments().RequestRange(Date(2026, 3, 9), Date(2026, 3, 11), &target, kMsgAppointmentsLoaded, 0);
  ASSERT_TRUE(target.WaitFor(1));
  // Without its pauses the task loader finishes quickly, so WaitFor does not sit through them.
  lists.Tasks().SetPauses(false);
  // A threaded load returns 0 at once and reports completion later through the message. The lParam
  // of 1 checked below matches the single task in the store.
  ASSERT_EQ(lists.Tasks().Load(true, &target, kMsgTasksLoaded), 0);
  ASSERT_TRUE(target.WaitFor(2));
  lists.Contacts().SetPauses(false);
  ASSERT_EQ(lists.Contacts().Load(true, &target, kMsgContactsLoaded), 0);
  ASSERT_TRUE(target.WaitFor(3));

  const auto posted = target.All();
  const auto priorities = target.Priorities();
  ASSERT_EQ(priorities.size(), 3u);
  EXPECT_EQ(posted[0].message, kMsgAppointmentsLoaded);
  EXPECT_EQ(posted[0].wParam, static_cast<std::uintptr_t>(Day(2026, 3, 9)));
  EXPECT_EQ(posted[1].message, kMsgTasksLoaded);
  EXPECT_EQ(posted[1].lParam, 1);
  EXPECT_EQ(posted[2].message, kMsgContactsLoaded);
  for (auto p : priorities) EXPECT_EQ(p, plat::ThreadPriority::BelowNormal);

  // A second load of a list gets a thread again.
  ASSERT_EQ(lists.Tasks().Load(true, &target, kMsgTasksLoaded), 0);
  // The target already holds three messages, so the fourth is the reply to this second task load.
  ASSERT_TRUE(target.WaitFor(4));
  EXPECT_EQ(target.All()[3].lParam, 1);
  EXPECT_EQ(target.Priorities()[3], plat::ThreadPriority::BelowNormal);
}

TEST_F(LoaderThreadsTest, TwoCachesKeepTheirStartsAndAbortsApart) {
  for (int d = 1; d <= 20; ++d) AddAppointment(S(), u"Daily", Date(2026, 3, d, 10), Date(2026, 3, d, 11));
  RecordingTarget targetA, targetB, targetC;
  auto a = std::make_unique<CAppointmentCache>(conn.get());
  auto b = std::make_unique<CAppointmentCache>(conn.get());
  EXPECT_TRUE(a->UsesNamedEvents());  // the process's "evStart" and "evAbort"
  EXPECT_FALSE(b->UsesNamedEvents());
  bool existed = false;
  // Opening the name again reports that it already existed, which shows the first cache holds it.
  plat::Event::Named(u"evStart", true, false, &existed);
  EXPECT_TRUE(existed);

  // Requests on both at once: each loader wakes for its own queue.
  for (int round = 0; round < 5; ++round) {
    const int d = 1 + round * 3;
    a->RequestRange(Date(2026, 3, d), Date(2026, 3, d + 1), &targetA, kMsgAppointmentsLoaded, 0);
    b->RequestRange(Date(2026, 3, d + 1), Date(2026, 3, d + 2), &targetB, kMsgAppointmentsLoaded, 0);
  }
  ASSERT_TRUE(a->WaitIdle(20000));
  ASSERT_TRUE(b->WaitIdle(20000));
  // Five load-log entries each mean no request was lost or served by the other cache's loader.
  EXPECT_EQ(a->LoadLog().size(), 5u);
  EXPECT_EQ(b->LoadLog().size(), 5u);
  EXPECT_TRUE(a->IsDayLoaded(Day(2026, 3, 13)));
  EXPECT_TRUE(b->IsDayLoaded(Day(2026, 3, 15)));

  // Ending one cache does not end the other's loader.
  a.reset();
  ASSERT_EQ(b->RequestRange(Date(2026, 3, 18), Date(2026, 3, 19), &targetB, kMsgAppointmentsLoaded, 0), 0);
  // targetB already received five messages from the rounds, so the sixth is the reply to this
  // range, handled after a was destroyed.
  ASSERT_TRUE(targetB.WaitFor(6));
  EXPECT_TRUE(b->IsDayLoaded(Day(2026, 3, 19)));

  // The names are free again: the next cache takes them, and loads.
  auto c = std::make_unique<CAppointmentCache>(conn.get());
  EXPECT_TRUE(c->UsesNamedEvents());
  c->RequestRange(Date(2026, 3, 5), Date(2026, 3, 5), &targetC, kMsgAppointmentsLoaded, 0);
  ASSERT_TRUE(targetC.WaitFor(1));
  std::vector<AppointmentPtr> found;
  // Only the single daily appointment on the 5th is expected.
  c->GatherAppointments(Day(2026, 3, 5), found, true, nullptr, 0);
  EXPECT_EQ(found.size(), 1u);
}

TEST_F(LoaderThreadsTest, ARangeWhoseQueryFailsIsDroppedAndLoadsWhenAskedAgain) {
  AddAppointment(S(), u"Review", Date(2026, 3, 12, 14), Date(2026, 3, 12, 15));
  AddAppointment(S(), u"Lunch", Date(2026, 3, 20, 12), Date(2026, 3, 20, 13));
  RecordingTarget target;
  CAppointmentCache cache(conn.get());
  std::atomic<int> refusals{0};
  const int failingDay = Day(2026, 3, 11);
  // The hook sees each range query's first day and refuses only the range starting on the 11th,
  // counting each refusal.
  cache.SetQueryHook([&](int first, int) {
    if (first != failingDay) return plat::store::Status::Ok();
    refusals.fetch_add(1);
    return plat::store::Status::Fail(plat::store::StoreError::kInvalid, "refused");
  });

  // The refused range and another queued behind it.
  cache.RequestRange(Date(2026, 3, 11), Date(2026, 3, 13), &target, kMsgAppointmentsLoaded, 0);
  cache.RequestRange(Date(2026, 3, 19), Date(2026, 3, 21), &target, kMsgAppointmentsLoaded, 1);
  // Two messages come back: the failure and the success for 19–21.
  ASSERT_TRUE(target.WaitFor(2));
  ASSERT_TRUE(cache.WaitIdle(20000));
  EXPECT_EQ(refusals.load(), 1);

  bool failureSeen = false, otherSeen = false;
  for (const auto& p : target.All()) {
    // A refused range is announced with both wParam and lParam set to 0.
    if (p.wParam == 0 && p.lParam == 0) failureSeen = true;
    if (p.wParam == static_cast<std::uintptr_t>(Day(2026, 3, 19)) && p.lParam == Day(2026, 3, 21)) otherSeen = true;
  }
  EXPECT_TRUE(failureSeen);
  EXPECT_TRUE(otherSeen);
  // After the failure, no request may stay queued or running.
  for (const LoadRequest& r : cache.Requests()) {
    EXPECT_NE(r.state, LoadRequest::kRunning) << r.firstDay;
    EXPECT_NE(r.state, LoadRequest::kPending) << r.firstDay;
  }
  EXPECT_FALSE(cache.IsDayLoaded(Day(2026, 3, 12)));
  EXPECT_TRUE(cache.IsDayLoaded(Day(2026, 3, 20)));
  const std::vector<std::pair<int, int>> onlyOther = {{Day(2026, 3, 19), Day(2026, 3, 21)}};
  // The refused range is not recorded as loaded; only 19–21 is.
  EXPECT_EQ(cache.LoadedRanges(), onlyOther);
  std::vector<AppointmentPtr> found;
  cache.GatherAppointments(Day(2026, 3, 12), found, true, nullptr, 0);
  EXPECT_TRUE(found.empty());

  // Asked again, the range is queued again and loads.
  cache.SetQueryHook(nullptr);
  // With the hook cleared, the range is queued again and RequestRange returns 0.
  EXPECT_EQ(cache.RequestRange(Date(2026, 3, 11), Date(2026, 3, 13), &target, kMsgAppointmentsLoaded, 0), 0);
  ASSERT_TRUE(target.WaitFor(3));
  ASSERT_TRUE(cache.WaitIdle(20000));
  const Posted last = target.All().back();
  EXPECT_EQ(last.wParam, static_cast<std::uintptr_t>(failingDay));
  EXPECT_EQ(last.lParam, Day(2026, 3, 13));
  EXPECT_TRUE(cache.IsDayLoaded(Day(2026, 3, 12)));
  cache.GatherAppointments(Day(2026, 3, 12), found, true, nullptr, 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->subject.View(), u"Review");
  // The count stays at 1 because the retry went through the cleared hook.
  EXPECT_EQ(refusals.load(), 1);
}

}  // namespace
