/*
 * Builds, writes and removes the desktop-session autostart entry of the reminder service, and
 * starts the service when its instance lock is free. The entry's Exec value is escaped twice: once
 * per argument by QuoteExecArgument, then again as a desktop entry value.
 */
#include "app/reminders/ServiceLaunch.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/fs/DeviceFs.h"
#include "platform/instance/Instance.h"
#include "platform/notify/Spawn.h"

namespace {

std::string ConfigHome() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored and HOME is used instead.
  if (config && config[0] == '/') return config;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config";
  return {};
}

}  // namespace

std::string AutostartEntryPath() {
  const std::string home = ConfigHome();
  return home.empty() ? std::string() : home + "/autostart/" + kReminderServiceName + ".desktop";
}

std::string QuoteExecArgument(const std::string& argument) {
  // Reserved characters of an Exec line; inside quotes ", `, $ and \ are escaped.
  const bool plain =
      !argument.empty() && argument.find_first_of(" \t\n\"'\\><~|&;$*?#()`=%") == std::string::npos;
  if (plain) return argument;
  std::string out = "\"";
  for (char c : argument) {
    // For example, a$b becomes "a\$b".
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    // A percent sign is doubled rather than backslash-escaped.
    if (c == '%') {
      out += "%%";  // a field code otherwise
      continue;
    }
    out += c;
  }
  return out + "\"";
}

std::string AutostartEntryText(const std::string& program, const std::string& root) {
  std::string exec = QuoteExecArgument(program);
  if (!root.empty()) exec += " --root " + QuoteExecArgument(root);
  // A desktop entry's value escapes the backslash once more.
  std::string value;
  for (char c : exec) {
    // For example, the quoted "a\"b" becomes "a\\"b" in the file, because every backslash is
    // doubled.
    if (c == '\\') value += '\\';
    // A newline becomes the two characters \n, keeping the entry on one line.
    if (c == '\n') {
      value += "\\n";
      continue;
    }
    value += c;
  }
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Daymire reminders\n"
         "Comment=Shows the reminders of appointments and tasks\n"
         "Exec=" +
         value +
         "\n"
         "Terminal=false\n"
         "NoDisplay=true\n"
         "X-GNOME-Autostart-enabled=true\n";
}

bool InstallAutostartEntry(const std::string& program, const std::string& root, std::string* error) {
  const std::string path = AutostartEntryPath();
  if (path.empty()) {
    if (error) *error = "neither XDG_CONFIG_HOME nor HOME is set";
    return false;
  }
  std::error_code ec;
  // The autostart folder may not exist yet.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  if (ec) {
    if (error) *error = ec.message();
    return false;
  }
  return plat::fs::WriteHostFileAtomic(path, AutostartEntryText(program, root), error);
}

bool RemoveAutostartEntry(std::string* error) {
  const std::string path = AutostartEntryPath();
  if (path.empty()) {
    if (error) *error = "neither XDG_CONFIG_HOME nor HOME is set";
    return false;
  }
  std::error_code ec;
  std::filesystem::remove(path, ec);  // a missing entry is no failure
  if (ec) {
    if (error) *error = ec.message();
    return false;
  }
  return true;
}

std::string StartReminderService(const std::string& folder, const std::string& root) {
  // A held lock means a service of this root runs already, so none is started.
  if (plat::instance::IsLocked(root, kReminderServiceName)) return "running";
  std::string why;
  if (plat::notify::StartDetached({folder + "/" + kReminderServiceName, "--root", root}, &why))
    return "started";
  return "failed: " + why;
}
