/*
 * Works out what a Month cell shows for one day's items. The count text and the markers come
 * straight from the day's tallies and flags. The icons and text lines are collected in a fixed
 * order, and each stops at the caller's limit.
 */
#include "views/MonthCellContent.h"

#include <cmath>

#include "pim/DayItems.h"
#include "platform/text/Print.h"
#include "views/DateTimeFormat.h"
#include "views/ItemLine.h"
#include "views/ViewResources.h"

std::u16string MonthCountText(const CDayItems& day) {
  const int appointments = day.AppointmentCount();
  const int tasks = day.TaskCount();
  if (appointments == 0 && tasks == 0) return {};
  // With 3 appointments and no tasks the result is "3"; with none and 2 tasks it is "-/2"; with 3
  // and 2 it is "3/2".
  const std::u16string a = appointments > 0 ? plat::PrintToString(u"%d", appointments) : u"-";
  if (tasks == 0) return a;
  return a + u"/" + plat::PrintToString(u"%d", tasks);
}

MonthDayMarkers MonthMarkersOf(const CDayItems& day) {
  MonthDayMarkers m;
  m.allDay = day.HasAllDay();
  m.morning = day.HasMorning();
  m.evening = day.HasAfternoon();
  m.task = day.TaskCount() > 0;
  return m;
}

std::vector<MonthIcon> MonthIconsOf(const CDayItems& day, int most) {
  std::vector<MonthIcon> out;
  // A limit of zero or below gives no icons at all, not even the events icon.
  if (most <= 0) return out;
  if (day.EventCount() > 0) out.push_back(MonthIcon{MonthIcon::kEvents, {}});
  CCategoryItemsVariable names;
  bool uncategorised = false;
  // Only appointment and task categories are gathered, and the same call reports whether any of
  // those items has no category.
  day.CollectCategories(names, false, kGatherAppointments | kGatherTasks, &uncategorised);
  // The limit is checked before each category is added, and a null name is skipped. With most 3,
  // events, categories A B C and uncategorised items, the result is events, A, B.
  for (int i = 0; i < names.Count() && static_cast<int>(out.size()) < most; ++i)
    if (const char16_t* name = names.Name(i)) out.push_back(MonthIcon{MonthIcon::kCategory, name});
  if (uncategorised && static_cast<int>(out.size()) < most)
    out.push_back(MonthIcon{MonthIcon::kUncategorised, {}});
  return out;
}

std::vector<std::u16string> MonthTextLines(const CViewResources& res, const CDayItems& day, int most) {
  std::vector<std::u16string> lines;
  // full() is re-evaluated on every pass, so each of the three loops stops once the limit is
  // reached.
  const auto full = [&] { return static_cast<int>(lines.size()) >= most; };
  const std::u16string noSubject = res.Text(2300, u"(No Subject)");
  for (int i = 0; i < day.EventCount() && !full(); ++i)
    if (ContactPtr c = day.Event(i)) lines.push_back(EventText(res, *c, day.Day()));
  for (int i = 0; i < day.AppointmentCount() && !full(); ++i) {
    AppointmentPtr a = day.Appointment(i);
    if (!a) continue;
    std::u16string subject(a->subject.View());
    if (subject.empty()) subject = noSubject;
    // Comparing the floors compares whole days of the serial date. Start 45000.375 on day 45000
    // gets the time prefix, while the same appointment seen on day 45001, or an all-day one, shows
    // its subject alone.
    const bool startsToday = std::floor(a->start) == std::floor(day.Day()) && !a->HasFlag(kItemAllDay);
    lines.push_back(startsToday ? CompactTimeHour(a->start, false) + u":" + subject : subject);
  }
  for (int i = 0; i < day.TaskCount() && !full(); ++i) {
    TaskPtr t = day.Task(i);
    if (!t) continue;
    std::u16string subject(t->subject.View());
    // Tasks never get a time prefix; an empty subject shows the placeholder.
    lines.push_back(subject.empty() ? noSubject : subject);
  }
  return lines;
}
