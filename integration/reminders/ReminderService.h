// The reminder service: keeps the next reminders of the store in a small
// schedule and shows each on the desktop when it is due.
//
// One thread does all the work. It sleeps until the next reminder is due, a
// file it watches changes (the store, written by any process; the settings
// file), the clock moves (set, zone change, the test clock), or a notice's
// action comes back; it never polls the store. The schedule holds only the reminders
// due within a short horizon (kHorizonDays, at most kMaxScheduled of them)
// and is built again from the store when the store or the options change,
// when the horizon is reached, or when the clock moves back.
//
// A reminder is shown once. Shown reminders are recorded in the state file
// (CReminderState) with the moment up to which reminders were handled, so a
// restart shows none again; reminders that fell due while the machine slept,
// the clock jumped, or the service was not running (at most
// kMissedLookBackDays back) are shown once, marked as missed. Snoozing
// brings a reminder back after 5, 10 or 15 minutes, also across a restart.
//
// Without a notification service the reminders go to the log and the trace.
// A service whose root folder disappears stops (and holds none of its files):
// the folder's removal wakes it, and it looks at the folder every two
// seconds too (the events of a removal can come while it reads the store).
//
// Threads: Start and Stop from one thread; the trace and open hooks are
// called on the service's thread (and open also when an action comes back).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "integration/reminders/Reminder.h"

class CReminderService {
 public:
  static constexpr double kHorizonDays = 1.0;
  static constexpr std::size_t kMaxScheduled = 256;
  // Due this much earlier than shown: marked as missed.
  static constexpr double kMissedAfterDays = 2.0 / 1440.0;
  // Reminders missed longer ago than this are not shown.
  static constexpr double kMissedLookBackDays = 1.0;
  // Missed reminders shown one by one; beyond this, one notice counts the rest.
  static constexpr std::size_t kMissedShownEach = 5;
  // The snooze choices in minutes (action keys "snooze-5" ...).
  static constexpr std::uint32_t kSnoozeMinutes[] = {5, 10, 15};

  struct Config {
    std::string root;             // the device root (Linux folder): the store and the state file
    std::u16string settingsPath;  // device path of "daymire.dat" (empty: the default options)
    // Opens an item in the program: the command to start (absolute program
    // and its first arguments); "open", the id and, for an occurrence, its
    // day number are appended. Empty: no open action.
    std::vector<std::string> openCommand;
    // Every event in one line ("shown ...", "missed ...", "snoozed ...").
    std::function<void(const std::string&)> trace;
    // false: never use the desktop (the log and the trace only).
    bool useDesktop = true;
    // Called on the service's thread when the root folder is removed or moved
    // away; the service has then stopped its work (Stop still joins it).
    std::function<void()> rootGone;
  };

  explicit CReminderService(Config config);
  ~CReminderService();  // stops
  CReminderService(const CReminderService&) = delete;
  CReminderService& operator=(const CReminderService&) = delete;

  // Opens the store, reads the state and the options, connects to the
  // notification service (when useDesktop) and starts the thread. False with
  // the reason in error() when the store cannot be opened.
  bool Start();
  void Stop();
  const std::string& error() const { return error_; }
  // Whether notices go to the desktop (else to the log and the trace).
  bool OnDesktop() const;

  // For tests and the benchmark, safe from any thread: the number of
  // schedule builds so far, the reminders now scheduled, the next due time.
  struct Stats {
    std::uint64_t builds = 0;
    std::uint64_t shown = 0;
    std::size_t scheduled = 0;
    double nextDue = 0;
    double handled = 0;  // the clock's time when the thread last looked for due reminders
  };
  Stats GetStats() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string error_;
};

// The notice texts of a reminder (UTF-8): the subject (or "(No subject)"),
// and the time, place and whether it was missed.
std::string ReminderSummary(const Reminder& r);
std::string ReminderBody(const Reminder& r);
