// What the Month view reads of its settings: the cell display mode, the
// preview pane and its place, the first weekday, week numbers, the weekday
// name style, the task kinds, and the gather options of its days.
#pragma once

#include <string>

#include "pim/CategoryItems.h"
#include "pim/DayItems.h"

struct CViewResources;

// "Month.Display": what each day cell shows.
enum class MonthDisplay : int {
  kNothing = 0,
  kStatusBar = 1,
  kCounts = 2,
  kIcons = 3,
  kIconsAlike = 4,  // drawn exactly as kIcons
  kMarkers = 5,
  kText = 6,
};

struct MonthOptions {
  MonthDisplay display = MonthDisplay::kCounts;
  bool preview = true;
  int previewPosition = 0;  // 0 below, 1 above, 2 beside at the left, 3 beside at the right
  bool previewIcons = true;
  int firstWeekday = 0;  // 0 Sunday .. 6 Saturday
  bool weekNumbers = false;
  int weekMethod = 1;            // "Cal.WeekOne"
  int calendarFirstWeekday = 0;  // "Cal.1stDayOfWeek", for the week numbers
  int dayNameStyle = 0;          // "Month.SMTWRFS": 0 automatic, 1 one letter, 2 two, 3 three
  int previewTextSize = 7;
  bool tasks = true;
  bool noCategories = false;
  std::u16string titlePicture;
};

MonthOptions ReadMonthOptions(const CViewResources& res);

// A display mode from a stored number; out of range falls back to counts.
MonthDisplay MonthDisplayOf(int value);

// The day gathering of the Month: the task kinds of the Month options, the
// busy map when the cells or the preview show busy times, past appointments
// always. excludedNow (the time-based filter, when it holds any) wins over
// the view's own set.
DayGatherOptions MonthGatherOptions(const CViewResources& res, const MonthOptions& options,
                                    const CCategoryItemsBase* excludedNow, const CCategoryItemsBase* viewSet);
