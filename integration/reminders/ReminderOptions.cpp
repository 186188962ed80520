/*
 * Loads the reminder options from a settings file, taking each option's default where the file
 * gives none, and keeps a task's reminder time inside one day.
 */
#include "integration/reminders/ReminderOptions.h"

#include "settings/SettingsStore.h"

CReminderOptions LoadReminderOptions(const std::u16string& settingsPath) {
  CSettingsStore store;
  store.SetTextSource([](int) { return std::u16string(); });  // no labels are shown
  store.SetUp(settingsPath, u"", CSettingsEnvironment{});
  store.Load();
  CReminderOptions o;
  o.apptOn = store.YesNo(u"Rmd.ApptOn", o.apptOn);
  o.eventOn = store.YesNo(u"Rmd.EventOn", o.eventOn);
  o.taskOn = store.YesNo(u"Rmd.TaskOn", o.taskOn);
  o.apptMinutes = store.Number(u"Rmd.Appt", o.apptMinutes);
  o.eventMinutes = store.Number(u"Rmd.Event", o.eventMinutes);
  o.taskMinutes = store.Number(u"Rmd.Task", o.taskMinutes);
  // A time of day must be under 1440 minutes (one day), so a value such as 1500 falls back to the
  // default of 480.
  if (o.taskMinutes >= 1440) o.taskMinutes = 480;
  return o;
}
