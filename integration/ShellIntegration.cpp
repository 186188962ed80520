/*
 * Switches the device's calendar, contacts and tasks launch entries and the Today soft keys
 * between the system and this program, and mirrors the choice into mimeapps.list and a desktop
 * entry. Each change is recorded under kDesktopBackupKey in HKCU so it can be undone. Per MIME
 * type it keeps the replaced default, whether one existed and whether we added ourselves to Added
 * Associations. For the file as a whole it keeps its first bytes and the bytes we last wrote.
 * SetDefaultProgram writes the launch entries first, and SyncDesktop then reads them back through
 * LaunchEntryIsOurs, so the desktop files follow the registry.
 */
#include "integration/ShellIntegration.h"

#include <algorithm>

#include "base/Log.h"
#include "platform/registry/Registry.h"
#include "platform/text/Utf.h"
#include "platform/xdg/Xdg.h"

namespace reg = plat::registry;
namespace xdg = plat::xdg;

namespace {

constexpr char kDefaultGroup[] = "Default Applications";
constexpr char kAddedGroup[] = "Added Associations";
constexpr char16_t kOpen[] = u"Open";
constexpr char16_t kOpenBackup[] = u"Open.DMBackup";
constexpr char16_t kOpenReplaced[] = u"Open.DMReplaced";
// The Today soft key numbers whose Open command ReplaceTodayKeys takes over.
constexpr int kTodayKeys[] = {112, 113};
// The desktop backup's values for the associations file as a whole (no MIME
// type has these names): its bytes before our first change, whether it
// existed then, and the bytes we last wrote.
constexpr char16_t kListOriginal[] = u"mimeapps.list";
constexpr char16_t kListHad[] = u"mimeapps.list.Had";
constexpr char16_t kListOurs[] = u"mimeapps.list.Ours";

std::u16string LaunchKey(const DefaultProgramKind& kind) {
  return std::u16string(kLaunchKeyRoot) + u"\\" + kind.launchKey;
}

std::u16string Lower(std::u16string_view text) { return plat::FoldCase(text); }

// Only text is folded, so part must already be lower case, as "daymire" is at each call.
bool Contains(std::u16string_view text, std::u16string_view part) {
  return Lower(text).find(part) != std::u16string::npos;
}

// The kind a Today soft key's command opens: 2 calendar, 1 contacts, 4 tasks, 0 none.
unsigned ClassifySoftKey(const std::optional<std::u16string>& command) {
  // A calendar.exe or calendar.lnk command counts as calendar on its own. Other kinds also need
  // "poutlook" in the command, and contacts is checked before tasks and calendar, so ":MSPOUTLOOK
  // contacts" gives kDefaultContacts.
  if (!command) return 0;
  const std::u16string c = Lower(*command);
  if (c.find(u"calendar.exe") != std::u16string::npos || c.find(u"calendar.lnk") != std::u16string::npos)
    return kDefaultCalendar;
  if (c.find(u"poutlook") == std::u16string::npos) return 0;
  if (c.find(u"contacts") != std::u16string::npos) return kDefaultContacts;
  if (c.find(u"tasks") != std::u16string::npos) return kDefaultTasks;
  if (c.find(u"calendar") != std::u16string::npos) return kDefaultCalendar;
  return 0;
}

// Fails, writing nothing, when the source value is missing.
bool CopyText(std::u16string_view key, std::u16string_view from, std::u16string_view to) {
  const auto text = reg::GetText(reg::Hive::CurrentUser, key, from);
  return text && reg::SetText(reg::Hive::CurrentUser, key, to, *text);
}

// Value names under kDesktopBackupKey per MIME type: the type itself holds the replaced default,
// ".Had" whether there was one, and ".Added" that we put our entry into Added Associations.
std::u16string Backup16(const std::string& mime) { return plat::FromUtf8(mime); }
std::u16string Added16(const std::string& mime) { return plat::FromUtf8(mime + ".Added"); }
std::u16string Had16(const std::string& mime) { return plat::FromUtf8(mime + ".Had"); }

}  // namespace

const std::vector<DefaultProgramKind>& DefaultProgramKinds() {
  static const std::vector<DefaultProgramKind> kinds = {
      {kDefaultCalendar, u":MSCALENDAR", u":MSPOUTLOOK calendar", u"goto today", {"text/calendar"}},
      {kDefaultContacts,
       u":MSCONTACTS",
       u":MSPOUTLOOK contacts",
       u"goto contacts",
       {"text/vcard", "text/x-vcard"}},
      {kDefaultTasks, u":MSTASKS", u":MSPOUTLOOK tasks", u"goto tasks", {"text/calendar"}},
  };
  return kinds;
}

// Only missing keys are created, and a value is written only when creation succeeded, so existing
// entries keep whatever they hold.
void CShellIntegration::SeedDeviceEntries(bool pocketPc) {
  reg::Batch batch;
  for (const DefaultProgramKind& kind : DefaultProgramKinds()) {
    const std::u16string key = LaunchKey(kind);
    if (reg::KeyExists(reg::Hive::LocalMachine, key)) continue;
    if (reg::CreateKey(reg::Hive::LocalMachine, key))
      reg::SetText(reg::Hive::LocalMachine, key, u"1", kind.systemCommand);
  }
  if (!pocketPc) return;
  // Soft key 112 opens the calendar program and 113 the contacts; ClassifySoftKey recognises both,
  // so ReplaceTodayKey can take them over later.
  const std::pair<int, const char16_t*> keys[] = {{112, u"\\Windows\\calendar.exe"},
                                                  {113, u":MSPOUTLOOK contacts"}};
  for (const auto& [number, command] : keys) {
    const std::u16string key =
        std::u16string(kTodayKeysRoot) + u"\\" + plat::FromUtf8(std::to_string(number));
    if (reg::KeyExists(reg::Hive::CurrentUser, key)) continue;
    if (reg::CreateKey(reg::Hive::CurrentUser, key))
      reg::SetText(reg::Hive::CurrentUser, key, kOpen, command);
  }
}

CShellIntegration::CShellIntegration(std::u16string programFolder, std::u16string programFile)
    : folder_(std::move(programFolder)), file_(std::move(programFile)) {
  // Adds the separator that ProgramCommand relies on, since it joins folder and file directly; an
  // empty folder stays empty.
  if (!folder_.empty() && folder_.back() != u'\\') folder_ += u'\\';
}

void CShellIntegration::SetDesktop(bool enabled, std::string exec, std::vector<std::string> extraArguments) {
  desktop_ = enabled;
  exec_ = std::move(exec);
  extraArguments_ = std::move(extraArguments);
}

std::u16string CShellIntegration::ProgramCommand(const DefaultProgramKind& kind) const {
  return u"\"" + folder_ + file_ + u"\" " + kind.arguments;
}

bool CShellIntegration::LaunchEntryIsOurs(const DefaultProgramKind& kind) const {
  const auto text = reg::GetText(reg::Hive::LocalMachine, LaunchKey(kind), u"1");
  // Ours means a non-empty entry that is not the system command (compared without case) and
  // mentions daymire in any case.
  return text && !text->empty() && !plat::EqualNoCase(*text, kind.systemCommand) &&
         Contains(*text, u"daymire");
}

bool CShellIntegration::DesktopDefaultIsOurs(const std::string& mime) const {
  const auto text = xdg::ReadFile(xdg::MimeAppsPath());
  if (!text) return false;
  const auto value = xdg::KeyFile(*text).Get(kDefaultGroup, mime);
  const auto list = value ? xdg::SplitList(*value) : std::vector<std::string>{};
  // Only the first, preferred default counts; appearing later in the list is not ours.
  return !list.empty() && list.front() == kDesktopFileName;
}

bool CShellIntegration::IsDefaultProgram(unsigned bit, bool* ours) const {
  if (ours) *ours = false;
  const auto& kinds = DefaultProgramKinds();
  const auto kind = std::find_if(kinds.begin(), kinds.end(), [bit](const auto& k) { return k.bit == bit; });
  if (kind == kinds.end()) return false;
  const auto text = reg::GetText(reg::Hive::LocalMachine, LaunchKey(*kind), u"1");
  if (!text || text->empty()) return false;
  if (plat::EqualNoCase(*text, kind->systemCommand)) return true;
  // With the desktop side on, every MIME type of the kind must also have our desktop entry first;
  // e.g. contacts needs both text/vcard and text/x-vcard.
  if (ours && Contains(*text, u"daymire")) {
    *ours = true;
    if (desktop_)
      for (const std::string& mime : kind->mimeTypes) *ours = *ours && DesktopDefaultIsOurs(mime);
  }
  return false;
}

DefaultPrograms CShellIntegration::Ours() const {
  DefaultPrograms d;
  IsDefaultProgram(kDefaultCalendar, &d.calendar);
  IsDefaultProgram(kDefaultContacts, &d.contacts);
  IsDefaultProgram(kDefaultTasks, &d.tasks);
  return d;
}

void CShellIntegration::SetDefaultProgram(bool on, unsigned bits) {
  for (const DefaultProgramKind& kind : DefaultProgramKinds()) {
    if (!(kind.bit & bits)) continue;
    const std::u16string key = LaunchKey(kind);
    if (!reg::KeyExists(reg::Hive::LocalMachine, key)) continue;  // no launch entry: left alone
    if (on) {
      // Turning on writes the program command into each existing entry; turning off restores the
      // system command only where LaunchEntryIsOurs holds.
      reg::SetText(reg::Hive::LocalMachine, key, u"1", ProgramCommand(kind));
    } else if (LaunchEntryIsOurs(kind)) {
      reg::SetText(reg::Hive::LocalMachine, key, u"1", kind.systemCommand);
    }
  }
  reg::Flush();
  // Runs after the flush, so SyncDesktop sees the launch entries just written; a failure is only
  // logged.
  if (desktop_) {
    std::string error;
    if (!SyncDesktop(&error)) LogFormat(u"Default programs: %s", plat::FromUtf8(error).c_str());
  }
}

bool CShellIntegration::Apply(const DefaultPrograms& before, const DefaultPrograms& now, bool pocketPc) {
  bool changed = false;
  // Only kinds whose state differs are touched, and the shell is told once for all of them.
  if (now.calendar != before.calendar) {
    SetDefaultProgram(now.calendar, kDefaultCalendar);
    if (pocketPc) ReplaceTodayKeys(now.calendar);
    changed = true;
  }
  if (now.contacts != before.contacts) {
    SetDefaultProgram(now.contacts, kDefaultContacts);
    changed = true;
  }
  if (now.tasks != before.tasks) {
    SetDefaultProgram(now.tasks, kDefaultTasks);
    changed = true;
  }
  if (changed) NotifyShell();
  return changed;
}

bool CShellIntegration::ReplaceTodayKeys(bool on) {
  bool changed = false;
  // The call comes before ||, so every key is processed even after one has changed.
  for (int number : kTodayKeys)
    changed = ReplaceTodayKey(
                  on, std::u16string(kTodayKeysRoot) + u"\\" + plat::FromUtf8(std::to_string(number))) ||
              changed;
  return changed;
}

bool CShellIntegration::ReplaceTodayKey(bool on, std::u16string_view key) {
  const auto hive = reg::Hive::CurrentUser;
  if (!reg::KeyExists(hive, key)) return false;
  // Open.DMReplaced set to 1 marks a key we took over, so a second turn-on does not overwrite the
  // first backup.
  const bool replaced = reg::GetNumber(hive, key, kOpenReplaced).value_or(0) == 1;
  bool changed = false;
  if (on) {
    // Only a key that opens a PIM kind is taken over, and only after its Open value was copied to
    // Open.DMBackup; without the backup nothing changes.
    if (!replaced && ClassifySoftKey(reg::GetText(hive, key, kOpen)) != 0 &&
        CopyText(key, kOpen, kOpenBackup)) {
      reg::SetText(hive, key, kOpen, u"\"" + folder_ + file_ + u"\"");
      reg::SetNumber(hive, key, kOpenReplaced, 1);
      changed = true;
    }
  } else {
    // Turning off restores Open from the backup when there is one, then clears the marker in any
    // case.
    if (CopyText(key, kOpenBackup, kOpen)) {
      reg::DeleteValue(hive, key, kOpenBackup);
      changed = true;
    }
    reg::DeleteValue(hive, key, kOpenReplaced);
  }
  reg::Flush();
  return changed;
}

void CShellIntegration::NotifyShell() {
  reg::Flush();
  LogText(u"Default programs: the shell was told of the change.");
}

std::string CShellIntegration::DesktopEntryText() const {
  // Exec is the quoted program (daymire when none was set), then each extra argument quoted, then
  // %f for the opened file.
  std::string exec = xdg::QuoteExecArgument(exec_.empty() ? "daymire" : exec_);
  for (const std::string& a : extraArguments_) exec += " " + xdg::QuoteExecArgument(a);
  exec += " %f";
  // The Comment line doubles as the marker RemoveDesktopEntry looks for, so an entry written with
  // a different text would no longer be recognised as ours.
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Daymire\n"
         "GenericName=Calendar, tasks and contacts\n"
         "Comment=Opens calendars (.ics) and address cards (.vcf) in Daymire\n"
         "Exec=" +
         xdg::EscapeValue(exec) +
         "\n"
         "Icon=x-office-calendar\n"
         "Terminal=false\n"
         "MimeType=text/calendar;text/vcard;text/x-vcard;\n"
         "Categories=Office;Calendar;ContactManagement;\n";
}

bool CShellIntegration::SyncDesktop(std::string* error) {
  // The MIME types some kind of ours wants, and those any kind could.
  std::vector<std::string> wanted, all;
  // text/calendar is shared by calendar and tasks, so it stays wanted while either kind is ours;
  // all is deduplicated the same way.
  for (const DefaultProgramKind& kind : DefaultProgramKinds()) {
    const bool ours = LaunchEntryIsOurs(kind);
    for (const std::string& mime : kind.mimeTypes) {
      if (std::find(all.begin(), all.end(), mime) == all.end()) all.push_back(mime);
      if (ours && std::find(wanted.begin(), wanted.end(), mime) == wanted.end()) wanted.push_back(mime);
    }
  }
  const std::string listPath = xdg::MimeAppsPath();
  std::string readError;
  const auto before = xdg::ReadFile(listPath, &readError);
  // Any read error stops here before anything is written; otherwise a file with no value is
  // treated as empty text.
  if (!readError.empty()) {
    if (error) *error = readError + " (left as it is)";
    return false;
  }
  xdg::KeyFile list(before.value_or(""));
  const auto hive = reg::Hive::CurrentUser;
  reg::CreateKey(hive, kDesktopBackupKey);
  for (const std::string& mime : all) {
    const bool want = std::find(wanted.begin(), wanted.end(), mime) != wanted.end();
    const auto current = list.Get(kDefaultGroup, mime);
    std::vector<std::string> defaults = current ? xdg::SplitList(*current) : std::vector<std::string>{};
    const bool isOurs = !defaults.empty() && defaults.front() == kDesktopFileName;
    auto added = list.Get(kAddedGroup, mime);
    std::vector<std::string> addedList = added ? xdg::SplitList(*added) : std::vector<std::string>{};
    const bool inAdded = std::find(addedList.begin(), addedList.end(), kDesktopFileName) != addedList.end();
    if (want) {
      if (!isOurs) {
        // Keep what we replace (once: a second turn-on keeps the first backup).
        if (!reg::GetNumber(hive, kDesktopBackupKey, Had16(mime))) {
          reg::SetText(hive, kDesktopBackupKey, Backup16(mime), plat::FromUtf8(current.value_or("")));
          reg::SetNumber(hive, kDesktopBackupKey, Had16(mime), current ? 1 : 0);
        }
        // Our entry becomes the only default for the type; the previous list survives only in the
        // backup.
        list.Set(kDefaultGroup, mime, xdg::JoinList({kDesktopFileName}));
      }
      // Our entry goes to the front of Added Associations, and .Added records that we put it
      // there, so only we take it out again.
      if (!inAdded) {
        addedList.insert(addedList.begin(), kDesktopFileName);
        list.Set(kAddedGroup, mime, xdg::JoinList(addedList));
        reg::SetNumber(hive, kDesktopBackupKey, Added16(mime), 1);
      }
      continue;
    }
    // Not wanted: give back only what is still ours.
    const auto had = reg::GetNumber(hive, kDesktopBackupKey, Had16(mime));
    if (isOurs) {
      const auto backup16 = reg::GetText(hive, kDesktopBackupKey, Backup16(mime));
      const std::string backup = backup16 ? plat::ToUtf8(*backup16) : std::string();
      // The backup is restored only when a real default existed. Otherwise our entry is just
      // dropped from the front, so a list of ours followed by another keeps only the other, and a
      // list holding only ours removes the key.
      if (had && *had == 1 && !xdg::SplitList(backup).empty()) {
        list.Set(kDefaultGroup, mime, backup);
      } else {
        defaults.erase(defaults.begin());
        if (defaults.empty())
          list.Remove(kDefaultGroup, mime);
        else
          list.Set(kDefaultGroup, mime, xdg::JoinList(defaults));
      }
    }
    // The per-type backups are cleared whether or not the default was still ours, so a default
    // another program set stays and the backup is not reused.
    reg::DeleteValue(hive, kDesktopBackupKey, Backup16(mime));
    reg::DeleteValue(hive, kDesktopBackupKey, Had16(mime));
    // Our entry leaves Added Associations only if .Added shows we inserted it.
    if (inAdded && reg::GetNumber(hive, kDesktopBackupKey, Added16(mime)).value_or(0) == 1) {
      std::erase(addedList, std::string(kDesktopFileName));
      if (addedList.empty())
        list.Remove(kAddedGroup, mime);
      else
        list.Set(kAddedGroup, mime, xdg::JoinList(addedList));
    }
    reg::DeleteValue(hive, kDesktopBackupKey, Added16(mime));
  }
  // The file as it was before our first change comes back byte for byte when
  // nothing is wanted any more and nobody else wrote the file meanwhile.
  const auto lastOurs = reg::GetBinary(hive, kDesktopBackupKey, kListOurs);
  const auto original = reg::GetBinary(hive, kDesktopBackupKey, kListOriginal);
  const auto hadList = reg::GetNumber(hive, kDesktopBackupKey, kListHad);
  // untouched: the file still holds exactly the bytes we last wrote.
  const bool untouched = lastOurs && before && *lastOurs == *before;
  const std::string after = list.Text();
  // This whole-file restore replaces the per-type edits made above. The saved bytes are written
  // back when the file existed before, or the file is removed, and the desktop entry goes too.
  if (wanted.empty() && untouched && original && hadList) {
    ForgetOriginalList();
    reg::Flush();
    if (*hadList == 1) return xdg::WriteFile(listPath, *original, error) && RemoveDesktopEntry();
    return xdg::RemoveFile(listPath) && RemoveDesktopEntry();
  }
  if (!untouched) ForgetOriginalList();  // the file is no longer as we left it
  // Writes only when the text changed, and never creates the file just to hold nothing of ours.
  if (after != before.value_or("") && !(before == std::nullopt && wanted.empty())) {
    // The first write while something is wanted saves the bytes from before it and whether the
    // file existed, once; kListHad keeps a later state from being saved over them.
    if (!wanted.empty() && !reg::GetNumber(hive, kDesktopBackupKey, kListHad) &&
        reg::SetBinary(hive, kDesktopBackupKey, kListOriginal, before.value_or("")))
      reg::SetNumber(hive, kDesktopBackupKey, kListHad, before ? 1 : 0);
    if (!xdg::WriteFile(listPath, after, error)) return false;
    // With nothing wanted, the saved bytes are dropped after this write, since the file no longer
    // matches them. Otherwise kListOurs records what we wrote, so the next sync can tell whether
    // someone else changed the file.
    if (wanted.empty()) {
      ForgetOriginalList();
    } else {
      reg::SetBinary(hive, kDesktopBackupKey, kListOurs, after);
    }
  }
  reg::Flush();
  const std::string entryPath = xdg::ApplicationsFolder() + "/" + kDesktopFileName;
  if (!wanted.empty()) {
    const std::string entry = DesktopEntryText();
    // The entry is rewritten only when it is missing or different.
    if (xdg::ReadFile(entryPath) != entry && !xdg::WriteFile(entryPath, entry, error)) return false;
  } else {
    RemoveDesktopEntry();
  }
  return true;
}

bool CShellIntegration::RemoveDesktopEntry() {
  const std::string entryPath = xdg::ApplicationsFolder() + "/" + kDesktopFileName;
  const auto existing = xdg::ReadFile(entryPath);
  // Ours only: an entry of that name another package installed stays.
  if (existing &&
      existing->find("Opens calendars (.ics) and address cards (.vcf) in Daymire") != std::string::npos)
    return xdg::RemoveFile(entryPath);
  // No entry, or someone else's, counts as none of ours left.
  return true;
}

void CShellIntegration::ForgetOriginalList() {
  // Deletes the saved original, its existence flag and our last bytes together, so the whole-file
  // restore can no longer happen.
  for (const char16_t* name : {kListOriginal, kListHad, kListOurs})
    reg::DeleteValue(reg::Hive::CurrentUser, kDesktopBackupKey, name);
}
