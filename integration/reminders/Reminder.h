// One reminder: an appointment (or one occurrence of a series) or a task, and
// the moment it is due. Its key (item id and the occurrence's start)
// names it across scans, restarts and snoozes.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

#include "platform/store/StoreTypes.h"

struct ReminderKey {
  plat::store::ItemId id = 0;
  // The occurrence's start in whole seconds since the OLE epoch (the item's
  // start for a single appointment, the reminder time for a task).
  std::int64_t start = 0;

  friend bool operator==(const ReminderKey&, const ReminderKey&) = default;
  friend auto operator<=>(const ReminderKey&, const ReminderKey&) = default;
};

// Whole seconds of an OLE date (rounded), for keys.
std::int64_t SecondsOf(plat::OleDate date);

struct Reminder {
  ReminderKey key;
  plat::store::ItemKind kind = plat::store::ItemKind::kAppointment;
  plat::OleDate due = 0;    // when it is shown (local)
  plat::OleDate start = 0;  // the occurrence's start; a task's start or due day
  plat::OleDate end = 0;    // the occurrence's end; a task's due day
  bool allDay = false;
  bool recurring = false;
  std::u16string subject;
  std::u16string location;
  // Filled when it is shown: it was due well before (the machine slept, the
  // clock jumped, the service was not running).
  bool missed = false;
  bool snoozed = false;  // it comes back after a snooze
};
