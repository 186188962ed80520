/*
 * Keeps one process-wide clock state that is either real (steady and system clocks) or fixed at a
 * UTC file time with a frozen tick count. Readers take the state's mutex only briefly. Every
 * change goes through ChangeClock, which applies it under that mutex, raises the generation, wakes
 * WaitForChange callers and then runs the listeners with the mutex released. Switching between
 * fixed and real folds the real elapsed milliseconds into ticks, so TickCount carries on without a
 * jump.
 */
#include "platform/time/Clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace plat {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Days from 1601-01-01 to 1970-01-01, as file time.
constexpr FileTime kUnixEpochFileTime = 134774ull * kFileTimePerDay;

struct ClockState {
  std::mutex mutex;
  std::condition_variable changed;
  // Taken when State() first runs, so RealTicks counts from the first use of the clock.
  const SteadyClock::time_point start = SteadyClock::now();
  bool fixed = false;
  FileTime fixedUtc = 0;
  // Fixed clock: the frozen tick count. Real clock: added to the real one.
  std::int64_t ticks = 0;
  // Raised only by ChangeClock when a change went through; WaitForChange compares callers'
  // snapshots against it.
  std::uint64_t generation = 0;

  // Listeners; callMutex is held while they run so that removal can wait.
  std::recursive_mutex callMutex;
  std::vector<std::pair<int, Clock::Listener>> listeners;
  // Ids start at 1 and only grow, so a removed id is not handed out again.
  int nextId = 1;

  std::int64_t RealTicks() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count();
  }
};

// A function-local static, built on first use with thread-safe initialisation.
ClockState& State() {
  static ClockState state;
  return state;
}

FileTime RealFileTime() {
  const auto since = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  return kUnixEpochFileTime + static_cast<FileTime>(since) * 10;
}

void NotifyListeners() {
  ClockState& s = State();
  // Recursive so that a listener which moves the clock (re-entering here) or removes a listener on
  // this same thread does not deadlock, while another thread's notification or RemoveListener
  // waits.
  std::lock_guard<std::recursive_mutex> calls(s.callMutex);
  std::vector<int> ids;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    // The ids are taken as a snapshot, so a listener added during this round is first called at
    // the next change.
    for (const auto& entry : s.listeners) ids.push_back(entry.first);
  }
  for (int id : ids) {
    Clock::Listener copy;
    {
      // A listener may remove another one (or itself) while the list runs.
      std::lock_guard<std::mutex> lock(s.mutex);
      auto it = std::find_if(s.listeners.begin(), s.listeners.end(), [&](const auto& e) { return e.first == id; });
      if (it == s.listeners.end()) continue;
      copy = it->second;
    }
    // Runs with only callMutex held, so the listener may read or change the clock.
    copy();
  }
}

// Applies a change under the lock, then wakes waiters and listeners.
template <typename Change>
void ChangeClock(Change change) {
  ClockState& s = State();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    // A change that returns false, such as Advance on the real clock, skips the generation, the
    // wake-ups and the listeners.
    if (!change(s)) return;
    ++s.generation;
  }
  s.changed.notify_all();
  NotifyListeners();
}

}  // namespace

LocalTime Clock::Now() {
  LocalTime local;
  // Falls back to the UTC fields when the zone conversion fails.
  if (!FileTimeToLocal(NowFileTime(), local)) FileTimeToUtc(NowFileTime(), local);
  return local;
}

OleDate Clock::NowOle() {
  OleDate date = 0;
  ToOleDate(Now(), date);
  return date;
}

FileTime Clock::NowFileTime() {
  ClockState& s = State();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.fixed) return s.fixedUtc;
  }
  return RealFileTime();
}

std::uint32_t Clock::TickCount() {
  ClockState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The truncation wraps modulo 2^32: 4294967301 ticks reads as 5.
  const std::int64_t ticks = s.fixed ? s.ticks : s.RealTicks() + s.ticks;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ticks));
}

bool Clock::Fix(const LocalTime& local) {
  FileTime utc = 0;
  if (!LocalToFileTime(local, utc)) return false;
  FixFileTime(utc);
  return true;
}

void Clock::FixFileTime(FileTime utc) {
  ChangeClock([&](ClockState& s) {
    if (!s.fixed) {
      s.ticks += s.RealTicks();  // freeze the tick count where it stands
      s.fixed = true;
    }
    s.fixedUtc = utc;
    return true;
  });
}

void Clock::UseRealTime() {
  ChangeClock([](ClockState& s) {
    if (!s.fixed) return false;
    s.fixed = false;
    // Frozen at 1000 with 400 real milliseconds gone, ticks becomes 600, so TickCount still reads
    // 1000.
    s.ticks -= s.RealTicks();  // carry on from the frozen count
    return true;
  });
}

bool Clock::IsFixed() {
  ClockState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.fixed;
}

void Clock::Advance(std::uint32_t milliseconds) {
  ChangeClock([&](ClockState& s) {
    if (!s.fixed) return false;
    s.fixedUtc += static_cast<FileTime>(milliseconds) * kFileTimePerMs;
    s.ticks += milliseconds;
    return true;
  });
}

void Clock::Sleep(std::uint32_t milliseconds) {
  if (IsFixed()) {
    Advance(milliseconds);
    // Yields so that threads woken by the advance get a chance to run.
    std::this_thread::yield();
  } else if (milliseconds == 0) {
    std::this_thread::yield();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}

std::uint64_t Clock::Generation() {
  ClockState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.generation;
}

bool Clock::WaitForChange(std::uint64_t seen, std::uint32_t realMilliseconds) {
  ClockState& s = State();
  std::unique_lock<std::mutex> lock(s.mutex);
  // The predicate returns true at once when the generation already moved, and it absorbs spurious
  // wake-ups.
  return s.changed.wait_for(lock, std::chrono::milliseconds(realMilliseconds),
                            [&] { return s.generation != seen; });
}

int Clock::AddListener(Listener listener) {
  ClockState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  const int id = s.nextId++;
  s.listeners.emplace_back(id, std::move(listener));
  return id;
}

void Clock::RemoveListener(int id) {
  ClockState& s = State();
  // Waits for a running notification on another thread to finish.
  std::lock_guard<std::recursive_mutex> calls(s.callMutex);
  // Takes callMutex before mutex, the same order as NotifyListeners, so the two cannot deadlock;
  // an unknown id erases nothing.
  std::lock_guard<std::mutex> lock(s.mutex);
  std::erase_if(s.listeners, [&](const auto& e) { return e.first == id; });
}

}  // namespace plat
