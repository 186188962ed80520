// The repeat choices offered for a date, the choice a pattern opens with, and
// the pattern a choice writes.
#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "editing/editors/RepeatChoices.h"
#include "platform/text/Print.h"
#include "views/DateTimeFormat.h"

namespace {

using editortest::EditorTest;
using RepeatChoices_ = EditorTest;

// Drops the texts so that the choice values can be compared as one list.
std::vector<std::uint32_t> Values(const std::vector<COptionDword::Choice>& choices) {
  std::vector<std::uint32_t> out;
  for (const auto& c : choices) out.push_back(c.value);
  return out;
}

TEST_F(RepeatChoices_, ChoicesFollowTheDayOfTheMonthAndItsWeekday) {
  struct Case {
    int y, m, d;
    std::uint32_t nth;
  } const cases[] = {
      {2026, 3, 1, 9},    // the first Sunday
      {2026, 3, 8, 10},   // the second Sunday
      {2026, 3, 29, 13},  // the last Sunday
      {2026, 3, 31, 13},  // the last Tuesday
      {2028, 2, 29, 13},  // leap day: the last Tuesday of February
      {2026, 3, 30, 13}, {2026, 3, 22, 12},
  };
  // The expected nth choice fits 9 + (day - 1) / 7, except when the day falls in the month's last
  // seven days, which gives 13. For example, 8 gives 10 and 22 gives 12, but 29, 30 and 31 give
  // 13.
  for (const Case& c : cases) {
    const double date = Date(c.y, c.m, c.d, 10, 30);
    SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
    const auto choices = RepeatChoices(date, false);
    EXPECT_EQ(Values(choices), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, c.nth, 14}));
    // Passing true appends the custom choice after the fourteen dated ones.
    EXPECT_EQ(Values(RepeatChoices(date, true)).back(), kRepeatCustom);
    const std::u16string weekday = DayName(WeekdayOf(date));
    EXPECT_EQ(choices[0].text, u"Once");
    EXPECT_EQ(choices[1].text, u"Every " + weekday);
    EXPECT_EQ(choices[3].text, plat::PrintToString(u"Every 3 weeks on %s", weekday.c_str()));
    EXPECT_EQ(choices[5].text, plat::PrintToString(u"Monthly on day %d", c.d));
    EXPECT_EQ(choices[8].text, plat::PrintToString(u"Day %d of every 6 months", c.d));
    EXPECT_NE(choices[9].text.find(weekday), std::u16string::npos);
    const std::u16string month = MonthName(c.m);
    // The yearly text follows the locale's month-and-day order.
    EXPECT_EQ(choices[10].text, MonthBeforeDay()
                                    ? plat::PrintToString(u"Yearly on %s %d", month.c_str(), c.d)
                                    : plat::PrintToString(u"Yearly on %d %s", c.d, month.c_str()));
  }
  EXPECT_EQ(RepeatChoiceText(13, Date(2026, 3, 30)), u"Every last " + DayName(1) + u" of the month");
  EXPECT_EQ(RepeatChoiceText(15, Date(2026, 3, 30)), u"Custom pattern");
}

TEST_F(RepeatChoices_, InitialChoiceOfEachKindOfPattern) {
  struct Case {
    const char* name;
    int type, interval;
    std::uint32_t mask;
    int instance;
    std::uint32_t choice;
  } const cases[] = {
      {"every week", 1, 1, 2, 0, 1},
      {"every fourth week", 1, 4, 2, 0, 4},
      {"every fifth week", 1, 5, 2, 0, 15},
      {"two days a week", 1, 1, 2 | 8, 0, 15},
      {"daily", 0, 1, 0, 0, 15},
      {"every month", 2, 1, 0, 0, 5},
      {"every second month", 2, 2, 0, 0, 6},
      {"every third month", 2, 3, 0, 0, 7},
      {"every fourth month", 2, 4, 0, 0, 15},
      {"every sixth month", 2, 6, 0, 0, 8},
      {"first Monday", 3, 1, 2, 1, 9},
      {"last Monday", 3, 1, 2, 5, 13},
      {"first Monday and Tuesday", 3, 1, 2 | 4, 1, 15},
      {"yearly", 5, 1, 0, 0, 14},
      {"yearly on the nth", 6, 1, 2, 1, 15},
  };
  // Every pattern that no offered choice can express opens as 15, the custom choice; with the
  // recurring flag off, any pattern opens as none.
  for (const Case& c : cases) {
    RecurrenceInfo r;
    r.type = c.type;
    r.interval = c.interval;
    r.dayOfWeekMask = c.mask;
    r.instance = c.instance;
    EXPECT_EQ(InitialRepeatChoice(r, true), c.choice) << c.name;
    EXPECT_EQ(InitialRepeatChoice(r, false), kRepeatNone) << c.name;
  }
}

TEST_F(RepeatChoices_, AChoiceWritesThePatternOfItsDateAndReadsBackAsItself) {
  const double date = Date(2028, 2, 29, 10);  // Tuesday, leap day, the last Tuesday
  for (std::uint32_t choice = 0; choice <= 14; ++choice) {
    // The 29th is in the month's last week, so its only nth choice is 13.
    if (choice >= 9 && choice <= 12) continue;  // not offered on the 29th
    COutlookMobileAppointment a;
    ASSERT_EQ(ApplyRepeatChoice(a, choice, date), true);
    // Each choice must read back as itself, which proves the write and the read agree; choice 0
    // writes no pattern, so it skips the checks on the pattern's start.
    EXPECT_EQ(InitialRepeatChoice(a.recurrence, a.HasFlag(kItemRecurring)), choice) << choice;
    if (choice == 0) continue;
    EXPECT_TRUE(a.recurrence.noEndDate);
    EXPECT_EQ(a.recurrence.patternStart.year, 2028);
    EXPECT_EQ(a.recurrence.patternStart.day, 29);
  }
  COutlookMobileAppointment weekly;
  ApplyRepeatChoice(weekly, 2, date);
  EXPECT_EQ(weekly.recurrence.type, 1);
  EXPECT_EQ(weekly.recurrence.interval, 2);
  // Weekly on the date's weekday, Tuesday, which is bit 2 of the mask.
  EXPECT_EQ(weekly.recurrence.dayOfWeekMask, 1u << 2);
  COutlookMobileAppointment yearly;
  ApplyRepeatChoice(yearly, 14, date);
  EXPECT_EQ(yearly.recurrence.monthOfYear, 2);
  EXPECT_EQ(yearly.recurrence.dayOfMonth, 29);
  COutlookMobileAppointment nth;
  ApplyRepeatChoice(nth, 13, date);
  // Instance 5 is the "last" weekday of the month, the same value the read side maps to 13.
  EXPECT_EQ(nth.recurrence.instance, 5);
  // The custom choice leaves the pattern alone.
  EXPECT_FALSE(ApplyRepeatChoice(weekly, 15, Date(2026, 3, 11)));
  EXPECT_EQ(weekly.recurrence.dayOfWeekMask, 1u << 2);
}

TEST_F(RepeatChoices_, DayAndMinuteOfADateAgree) {
  // 23:59:59.9 counts as the next day's midnight, never as day + 1439.
  const double nearlyMidnight = Date(2026, 3, 10) + (1440.0 - 0.001) / 1440.0;
  EXPECT_EQ(DayPart(nearlyMidnight), Date(2026, 3, 11));
  EXPECT_EQ(MinutePart(nearlyMidnight), 0);
  EXPECT_EQ(MinutePart(Date(2026, 3, 10, 22, 30)), 22 * 60 + 30);
  // 1470 minutes is a day and thirty minutes, so the extra day carries over to 00:30 on the 11th.
  EXPECT_EQ(JoinDayAndMinutes(Date(2026, 3, 10), 1470), Date(2026, 3, 11, 0, 30));
}

}  // namespace
