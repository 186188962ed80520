// What the reminder service remembers between runs, in "reminders.dat" beside
// the store (written whole: aside, flushed, renamed):
//
//   daymire-reminders 1
//   checked <seconds>              reminders due up to here were handled
//   done <item id> <start seconds>          shown (and so dismissed or snoozed)
//   snooze <item id> <start seconds> <until seconds>
//
// Seconds are whole seconds since the OLE epoch (local time). Lines that do
// not read are skipped (the rest is kept); an unreadable file is left as it is
// and the state starts empty.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "integration/reminders/Reminder.h"

class CReminderState {
 public:
  // Entries whose reminder was due this long before the watermark are dropped
  // when saved (they can come back only when the clock is set back that far).
  static constexpr std::int64_t kKeepSeconds = 2 * 86400;

  explicit CReminderState(std::string path) : path_(std::move(path)) {}

  const std::string& Path() const { return path_; }
  // Reads the file; false when it is missing or not a state file.
  bool Load();
  // Writes the file whole; false (the old file untouched) when it cannot.
  bool Save(std::string* error = nullptr);

  std::optional<std::int64_t> Checked() const { return checked_; }
  void SetChecked(std::int64_t seconds) { checked_ = seconds; }

  bool IsDone(const ReminderKey& key) const { return done_.count(key) != 0; }
  void MarkDone(const ReminderKey& key) { done_.insert(key); }

  void Snooze(const ReminderKey& key, std::int64_t until) { snoozes_[key] = until; }
  void EndSnooze(const ReminderKey& key) { snoozes_.erase(key); }
  const std::map<ReminderKey, std::int64_t>& Snoozes() const { return snoozes_; }

  std::string ToText() const;
  // Takes a file's text; false when it is not a state file (nothing changes).
  bool FromText(const std::string& text);

 private:
  std::string path_;
  std::optional<std::int64_t> checked_;
  std::set<ReminderKey> done_;
  std::map<ReminderKey, std::int64_t> snoozes_;
};
