// The editors of the date, time and duration options: the date picker, the
// time picker and the reminder lead-time picker, registered with
// SetOptionEditor so that option lists open them for such rows.
#pragma once

#include <string>

#include "platform/window/Window.h"

// The date picker's settings as the option editors read them: "App.DatePickFocus",
// "Cal.WeekOne" and "Cal.1stDayOfWeek" of the current settings.
struct DatePickSettings {
  bool daysFirst = true;
  int weekMethod = 1;
  int firstWeekday = 0;
};
DatePickSettings CurrentDatePickSettings();

// The date picker as the program opens it everywhere: the captioned
// template, the settings above and the interface set's 9-point fonts. Returns
// PickDate's result (kPickDateChosen with *date set, kPickDateNone,
// kPickDateCancelled).
int PickDateWithSettings(plat::ui::WindowId parent, const std::u16string& title, double* date, bool noneAllowed);

// Registers the three editors (and the selector classes the pickers need).
// Call once at start-up on the window thread.
void RegisterPickerOptionEditors();
