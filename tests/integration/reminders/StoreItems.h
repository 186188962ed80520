// Appointments and tasks with reminders, written to a test store.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/store/Recurrence.h"
#include "platform/store/Store.h"
#include "platform/store/Tags.h"
#include "platform/time/Time.h"

namespace reminders_test {

// Fields not given, such as seconds, keep LocalTime's defaults. A conversion that fails counts as
// a test failure and returns 0.
inline plat::OleDate At(int y, int mo, int d, int h = 0, int mi = 0) {
  plat::LocalTime t;
  t.year = y;
  t.month = mo;
  t.day = d;
  t.hour = h;
  t.minute = mi;
  plat::OleDate out = 0;
  EXPECT_TRUE(plat::ToOleDate(t, out));
  return out;
}

// OleDate counts days, so one minute is 1/1440 of a day; 60 * kMinute is one hour.
inline constexpr double kMinute = 1.0 / 1440.0;

// An appointment of an hour; minutes < 0: no reminder; allDay: the whole day.
inline plat::store::ItemId AddAppointment(plat::store::Store& s, const std::u16string& subject,
                                          plat::OleDate start, int minutes, int dailyOccurrences = 0,
                                          bool allDay = false, const std::u16string& location = u"") {
  namespace tag = plat::store::tag;
  plat::store::Item item;
  EXPECT_TRUE(s.CreateItem(plat::store::ItemKind::kAppointment, item));
  item.SetText(tag::kSubject, subject);
  if (!location.empty()) item.SetText(tag::kLocation, location);
  item.SetDate(tag::kStart, start);
  // A timed appointment lasts 60 minutes; an all-day one ends one whole day after its start.
  item.SetDate(tag::kEnd, allDay ? start + 1.0 : start + 60 * kMinute);
  item.SetBool(tag::kAllDay, allDay);
  // The flag follows the sign of minutes. 0 gives a reminder at the start, and the minutes are
  // written only when the flag is set.
  item.SetBool(tag::kReminderSet, minutes >= 0);
  if (minutes >= 0) item.SetU32(tag::kReminderMinutes, static_cast<std::uint32_t>(minutes));
  if (dailyOccurrences > 0) {
    plat::store::RecurrencePattern p;
    p.type = plat::store::RecurrenceType::kDaily;
    p.interval = 1;
    // The cast through long long drops the time of day, for example 46370.375 becomes 46370, so
    // the pattern starts at midnight of the first day.
    p.patternStart = static_cast<double>(static_cast<long long>(start));
    p.noEndDate = false;
    // The series ends after dailyOccurrences days rather than running on.
    p.occurrences = dailyOccurrences;
    item.SetPattern(p);
  }
  // A failed save is reported with the store's message, and the id is still returned.
  const plat::store::Status st = s.SaveItem(item);
  EXPECT_TRUE(st) << st.message;
  return item.Id();
}

// The task starts and is due on the same day. Its reminder is an absolute time, and the reminder
// flag is set only when one is given.
inline plat::store::ItemId AddTask(plat::store::Store& s, const std::u16string& subject, plat::OleDate dueDay,
                                   std::optional<plat::OleDate> reminder, bool complete = false) {
  namespace tag = plat::store::tag;
  plat::store::Item item;
  EXPECT_TRUE(s.CreateItem(plat::store::ItemKind::kTask, item));
  item.SetText(tag::kSubject, subject);
  item.SetDate(tag::kStartDate, dueDay);
  item.SetDate(tag::kDueDate, dueDay);
  item.SetBool(tag::kComplete, complete);
  item.SetBool(tag::kReminderSet, reminder.has_value());
  if (reminder) item.SetDate(tag::kReminderTime, *reminder);
  const plat::store::Status st = s.SaveItem(item);
  EXPECT_TRUE(st) << st.message;
  return item.Id();
}

}  // namespace reminders_test
