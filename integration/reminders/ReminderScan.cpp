/*
 * Turns store items into reminders due in a time window, and rebuilds a single reminder from its
 * key. ScanReminders reads the calendar, with each occurrence of a series as its own item, and the
 * task folder under one read snapshot. It converts each item through AppointmentReminder or
 * TaskReminder, keeps those due in [from, to) and appends them sorted. ReadReminder runs the same
 * conversion for one item or occurrence, so a key that is read back matches the key the scan
 * produced.
 */
#include "integration/reminders/ReminderScan.h"

#include <algorithm>
#include <cmath>

#include "platform/store/ItemCollection.h"
#include "platform/store/Tags.h"

namespace store = plat::store;
namespace tag = plat::store::tag;

// Days times 86400, rounded to the nearest second; e.g. 0.5 days gives 43200, so two dates a
// fraction of a second apart get one key.
std::int64_t SecondsOf(plat::OleDate date) { return std::llround(date * 86400.0); }

namespace {

constexpr double kMinutesPerDay = 1440.0;

// Fills r and returns true only when the reminder flag is set, the options enable this kind
// (all-day event or timed appointment), and the item has a start. The item's own lead minutes win
// over the option's default. For example, a start of 10:00 with 15 minutes gives a due time of
// 15/1440 days earlier, 09:45. A missing end is set to the start, and the key uses the
// occurrence's start in seconds.
bool AppointmentReminder(const store::Item& item, const CReminderOptions& options, Reminder& r) {
  if (!item.BoolProp(tag::kReminderSet)) return false;
  const bool allDay = item.BoolProp(tag::kAllDay);
  if (allDay ? !options.eventOn : !options.apptOn) return false;
  const plat::OleDate start = item.Date(tag::kStart);
  if (start == store::kNoDate) return false;
  const std::uint32_t minutes = item.Find(tag::kReminderMinutes)
                                    ? item.U32(tag::kReminderMinutes)
                                    : (allDay ? options.eventMinutes : options.apptMinutes);
  r = Reminder{};
  r.key = {item.Id(), SecondsOf(start)};
  r.kind = store::ItemKind::kAppointment;
  r.due = start - minutes / kMinutesPerDay;
  r.start = start;
  r.end = item.Date(tag::kEnd);
  if (r.end == store::kNoDate) r.end = start;
  r.allDay = allDay;
  r.recurring = item.IsRecurring() || item.IsOccurrence();
  r.subject = item.Text(tag::kSubject);
  r.location = item.Text(tag::kLocation);
  return true;
}

// Returns false when tasks are disabled, the reminder flag is not set, or the task is complete.
// The key and the due time are the reminder moment, so a changed reminder time makes a different
// key.
bool TaskReminder(const store::Item& item, const CReminderOptions& options, Reminder& r) {
  if (!options.taskOn || !item.BoolProp(tag::kReminderSet) || item.BoolProp(tag::kComplete)) return false;
  const plat::OleDate startDay = item.Date(tag::kStartDate);
  const plat::OleDate dueDay = item.Date(tag::kDueDate);
  plat::OleDate when = item.Date(tag::kReminderTime);
  if (when == store::kNoDate || when <= 0) {
    // A reminder without a time: the option's time on the start day (else the due day).
    const plat::OleDate day = startDay != store::kNoDate ? startDay : dueDay;
    if (day == store::kNoDate) return false;
    // The day's midnight plus the option's minutes; e.g. a start day of 46000.7 with 480 minutes
    // gives 46000 + 0.3333, 08:00 on that day.
    when = std::floor(day) + options.taskMinutes / kMinutesPerDay;
  }
  r = Reminder{};
  r.key = {item.Id(), SecondsOf(when)};
  r.kind = store::ItemKind::kTask;
  r.due = when;
  r.start = startDay != store::kNoDate ? startDay : dueDay;
  r.end = dueDay;
  r.allDay = true;
  r.recurring = item.IsRecurring();
  r.subject = item.Text(tag::kSubject);
  return true;
}

// Equal due times are ordered by key, so the result does not depend on the store's order.
bool Earlier(const Reminder& a, const Reminder& b) {
  if (a.due != b.due) return a.due < b.due;
  return a.key < b.key;
}

}  // namespace

store::Status ScanReminders(store::Store& s, const CReminderOptions& options, plat::OleDate from,
                            plat::OleDate to, std::vector<Reminder>& out) {
  // An empty or inverted window is not an error; nothing is appended.
  if (!(to > from)) return store::Status::Ok();
  std::vector<Reminder> found;
  // One consistent state of the store for both folders.
  store::Store::ReadSnapshot snapshot(s);
  if (options.apptOn || options.eventOn) {
    store::ItemCollection all(s, store::kFolderCalendar);
    store::ItemCollection window;
    // A reminder due in the window belongs to an appointment that starts at
    // most the longest lead time after it (and not before it).
    store::Status st = all.RestrictRange(from, to + kMaxLeadDays, window);
    if (!st) return st;
    window.SetIncludeRecurrences(true);
    const std::size_t count = window.Count();
    // The count may fail on the store; the failure is returned before any item is read, so out is
    // left as it was.
    if (!window.status()) return window.status();
    Reminder r;
    // The collection's positions run from 1 to count; a null item is skipped.
    for (std::size_t i = 1; i <= count; ++i) {
      const store::Item* item = window.At(i);
      // The range only narrowed the items by start, so each due time is checked against [from, to)
      // here.
      if (item && AppointmentReminder(*item, options, r) && r.due >= from && r.due < to) found.push_back(r);
    }
  }
  if (options.taskOn) {
    store::ItemCollection tasks(s, store::kFolderTasks);
    const std::size_t count = tasks.Count();
    if (!tasks.status()) return tasks.status();
    Reminder r;
    for (std::size_t i = 1; i <= count; ++i) {
      const store::Item* item = tasks.At(i);
      if (item && TaskReminder(*item, options, r) && r.due >= from && r.due < to) found.push_back(r);
    }
  }
  std::sort(found.begin(), found.end(), Earlier);
  // Appended to whatever out already holds; on every failure path above, nothing was added.
  out.insert(out.end(), found.begin(), found.end());
  return store::Status::Ok();
}

// Recomputes the reminder with the item and the options as they stand now. It returns true only
// when the recomputed key equals the given one. A moved occurrence, a changed task reminder time,
// a completed task or a disabled kind all give false.
bool ReadReminder(store::Store& s, const CReminderOptions& options, const ReminderKey& key, Reminder& out) {
  store::Item item;
  switch (store::KindOfItemId(key.id)) {
    case store::ItemKind::kAppointment: {
      if (!s.GetItem(key.id, item)) return false;
      // For a series, the occurrence is read at the key's start, converted from seconds back to
      // days.
      if (item.IsRecurring() && !s.GetOccurrence(key.id, key.start / 86400.0, item)) return false;
      return AppointmentReminder(item, options, out) && out.key == key;
    }
    case store::ItemKind::kTask:
      return s.GetItem(key.id, item) && TaskReminder(item, options, out) && out.key == key;
    default:
      return false;
  }
}
