/*
 * Generates a sample calendar of ten thousand events, checks that generating it twice gives the
 * same text, and reads it with the iCalendar reader. Every skipped entry fails the test, and the
 * counts must match the expected events and to-dos, with enough recurring rules, overrides and
 * exception dates.
 */
#include <gtest/gtest.h>

#include "tools/support/SampleCalendar.h"
#include "platform/ical/Ical.h"

namespace {

TEST(SampleCalendarTest, TenThousandEventsReadCompletely) {
  plat::SetTimeZone("Europe/Berlin");
  const std::string text = MakeSampleCalendar(10000);
  EXPECT_EQ(text, MakeSampleCalendar(10000));  // the same text every time
  plat::ical::ReadResult r = plat::ical::Read(text);
  for (const plat::ical::Skip& s : r.skipped) ADD_FAILURE() << plat::ical::Describe(s);
  int events = 0, todos = 0, recurring = 0, overrides = 0, exdates = 0;
  for (const plat::ical::Item& item : r.items) {
    (item.kind == plat::ical::Kind::kEvent ? events : todos)++;
    recurring += item.rule ? 1 : 0;
    overrides += static_cast<int>(item.overrides.size());
    exdates += static_cast<int>(item.exdates.size());
  }
  EXPECT_EQ(events, 10000);
  EXPECT_EQ(todos, 1000);
  EXPECT_GT(recurring, 2500);
  EXPECT_GT(overrides, 50);
  EXPECT_GT(exdates, 100);
  plat::SetTimeZone("");
}

}  // namespace
