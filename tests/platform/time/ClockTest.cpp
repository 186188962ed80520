/*
 * Tests the process-wide Clock, which either follows real time or is fixed at a local time and
 * then moves only through Advance or Sleep. A fixture sets the zone to Europe/Berlin for each test
 * and, on teardown, returns the clock to real time and resets the zone, since Clock state is
 * shared across tests. The cases cover file time and OLE date readings, the tick count, wakeups
 * through Generation and WaitForChange, listeners and concurrent advances.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/time/Clock.h"

namespace {

using plat::Clock;
using plat::LocalTime;

// Records a failure naming the text when it does not parse, and returns a default LocalTime then
// so callers get a value either way.
LocalTime At(const char* iso) {
  auto t = plat::ParseIsoLocal(iso);
  EXPECT_TRUE(t) << iso;
  return t.value_or(LocalTime{});
}

// Runs each test in a fixed zone and leaves the clock real afterwards.
class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::SetTimeZone("Europe/Berlin"); }
  void TearDown() override {
    Clock::UseRealTime();
    plat::SetTimeZone("");
  }
};

TEST_F(ClockTest, RealByDefaultAndCloseToTheSystemTime) {
  EXPECT_FALSE(Clock::IsFixed());
  const auto before = std::chrono::system_clock::now();
  const plat::FileTime ft = Clock::NowFileTime();
  const auto after = std::chrono::system_clock::now();
  auto toFt = [](std::chrono::system_clock::time_point p) {
    // 116444736000000000 is the count of 100 ns file-time ticks from 1601 to 1970; microseconds
    // times 10 give ticks.
    return 116444736000000000ull +
           std::chrono::duration_cast<std::chrono::microseconds>(p.time_since_epoch()).count() * 10ull;
  };
  // Allows one millisecond of slack on either side of the interval bracketed by before and after.
  EXPECT_GE(ft + plat::kFileTimePerMs, toFt(before));
  EXPECT_LE(ft, toFt(after) + plat::kFileTimePerMs);
  // Advance does nothing to the real clock.
  const std::uint64_t generation = Clock::Generation();
  Clock::Advance(86400000);
  EXPECT_EQ(Clock::Generation(), generation);
  // A day's advance on the real clock moves NowFileTime by less than an hour, as ordinary elapsed
  // time would.
  EXPECT_LT(Clock::NowFileTime(), ft + 3600 * plat::kFileTimePerSecond);
}

TEST_F(ClockTest, FixedClockMovesOnlyByAdvanceAndSleep) {
  ASSERT_TRUE(Clock::Fix(At("2024-03-11T09:37")));
  EXPECT_TRUE(Clock::IsFixed());
  EXPECT_EQ(Clock::Now(), At("2024-03-11T09:37"));
  // 45362 is the OLE day of 2024-03-11, and 09:37 adds 577 of the day's 1440 minutes as the
  // fraction.
  EXPECT_DOUBLE_EQ(Clock::NowOle(), 45362.0 + (9 * 60 + 37) / 1440.0);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Clock::Now(), At("2024-03-11T09:37"));

  Clock::Advance(90 * 1000);
  EXPECT_EQ(Clock::Now(), At("2024-03-11T09:38:30"));
  const auto realStart = std::chrono::steady_clock::now();
  // Sleep on a fixed clock advances it by the requested time and returns without blocking.
  Clock::Sleep(24u * 3600 * 1000);  // a whole day, returned at once
  EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(5));
  EXPECT_EQ(Clock::Now(), At("2024-03-12T09:38:30"));
  // 2024-03-12 is a Tuesday, dayOfWeek 2 with Sunday as 0.
  EXPECT_EQ(Clock::Now().dayOfWeek, 2);
}

TEST_F(ClockTest, FixedClockFollowsTheZoneAcrossSummerTime) {
  ASSERT_TRUE(Clock::Fix(At("2024-03-31T01:30")));
  // 01:30 plus one hour in Berlin crosses the 02:00 switch to summer time, so local time reads
  // 03:30.
  Clock::Advance(60 * 60 * 1000);
  EXPECT_EQ(Clock::Now(), At("2024-03-31T03:30"));
}

TEST_F(ClockTest, TickCountAdvancesWithTheFixedClockAndCarriesOn) {
  ASSERT_TRUE(Clock::Fix(At("2024-01-01T00:00")));
  const std::uint32_t t0 = Clock::TickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Clock::TickCount(), t0);
  Clock::Advance(250);
  EXPECT_EQ(Clock::TickCount(), t0 + 250);
  Clock::Sleep(1000);
  EXPECT_EQ(Clock::TickCount(), t0 + 1250);
  // Re-fixing at an earlier moment does not move the tick count back.
  ASSERT_TRUE(Clock::Fix(At("2020-01-01T00:00")));
  // Fixing at an earlier date does not pull TickCount backwards; it stays at t0 + 1250.
  EXPECT_EQ(Clock::TickCount(), t0 + 1250);
  Clock::UseRealTime();
  const std::uint32_t t1 = Clock::TickCount();
  // Back on real time, counting resumes from where the fixed clock left it, within five seconds of
  // slack.
  EXPECT_GE(t1, t0 + 1250);
  EXPECT_LT(t1, t0 + 1250 + 5000);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GE(Clock::TickCount(), t1 + 15);
}

TEST_F(ClockTest, FixRefusesAnInvalidTime) {
  LocalTime bad = At("2024-02-29T10:00");
  // Day 30 turns a valid 29 February into 30 February; Fix refuses it and the clock stays real.
  bad.day = 30;
  EXPECT_FALSE(Clock::Fix(bad));
  EXPECT_FALSE(Clock::IsFixed());
}

TEST_F(ClockTest, AdvanceWakesWaitersAndListeners) {
  ASSERT_TRUE(Clock::Fix(At("2024-01-01T00:00")));
  std::atomic<int> calls{0};
  std::atomic<int> sawMinutes{-1};
  const int id = Clock::AddListener([&] {
    ++calls;
    sawMinutes = Clock::Now().minute;  // listeners may read the clock
  });
  EXPECT_GT(id, 0);

  const std::uint64_t seen = Clock::Generation();
  std::atomic<bool> woke{false};
  // WaitForChange returns true once Generation moves past seen, or false when its real-time
  // timeout passes.
  std::thread waiter([&] { woke = Clock::WaitForChange(seen, 10000); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Clock::Advance(60000);
  waiter.join();
  EXPECT_TRUE(woke);
  // One Advance bumps Generation by exactly one and calls the listener once; it reads minute 1,
  // 60000 ms after midnight.
  EXPECT_EQ(Clock::Generation(), seen + 1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(sawMinutes, 1);

  // No change: the wait times out in real time.
  EXPECT_FALSE(Clock::WaitForChange(Clock::Generation(), 10));

  Clock::RemoveListener(id);
  Clock::Sleep(1000);
  // After RemoveListener, Sleep's advance reaches no listener.
  EXPECT_EQ(calls, 1);
}

TEST_F(ClockTest, ConcurrentAdvancesAreNotLost) {
  ASSERT_TRUE(Clock::Fix(At("2024-01-01T00:00")));
  const std::uint32_t t0 = Clock::TickCount();
  std::thread a([] { for (int i = 0; i < 500; ++i) Clock::Advance(1); });
  std::thread b([] { for (int i = 0; i < 500; ++i) { Clock::Sleep(1); (void)Clock::Now(); } });
  a.join();
  b.join();
  // 500 Advance(1) plus 500 Sleep(1) add 1000 ms; any lost update would leave the tick count or
  // the time short of 00:00:01.
  EXPECT_EQ(Clock::TickCount(), t0 + 1000);
  EXPECT_EQ(Clock::Now(), At("2024-01-01T00:00:01"));
}

}  // namespace
