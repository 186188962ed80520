/*
 * Checks the preview texts against the fixture's fixed clock and plain date formatters. It covers
 * recurrence sentences built from a pattern's type, interval, day mask and instance, the two-line
 * when text relative to today, and the fields gathered for an appointment and for a task. Every
 * expected string depends on the fixture's 2026-03-10 09:00 clock and its year-month-day and
 * hour:minute formats, so a change to either changes these tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "PreviewFixture.h"
#include "editing/PreviewContent.h"
#include "platform/text/Utf.h"

using previewtest::PreviewTest;

namespace {

// Builds a date-only local time; hour and minute stay zero from the value-initialisation, which is
// all patternStart and patternEnd need here.
plat::LocalTime Day(int y, int m, int d) {
  plat::LocalTime t{};
  t.year = y;
  t.month = m;
  t.day = d;
  return t;
}

}  // namespace

// The expected texts show how each type reads its fields: type 0 counts days, 1 uses the weekday
// mask, 2 the day of month, 3 and 6 an instance of the mask, and 5 a month and day. Bit 0 of the
// mask is Sunday (see the last check), so 0x2A is Monday, Wednesday and Friday, 0x3E the five
// weekdays, 0x41 the weekend days and 0x7F any day; instance 5 reads as "last".
TEST_F(PreviewTest, RecurrenceSentences) {
  struct Case {
    int type, interval;
    std::uint32_t mask;
    int dayOfMonth, instance, month;
    bool noEnd, allDay;
    const char* text;
  } cases[] = {
      {0, 1, 0, 0, 0, 0, true, false, "Occurs every day effective 2026-03-01 from 09:30 - 10:00"},
      {0, 3, 0, 0, 0, 0, false, false,
       "Occurs every 3 days effective 2026-03-01 until 2026-06-30 from 09:30 - 10:00"},
      {1, 1, 0x2A, 0, 0, 0, true, false,
       "Occurs every Monday, Wednesday & Friday effective 2026-03-01 from 09:30 - 10:00"},
      {1, 2, 0x02, 0, 0, 0, true, true, "Occurs every 2 weeks on Monday effective 2026-03-01 "},
      {2, 1, 0, 15, 0, 0, true, true, "Occurs day 15 of every 1 months effective 2026-03-01 "},
      {3, 1, 0x3E, 0, 1, 0, true, true, "Occurs the first weekday of every 1 months effective 2026-03-01 "},
      {3, 2, 0x41, 0, 5, 0, true, true,
       "Occurs the last weekend day of every 2 months effective 2026-03-01 "},
      {3, 1, 0x7F, 0, 2, 0, true, true, "Occurs the second day of every 1 months effective 2026-03-01 "},
      {3, 1, 0x10, 0, 3, 0, true, true, "Occurs the third Thursday of every 1 months effective 2026-03-01 "},
      {5, 1, 0, 5, 0, 3, true, true, "Occurs every March 5 effective 2026-03-01 "},
      {6, 1, 0x02, 0, 4, 11, true, true, "Occurs the fourth Monday of November effective 2026-03-01 "},
  };
  // All rows share the 2026-06-30 end, but only a row with noEndDate false shows it; all-day rows
  // end after the effective date with a trailing blank and no time range.
  for (const Case& c : cases) {
    RecurrenceInfo p;
    p.recurring = true;
    p.type = c.type;
    p.interval = c.interval;
    p.dayOfWeekMask = c.mask;
    p.dayOfMonth = c.dayOfMonth;
    p.instance = c.instance;
    p.monthOfYear = c.month;
    p.patternStart = Day(2026, 3, 1);
    p.patternEnd = Day(2026, 6, 30);
    p.noEndDate = c.noEnd;
    EXPECT_EQ(
        plat::ToUtf8(RecurrenceText(p, c.allDay, true, Date(2026, 3, 1, 9, 30), Date(2026, 3, 1, 10, 0))),
        c.text);
  }
  // A mask with a single bit gives the bare day name, with no joining "&".
  EXPECT_EQ(plat::ToUtf8(DayListText(0x01)), "Sunday");
}

// Days are read against the fixed 2026-03-10: the 10th, 11th and 9th show Today, Tomorrow and
// Yesterday, other days the date. Equal start and end show one time; an event past midnight shows
// both times with both dates. An all-day end is exclusive: the 12th to the 15th shows the 12th to
// the 14th, and the 12th to the 13th a single date.
TEST_F(PreviewTest, WhenTexts) {
  struct Case {
    double start, end;
    bool allDay;
    const char* text;
  } cases[] = {
      {Date(2026, 3, 10, 9, 30), Date(2026, 3, 10, 9, 30), false, "09:30\nToday"},
      {Date(2026, 3, 11, 9, 30), Date(2026, 3, 11, 10, 0), false, "09:30-10:00\nTomorrow"},
      {Date(2026, 3, 9, 9, 30), Date(2026, 3, 9, 10, 0), false, "09:30-10:00\nYesterday"},
      {Date(2026, 4, 1, 9, 30), Date(2026, 4, 1, 10, 0), false, "09:30-10:00\n2026-04-01"},
      {Date(2026, 3, 10, 22, 0), Date(2026, 3, 11, 1, 0), false, "22:00 2026-03-10 to\n01:00 2026-03-11"},
      {Date(2026, 3, 12), Date(2026, 3, 13), true, "All Day Event\n2026-03-12"},
      {Date(2026, 3, 12), Date(2026, 3, 15), true, "All Day Event\n2026-03-12-2026-03-14"},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::ToUtf8(WhenText(c.start, c.end, c.allDay)), c.text);
}

// An appointment with every shown field set, then a default one, then a task; both appointment
// calls pass nullptr as the last argument.
TEST_F(PreviewTest, AppointmentAndTaskContent) {
  COutlookMobileAppointment a;
  a.subject = CeString(u"Review");
  a.organizer = CeString(u"Dana");
  a.meetingStatus = 1;
  a.location = CeString(u"Room 4");
  a.SetFlag(kItemReminder, true);
  a.reminderMinutes = 15;
  a.busyStatus = 3;
  a.attendees = {{CeString(u"Eve"), CeString(u"eve@example.org")}};
  a.SetCategoryText(u"Work, Home");
  a.notes = CeString(u"n");
  ApptPreviewContent c = ApptContentOf(a, Date(2026, 3, 10, 9, 0), Date(2026, 3, 10, 10, 0), nullptr);
  // The organizer is appended in parentheses to the subject, and the location is wrapped in
  // parentheses.
  EXPECT_EQ(c.subject, u"Review (Dana)");
  EXPECT_EQ(c.location, u"(Room 4)");
  EXPECT_EQ(c.when, u"09:00-10:00\nToday");
  EXPECT_EQ(c.reminderLabel, u"Reminder");
  EXPECT_EQ(c.busy, u"Out of Office");
  EXPECT_EQ(c.categories, u"Work, Home");
  ASSERT_EQ(c.attendees.size(), 1u);
  // No recurrence was set on the appointment, so its recurrence text stays empty.
  EXPECT_TRUE(c.recurrence.empty());

  COutlookMobileAppointment empty;
  empty.busyStatus = 0;
  c = ApptContentOf(empty, Date(2026, 3, 10, 9, 0), Date(2026, 3, 10, 10, 0), nullptr);
  // A default item falls back to "(No Subject)", busy status 0 reads "Free", and with no reminder
  // flag or categories those texts stay empty.
  EXPECT_EQ(c.subject, u"(No Subject)");
  EXPECT_EQ(c.busy, u"Free");
  EXPECT_TRUE(c.reminder.empty());
  EXPECT_TRUE(c.categories.empty());

  COutlookMobileTask t;
  t.subject = CeString(u"File taxes");
  t.SetDueDate(Date(2026, 4, 15));
  t.SetFlag(kItemComplete, true);
  t.SetDateCompleted(Date(2026, 3, 9));
  t.SetFlag(kItemReminder, true);
  t.SetReminderTime(Date(2026, 4, 14, 8, 0));
  const TaskPreviewContent tc = TaskContentOf(t);
  // No start date was set, so the start reads "None"; the other dates use the fixture's
  // year-month-day format, and the reminder adds the hour:minute time.
  EXPECT_EQ(tc.start, u"None");
  EXPECT_EQ(tc.due, u"2026-04-15");
  EXPECT_EQ(tc.completed, u"2026-03-09");
  EXPECT_EQ(tc.reminder, u"2026-04-14 08:00");
}
