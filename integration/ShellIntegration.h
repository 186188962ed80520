// The shell integration: Daymire as the default calendar, contacts and tasks
// program, and the Today soft keys.
//
// Each kind has a launch entry in the device registry (HKLM
// "SOFTWARE\Microsoft\Shell\Rai\<launch key>", text value "1") holding either
// the system's command or the program's own command line. On the desktop the
// same choice is carried into the freedesktop files: a desktop entry
// "daymire.desktop" (Exec runs the program with the file, so an opened .ics or
// .vcf is imported) and the MIME defaults of mimeapps.list: text/calendar for
// calendar and tasks, text/vcard and text/x-vcard for contacts.
//
// Nothing that belongs to another program is overwritten or removed: turning
// a kind off writes the system command back only when the launch entry is
// still ours, and a MIME default is given back (the value we replaced,
// recorded in the device registry) only while it still names Daymire. What
// another program set meanwhile stays.
//
// Threads: the user-interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr unsigned kDefaultContacts = 1, kDefaultCalendar = 2, kDefaultTasks = 4;

struct DefaultProgramKind {
  unsigned bit;
  const char16_t* launchKey;
  const char16_t* systemCommand;
  const char16_t* arguments;
  std::vector<std::string> mimeTypes;
};
// Calendar, contacts, tasks, in this order.
const std::vector<DefaultProgramKind>& DefaultProgramKinds();

// Which kinds are ours.
struct DefaultPrograms {
  bool calendar = false;
  bool contacts = false;
  bool tasks = false;
  friend bool operator==(const DefaultPrograms&, const DefaultPrograms&) = default;
};

inline constexpr char kDesktopFileName[] = "daymire.desktop";
inline constexpr char16_t kLaunchKeyRoot[] = u"SOFTWARE\\Microsoft\\Shell\\Rai";
inline constexpr char16_t kTodayKeysRoot[] = u"SOFTWARE\\Microsoft\\Today\\Keys";
// Where the replaced MIME defaults are kept (HKCU).
inline constexpr char16_t kDesktopBackupKey[] = u"Software\\Quorvel\\Daymire\\Desktop";

class CShellIntegration {
 public:
  // programFolder: the device folder of the program file, ending in a backslash.
  explicit CShellIntegration(std::u16string programFolder, std::u16string programFile = u"Daymire.exe");

  // The desktop side: off by default. exec: the program to run (a Linux
  // path); extraArguments: put before the file (such as "--root DIR").
  void SetDesktop(bool enabled, std::string exec, std::vector<std::string> extraArguments = {});
  bool DesktopEnabled() const { return desktop_; }

  // The device's own entries where they are missing (a new device root):
  // each launch entry with its system command and, on a touch device, the
  // Today soft keys opening the calendar and the contacts.
  static void SeedDeviceEntries(bool pocketPc);

  // "\"<folder><file>\" <arguments>".
  std::u16string ProgramCommand(const DefaultProgramKind& kind) const;
  // Yes when the launch entry holds the system command; ours := it names this
  // program (and, with the desktop side on, the desktop's MIME defaults of
  // the kind name Daymire too).
  bool IsDefaultProgram(unsigned bit, bool* ours) const;
  DefaultPrograms Ours() const;
  // On: the program's command into every kind of the bits; off: the system
  // command back into those whose entry is still ours. Then the desktop files
  // follow the launch entries.
  void SetDefaultProgram(bool on, unsigned bits);
  // Applies the kinds that differ between before and now (the global page);
  // the Today soft keys follow the calendar on a touch device. True when
  // anything changed (the shell was told).
  bool Apply(const DefaultPrograms& before, const DefaultPrograms& now, bool pocketPc);

  bool ReplaceTodayKeys(bool on);
  bool ReplaceTodayKey(bool on, std::u16string_view keyPath);
  // Writes the registry out and announces the change.
  void NotifyShell();

  // Makes the desktop entry and mimeapps.list agree with the launch entries.
  // False (with the reason) when a file could not be read or written; a file
  // that exists but cannot be read is never overwritten. When nothing is ours
  // any more and nobody else wrote mimeapps.list since our last change, the
  // file comes back byte for byte as it was before our first (or goes, when
  // there was none).
  bool SyncDesktop(std::string* error = nullptr);
  // The desktop entry's text.
  std::string DesktopEntryText() const;

 private:
  bool LaunchEntryIsOurs(const DefaultProgramKind& kind) const;
  bool DesktopDefaultIsOurs(const std::string& mime) const;
  // Removes the desktop entry when it is ours; true when none of ours is left.
  static bool RemoveDesktopEntry();
  // Drops the saved bytes of mimeapps.list (they can no longer come back as they were).
  static void ForgetOriginalList();

  std::u16string folder_;
  std::u16string file_;
  bool desktop_ = false;
  std::string exec_;
  std::vector<std::string> extraArguments_;
};
