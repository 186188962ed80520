// What the Today and Week views read from their options to gather a day: the
// kinds, the task switches of the view's prefix ("Today." or "Week."), the
// task orders, past appointments and the category filter type.
#pragma once

#include <string_view>

#include "pim/CategoryItems.h"
#include "pim/DayItems.h"

struct CViewResources;

// prefix: "Today." or "Week." (the view's "Tasks", "CompletedTasks",
// "OverdueTasks", "UndatedTasks" and "NoCategories"). The busy map is always
// on. The filter: the time-based filter's set when it holds any category
// (type 4), else no categories (type 1) when "<prefix>NoCategories" is on,
// else the view's set (type 2) when it is not empty, else no filter (0).
// Both sets must outlive the gathering.
DayGatherOptions DayViewGatherOptions(const CViewResources& res, std::u16string_view prefix,
                                      const CCategoryItemsBase* excludedNow,
                                      const CCategoryItemsBase* viewSet);
