// The script commands that move a fixed clock.
#include <gtest/gtest.h>

#include "platform/testkit/Driver.h"
#include "platform/time/Clock.h"
#include "platform/window/Window.h"

namespace tk = plat::testkit;

namespace {

TEST(ClockScriptTest, ParsesAndRejects) {
  std::vector<tk::Step> steps;
  std::string error;
  ASSERT_TRUE(tk::ParseScript("clock advance 90\nclock set 2026-03-11T00:05", steps, error)) << error;
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].kind, tk::Step::Kind::ClockAdvance);
  EXPECT_EQ(steps[0].minutes, 90);
  EXPECT_EQ(steps[1].kind, tk::Step::Kind::ClockSet);
  EXPECT_EQ(steps[1].text, "2026-03-11T00:05");

  const std::pair<const char*, const char*> bad[] = {
      {"clock", "line 1: clock needs advance MINUTES or set YYYY-MM-DDTHH:MM"},
      {"clock advance 0", "line 1: clock advance needs minutes (1 to a year)"},
      {"clock advance soon", "line 1: clock advance needs minutes (1 to a year)"},
      {"clock set 2026-13-01T00:00", "line 1: clock set needs YYYY-MM-DDTHH:MM"},
  };
  for (const auto& [script, want] : bad) {
    EXPECT_FALSE(tk::ParseScript(script, steps, error)) << script;
    EXPECT_EQ(error, want) << script;
  }
}

TEST(ClockScriptTest, MovesOnlyAFixedClock) {
  plat::ui::ResetForTests();
  tk::UiThread loop;  // the driver waits for the input thread to be idle afterwards
  tk::Driver driver;
  plat::Clock::UseRealTime();
  EXPECT_FALSE(driver.AdvanceClock(60));
  EXPECT_FALSE(driver.SetClock("2026-03-11T00:05"));
  plat::LocalTime t;
  t.year = 2026; t.month = 3; t.day = 10; t.hour = 23; t.minute = 0;
  ASSERT_TRUE(plat::Clock::Fix(t));
  const double before = plat::Clock::NowOle();
  // Three days and a half, in more than one step of the tick counter.
  EXPECT_TRUE(driver.AdvanceClock(3 * 24 * 60 + 12 * 60));
  EXPECT_NEAR(plat::Clock::NowOle() - before, 3.5, 1e-6);
  plat::Clock::UseRealTime();
}

}  // namespace
