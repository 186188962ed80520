/*
 * Turns the Agenda settings into gather and display options, builds the row list for a run of
 * days, and works out the title and the default times of an appointment that follows the selected
 * one. The two option builders read CViewResources on every call, so a changed setting takes
 * effect at the next load. BuildAgendaRows fills the caller's fixed day array in order and merges
 * each day into the rows.
 */
#include "views/AgendaSupport.h"

#include <algorithm>
#include <cmath>

#include "base/FontSet.h"
#include "pim/PimLists.h"
#include "views/DateTimeFormat.h"
#include "views/ViewResources.h"

int AgendaDayCount(const CViewResources& res) {
  const int days = static_cast<int>(res.Number(u"Agenda.Days", 5));
  // The setting is clamped so callers can index a kAgendaMaxDays array by it: 0 or a negative
  // value gives 1 day, and 12 gives 7.
  return std::clamp(days, 1, kAgendaMaxDays);
}

DayGatherOptions AgendaGatherOptions(const CViewResources& res, const CCategoryItemsBase* excludedNow,
                                     const CCategoryItemsBase* viewSet) {
  DayGatherOptions o;
  o.kinds = kGatherAppointments;
  if (res.YesNo(u"Cal.ShowEvents", false)) o.kinds |= kGatherEvents;
  const bool tasks = res.YesNo(u"Agenda.Tasks", true);
  o.spanning = false;
  o.completedTasks = o.overdueTasks = o.undatedTasks = false;
  // The task flags stay false unless tasks are shown, so turning tasks off also drops spanning and
  // the completed, overdue and undated tasks.
  if (tasks) {
    o.kinds |= kGatherTasks;
    o.spanning = true;
    o.completedTasks = res.YesNo(u"Agenda.CompletedTasks", true);
    o.overdueTasks = res.YesNo(u"Agenda.OverdueTasks", true);
    o.undatedTasks = res.YesNo(u"Agenda.UndatedTasks", true);
  }
  o.sort1 = static_cast<int>(res.Number(u"CalTask.Sort1", 4));
  o.sort2 = static_cast<int>(res.Number(u"CalTask.Sort2", 2));
  o.sort3 = static_cast<int>(res.Number(u"CalTask.Sort3", 1));
  o.order1 = res.Number(u"CalTask.Order1", 0) != 0;
  o.order2 = res.Number(u"CalTask.Order2", 1) != 0;
  o.order3 = res.Number(u"CalTask.Order3", 1) != 0;
  o.busyMap = res.YesNo(u"Agenda.Timeline", true);
  o.pastAppointments = res.Number(u"Cal.PastAppts", 1) != 0;
  o.markNotes = true;
  o.conflicts = true;
  // A non-empty set of categories excluded now selects filter type 4 with that set. Otherwise the
  // view's set is used, with type 1 or 2 chosen by Agenda.NoCategories.
  if (excludedNow && excludedNow->Count() > 0) {
    o.filterType = 4;
    o.filterSet = excludedNow;
  } else {
    o.filterType = res.YesNo(u"Agenda.NoCategories", false) ? 1 : 2;
    o.filterSet = viewSet;
  }
  return o;
}

ListDisplayOptions AgendaDisplayOptions(const CViewResources& res) {
  ListDisplayOptions o;
  o.compressed = res.YesNo(u"Agenda.Compressed", false);
  o.wrapAppointments = res.YesNo(u"Agenda.WrapAppts", true);
  o.wrapTasks = res.YesNo(u"Agenda.WrapTasks", true);
  o.timeline = res.YesNo(u"Agenda.Timeline", true);
  o.taskDueLine = true;
  o.locationLine = true;
  o.maxLines = 6;
  o.indicatorColors = static_cast<int>(res.Number(u"App.IndicatorColors", 0));
  o.priorityIcons = res.YesNo(u"Icon.Priority", true);
  o.datePicture = res.TextOption(u"Agenda.Date");
  if (o.datePicture.size() > 128) o.datePicture.resize(128);
  const int textSize = static_cast<int>(res.Number(u"Agenda.TextSize", 8));
  const int dateSize = static_cast<int>(res.Number(u"Agenda.DateSize", 8));
  // Without an item font set, the three fonts keep the values ListDisplayOptions was constructed
  // with.
  if (CFontSet* fonts = ItemFontSet()) {
    o.textFont = fonts->GetFont(textSize, res.YesNo(u"Agenda.TextBold", false) ? 1 : 0);
    o.plainTextFont = fonts->GetFont(textSize, 0);
    o.headerFont = fonts->GetFont(dateSize, res.YesNo(u"Agenda.DateBold", true) ? 1 : 0);
  }
  LoadListColours(res, o);
  return o;
}

void BuildAgendaRows(CPimLists& lists, double firstDay, int count, const DayGatherOptions& options,
                     CDayItems (&days)[kAgendaMaxDays], RowList& rows) {
  rows.Clear();
  // The count is clamped again so days[] is never overrun. A zero or negative count leaves the
  // rows empty.
  count = std::clamp(count, 0, kAgendaMaxDays);
  for (int i = 0; i < count; ++i) {
    // Day i is floor(firstDay) + i. A firstDay of 100.75 with a count of 3 gathers days 100, 101
    // and 102.
    lists.GatherDay(std::floor(firstDay) + i, days[i], options);
    rows.MergeDay(days[i], true, true);
  }
}

std::u16string AgendaTitle(double firstDay, double lastDay) {
  return ShortDate(firstDay) + u"-" + ShortDate(lastDay);
}

double NextHalfHour(double time) {
  const double day = std::floor(time);
  int minutes = MinuteOfDay(time);
  const int within = minutes % 30;
  // 10:10 (610 minutes) has within 10 and moves to 630, which is 10:30. 23:45 (1425) moves to
  // 1440, so the result is midnight of the next day.
  if (within != 0) minutes += 30 - within;
  return day + minutes / 1440.0;
}

bool AppointmentFollowUpTimes(const ListRow* selected, double& start, double& end) {
  const COutlookMobileAppointment* a = selected ? selected->Appointment() : nullptr;
  // Only timed appointments that start and end on the same calendar day qualify. In every other
  // case start and end are left untouched.
  if (!a || a->HasFlag(kItemAllDay) || std::floor(a->start) != std::floor(a->end)) return false;
  start = NextHalfHour(a->end);
  // 60/1440 of a day is one hour, so an appointment ending at 14:20 gives 14:30 to 15:30.
  end = start + 60 / 1440.0;
  return true;
}
