// The editors of the date, time and duration options: the date picker, the
// time picker and the reminder lead-time picker, registered with
// SetOptionEditor so that option lists open them for such rows.
#pragma once

#include <string>

// The date picker's settings as the option editors read them: "App.DatePickFocus",
// "Cal.WeekOne" and "Cal.1stDayOfWeek" of the current settings.
struct DatePickSettings {
  bool daysFirst = true;
  int weekMethod = 1;
  int firstWeekday = 0;
};
DatePickSettings CurrentDatePickSettings();

// Registers the three editors (and the selector classes the pickers need).
// Call once at start-up on the window thread.
void RegisterPickerOptionEditors();
