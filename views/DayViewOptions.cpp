/*
 * Turns a view's stored options into the DayGatherOptions used to gather a day. It reads options
 * by name, some global and some under the view's prefix, and a category filter is chosen from the
 * sets passed in.
 */
#include "views/DayViewOptions.h"

#include <string>

#include "views/ViewResources.h"

DayGatherOptions DayViewGatherOptions(const CViewResources& res, std::u16string_view prefix,
                                      const CCategoryItemsBase* excludedNow,
                                      const CCategoryItemsBase* viewSet) {
  // For the prefix "Today.", key(u"Tasks") reads "Today.Tasks".
  const auto key = [&](std::u16string_view name) { return std::u16string(prefix) + std::u16string(name); };
  DayGatherOptions o;
  o.kinds = kGatherAppointments;
  // Showing events is read from a global option, not from one under the view's prefix.
  if (res.YesNo(u"Cal.ShowEvents", false)) o.kinds |= kGatherEvents;
  o.spanning = false;
  o.completedTasks = o.overdueTasks = o.undatedTasks = false;
  if (res.YesNo(key(u"Tasks"), true)) {
    o.kinds |= kGatherTasks;
    // Spanning items and the three task switches are turned on only when tasks are shown.
    // Otherwise they stay false.
    o.spanning = true;
    o.completedTasks = res.YesNo(key(u"CompletedTasks"), true);
    o.overdueTasks = res.YesNo(key(u"OverdueTasks"), true);
    o.undatedTasks = res.YesNo(key(u"UndatedTasks"), true);
  }
  o.sort1 = static_cast<int>(res.Number(u"CalTask.Sort1", 4));
  o.sort2 = static_cast<int>(res.Number(u"CalTask.Sort2", 2));
  o.sort3 = static_cast<int>(res.Number(u"CalTask.Sort3", 1));
  // With the defaults, the first task order is off and the other two are on.
  o.order1 = res.Number(u"CalTask.Order1", 0) != 0;
  o.order2 = res.Number(u"CalTask.Order2", 1) != 0;
  o.order3 = res.Number(u"CalTask.Order3", 1) != 0;
  o.busyMap = true;
  o.pastAppointments = res.Number(u"Cal.PastAppts", 1) != 0;
  o.markNotes = true;
  o.conflicts = true;
  // The time-based set takes precedence over the view's own choices.
  if (excludedNow && excludedNow->Count() > 0) {
    o.filterType = 4;
    o.filterSet = excludedNow;
  } else if (res.YesNo(key(u"NoCategories"), false)) {
    o.filterType = 1;
  } else if (viewSet && viewSet->Count() > 0) {
    o.filterType = 2;
    o.filterSet = viewSet;
  } else {
    o.filterType = 0;
  }
  return o;
}
