/*
 * Tests DayWatch, which calls its callback when the clock, fixed here and moved by Advance or Fix,
 * reaches another day, including an earlier one. The fixture returns the clock to real time after
 * each test.
 */
#include "platform/time/DayWatch.h"

#include <atomic>

#include <gtest/gtest.h>

#include "platform/time/Clock.h"

namespace {

// Builds a March 2026 local time; the other fields keep LocalTime's defaults.
plat::LocalTime At(int day, int hour, int minute) {
  plat::LocalTime t;
  t.year = 2026;
  t.month = 3;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  return t;
}

class DayWatchTest : public ::testing::Test {
 protected:
  void TearDown() override { plat::Clock::UseRealTime(); }
};

TEST_F(DayWatchTest, AFixedClockTellsEachNewHourAndDayOnce) {
  ASSERT_TRUE(plat::Clock::Fix(At(10, 23, 40)));
  std::atomic<int> told{0};
  plat::DayWatch watch([&] { ++told; });
  plat::Clock::Advance(10 * 60000);  // 23:50: same hour
  EXPECT_EQ(told.load(), 0);
  plat::Clock::Advance(15 * 60000);  // 00:05 the next day
  EXPECT_EQ(told.load(), 1);
  plat::Clock::Advance(30 * 60000);  // 00:35
  EXPECT_EQ(told.load(), 1);
  // Fixing back to the 9th is a change of day as well, so the callback runs a second time.
  ASSERT_TRUE(plat::Clock::Fix(At(9, 12, 0)));  // set back a day
  EXPECT_EQ(told.load(), 2);
}

TEST_F(DayWatchTest, NothingIsToldAfterTheWatchEnds) {
  ASSERT_TRUE(plat::Clock::Fix(At(10, 8, 0)));
  std::atomic<int> told{0};
  {
    // The callback captures told by reference; once the watch ends at the closing brace, no
    // advance should reach it.
    plat::DayWatch watch([&] { ++told; });
    EXPECT_TRUE(watch.Watching());  // the real clock's timer is armed as well
  }
  plat::Clock::Advance(3 * 3600000);
  EXPECT_EQ(told.load(), 0);
}

}  // namespace
