// The reminder service beside the program: its name, its autostart entry in
// the desktop session, and starting it when it does not run.
#pragma once

#include <string>

// The service's executable and instance name (its lock in the device root).
inline constexpr char kReminderServiceName[] = "daymire-reminders";

// $XDG_CONFIG_HOME/autostart/daymire-reminders.desktop ($HOME/.config when
// XDG_CONFIG_HOME is not set or not absolute); "" when neither is known.
std::string AutostartEntryPath();
// The entry's text: starts `program` (absolute), with "--root ROOT" when a
// root is given.
std::string AutostartEntryText(const std::string& program, const std::string& root);
// One argument of an entry's Exec line, quoted when it needs it.
std::string QuoteExecArgument(const std::string& argument);
// Writes the entry whole (making the folder); removes it. False with the
// reason in error.
bool InstallAutostartEntry(const std::string& program, const std::string& root, std::string* error);
bool RemoveAutostartEntry(std::string* error);

// Starts the service of a device root from `folder` (the program's own
// folder) unless one runs already. Returns what happened: "running",
// "started", or "failed: why".
std::string StartReminderService(const std::string& folder, const std::string& root);
