/*
 * Reads the Month view's settings from the view resources, using a default for each one and
 * forcing the values into range. MonthGatherOptions then turns those options and the current
 * category sets into the parameters for gathering a day's items. It chooses which kinds and which
 * tasks are gathered, whether a busy map is built, and which filter applies.
 */
#include "views/MonthOptions.h"

#include <algorithm>

#include "views/ViewResources.h"

MonthDisplay MonthDisplayOf(int value) {
  // Any stored value outside 0..6, including a large unsigned number that turns negative as an
  // int, falls back to counts.
  if (value < 0 || value > static_cast<int>(MonthDisplay::kText)) return MonthDisplay::kCounts;
  return static_cast<MonthDisplay>(value);
}

MonthOptions ReadMonthOptions(const CViewResources& res) {
  MonthOptions o;
  o.display = MonthDisplayOf(static_cast<int>(res.Number(u"Month.Display", 2)));
  // Text lines need a dense screen; elsewhere the counts take their place.
  if (o.display == MonthDisplay::kText && res.dpiY <= 131) o.display = MonthDisplay::kCounts;
  o.preview = res.YesNo(u"Month.Preview", true);
  // Positions above 3 become 3. The day-name style below is capped the same way, the text size is
  // clamped to 4..24, and the weekdays are taken modulo 7.
  o.previewPosition = static_cast<int>(std::min<std::uint32_t>(res.Number(u"Month.PrevPosn", 0), 3));
  o.previewIcons = res.YesNo(u"Month.PrevIcons", true);
  o.calendarFirstWeekday = static_cast<int>(res.Number(u"Cal.1stDayOfWeek", 0) % 7);
  // If no Month first weekday is stored, it follows the calendar's own setting.
  o.firstWeekday = static_cast<int>(res.Number(u"Month.1stDayOfWeek", o.calendarFirstWeekday) % 7);
  o.weekNumbers = res.YesNo(u"Month.WkNumbers", false);
  o.weekMethod = static_cast<int>(res.Number(u"Cal.WeekOne", 1));
  o.dayNameStyle = static_cast<int>(std::min<std::uint32_t>(res.Number(u"Month.SMTWRFS", 0), 3));
  o.previewTextSize = static_cast<int>(std::clamp<std::uint32_t>(res.Number(u"Month.TextSize", 7), 4, 24));
  o.tasks = res.YesNo(u"Month.Tasks", true);
  o.noCategories = res.YesNo(u"Month.NoCategories", false);
  o.titlePicture = res.TextOption(u"Month.TitleDate");
  return o;
}

DayGatherOptions MonthGatherOptions(const CViewResources& res, const MonthOptions& month,
                                    const CCategoryItemsBase* excludedNow,
                                    const CCategoryItemsBase* viewSet) {
  DayGatherOptions o;
  // Appointments are always gathered. Events are added only when the calendar shows them, and
  // tasks only when the Month shows tasks.
  o.kinds = kGatherAppointments;
  if (res.YesNo(u"Cal.ShowEvents", false)) o.kinds |= kGatherEvents;
  o.spanning = false;
  // With tasks off, spanning and every task kind stay off, and the task settings are never read.
  o.completedTasks = o.overdueTasks = o.undatedTasks = false;
  if (month.tasks) {
    o.kinds |= kGatherTasks;
    o.spanning = true;
    o.completedTasks = res.YesNo(u"Month.CompletedTasks", true);
    o.overdueTasks = res.YesNo(u"Month.OverdueTasks", true);
    o.undatedTasks = res.YesNo(u"Month.UndatedTasks", true);
  }
  o.sort1 = static_cast<int>(res.Number(u"CalTask.Sort1", 4));
  o.sort2 = static_cast<int>(res.Number(u"CalTask.Sort2", 2));
  o.sort3 = static_cast<int>(res.Number(u"CalTask.Sort3", 1));
  o.order1 = res.Number(u"CalTask.Order1", 0) != 0;
  o.order2 = res.Number(u"CalTask.Order2", 1) != 0;
  o.order3 = res.Number(u"CalTask.Order3", 1) != 0;
  // A busy map is needed only when the cells draw the status bar or markers, or when the preview
  // is shown.
  o.busyMap =
      month.display == MonthDisplay::kStatusBar || month.display == MonthDisplay::kMarkers || month.preview;
  o.pastAppointments = true;
  o.markNotes = month.preview;
  o.conflicts = true;
  // The filter is chosen in order: a non-empty excludedNow gives 4 with that set, then
  // noCategories gives 1 with no set, then a non-empty view set gives 2, and otherwise 0.
  if (excludedNow && excludedNow->Count() > 0) {
    o.filterType = 4;
    o.filterSet = excludedNow;
  } else if (month.noCategories) {
    o.filterType = 1;
  } else if (viewSet && viewSet->Count() > 0) {
    o.filterType = 2;
    o.filterSet = viewSet;
  } else {
    o.filterType = 0;
  }
  return o;
}
