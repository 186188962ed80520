// Finds the reminders of the store that fall due in a time window: the
// appointments with a reminder (each occurrence of a series on its own) and
// the tasks that are not complete, as the reminder options allow.
#pragma once

#include <vector>

#include "integration/reminders/Reminder.h"
#include "integration/reminders/ReminderOptions.h"
#include "platform/store/Store.h"

// The longest lead time the options allow (44640 minutes), in days: an
// appointment this far after a window can still remind inside it.
inline constexpr double kMaxLeadDays = 31.0;

// The reminders due in [from, to), sorted by due time (then key). Appends
// nothing and returns the store's failure when the store cannot be read.
plat::store::Status ScanReminders(plat::store::Store& store, const CReminderOptions& options,
                                  plat::OleDate from, plat::OleDate to, std::vector<Reminder>& out);

// The reminder of one key as it stands now (for a snoozed reminder coming
// back): false when the item, the occurrence or its reminder is gone.
bool ReadReminder(plat::store::Store& store, const CReminderOptions& options, const ReminderKey& key,
                  Reminder& out);
