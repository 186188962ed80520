// The reminder options of the settings file ("Rmd.*"), as the reminder
// service reads them: which kinds remind and the default lead times.
#pragma once

#include <cstdint>
#include <string>

struct CReminderOptions {
  bool apptOn = true;                 // "Rmd.ApptOn": appointments with a time
  bool eventOn = true;                // "Rmd.EventOn": all-day events
  bool taskOn = true;                 // "Rmd.TaskOn": tasks
  std::uint32_t apptMinutes = 15;     // "Rmd.Appt": lead time of an appointment without its own
  std::uint32_t eventMinutes = 1080;  // "Rmd.Event": lead time of an all-day event without its own
  std::uint32_t taskMinutes = 480;    // "Rmd.Task": time of day of a task's reminder without its own

  friend bool operator==(const CReminderOptions&, const CReminderOptions&) = default;
};

// The options of a settings file (device path); the defaults for a missing
// file, and for each option the file does not hold in a form it can take.
CReminderOptions LoadReminderOptions(const std::u16string& settingsPath);
