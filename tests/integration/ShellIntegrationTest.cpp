// Daymire as the default calendar, contacts and tasks program: the device's
// launch entries and Today soft keys in the registry, and the desktop entry
// and MIME defaults of the desktop, before and after. Nothing of another
// program is overwritten or removed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "integration/ShellIntegration.h"
#include "platform/fs/DeviceFs.h"
#include "platform/registry/Registry.h"
#include "platform/xdg/Xdg.h"
#include "support/TempDir.h"

namespace reg = plat::registry;
namespace xdg = plat::xdg;

namespace {

// Install folder handed to CShellIntegration. Every launch command quotes this folder followed by
// Daymire.exe.
constexpr char16_t kFolder[] = u"\\Program Files\\Daymire\\";

class ShellIntegrationTest : public ::testing::Test {
 protected:
  // The device root moves before the registry is reloaded, so each test starts from what the new
  // root holds. The XDG variables send mimeapps.list and the applications folder into the
  // temporary folder.
  void SetUp() override {
    plat::fs::SetRoot((dir.path() / "device").string());
    std::filesystem::create_directories(dir.path() / "device");
    reg::Reload();
    ::setenv("XDG_DATA_HOME", (dir.str() + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir.str() + "/config").c_str(), 1);
    // Seeds the system's own entries that later turn-offs must bring back, such as ":MSPOUTLOOK
    // tasks" for :MSTASKS and \Windows\calendar.exe for Today key 112.
    CShellIntegration::SeedDeviceEntries(true);
    shell = std::make_unique<CShellIntegration>(kFolder);
    shell->SetDesktop(true, "/opt/day mire/daymire", {"--root", "/home/me/device"});
  }
  void TearDown() override {
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
  }
  // Reads value "1" of a launch key. "?" stands in for a missing value so a comparison fails
  // visibly.
  std::u16string Launch(const char16_t* key) {
    return reg::GetText(reg::Hive::LocalMachine, std::u16string(kLaunchKeyRoot) + u"\\" + key, u"1")
        .value_or(u"?");
  }
  std::string MimeApps() { return xdg::ReadFile(xdg::MimeAppsPath()).value_or("<none>"); }
  std::optional<std::string> Default(const char* mime) {
    return xdg::KeyFile(MimeApps()).Get("Default Applications", mime);
  }
  std::string EntryPath() { return xdg::ApplicationsFolder() + "/daymire.desktop"; }

  dmtest::TempDir dir;
  std::unique_ptr<CShellIntegration> shell;
};

}  // namespace

TEST_F(ShellIntegrationTest, TurningOnWritesLaunchEntriesDesktopEntryAndAssociations) {
  bool ours = true;
  // True while the system's command is registered, with ours false. After turning on, the return
  // flips to false and ours to true.
  EXPECT_TRUE(shell->IsDefaultProgram(kDefaultCalendar, &ours));  // the system's command
  EXPECT_FALSE(ours);
  shell->SetDefaultProgram(true, kDefaultCalendar | kDefaultContacts | kDefaultTasks);
  EXPECT_EQ(Launch(u":MSCALENDAR"), u"\"\\Program Files\\Daymire\\Daymire.exe\" goto today");
  EXPECT_EQ(Launch(u":MSCONTACTS"), u"\"\\Program Files\\Daymire\\Daymire.exe\" goto contacts");
  EXPECT_EQ(Launch(u":MSTASKS"), u"\"\\Program Files\\Daymire\\Daymire.exe\" goto tasks");
  EXPECT_FALSE(shell->IsDefaultProgram(kDefaultCalendar, &ours));
  EXPECT_TRUE(ours);
  EXPECT_EQ(shell->Ours(), (DefaultPrograms{true, true, true}));

  // Calendar and tasks both claim text/calendar; contacts claims text/vcard and text/x-vcard.
  EXPECT_EQ(Default("text/calendar"), "daymire.desktop;");
  EXPECT_EQ(Default("text/vcard"), "daymire.desktop;");
  EXPECT_EQ(Default("text/x-vcard"), "daymire.desktop;");
  EXPECT_EQ(xdg::KeyFile(MimeApps()).Get("Added Associations", "text/calendar"), "daymire.desktop;");
  const std::string entry = xdg::ReadFile(EntryPath()).value_or("");
  // %f is appended after the arguments so the desktop passes the file to open.
  EXPECT_NE(entry.find("\nExec=\"/opt/day mire/daymire\" --root /home/me/device %f\n"), std::string::npos)
      << entry;
  EXPECT_NE(entry.find("\nMimeType=text/calendar;text/vcard;text/x-vcard;\n"), std::string::npos);
}

TEST_F(ShellIntegrationTest, TurningOffRestoresWhatWeReplacedAndKeepsTheRest) {
  // A comment line, an unrelated html default and a blank line are included, so the restore must
  // keep more than the keys it touched.
  const std::string before =
      "# kept\n"
      "[Default Applications]\n"
      "text/calendar=othercal.desktop;\n"
      "text/html=firefox.desktop;\n"
      "\n"
      "[Added Associations]\n"
      "text/calendar=othercal.desktop;\n";
  ASSERT_TRUE(xdg::WriteFile(xdg::MimeAppsPath(), before));
  shell->SetDefaultProgram(true, kDefaultCalendar | kDefaultContacts | kDefaultTasks);
  EXPECT_EQ(Default("text/calendar"), "daymire.desktop;");
  // The earlier othercal.desktop stays listed after the added entry rather than being replaced.
  EXPECT_EQ(xdg::KeyFile(MimeApps()).Get("Added Associations", "text/calendar"),
            "daymire.desktop;othercal.desktop;");
  // Turning on again keeps the first backup (not our own value).
  shell->SetDefaultProgram(true, kDefaultCalendar);

  // Tasks off alone: the calendar still wants text/calendar.
  shell->SetDefaultProgram(false, kDefaultTasks);
  // Tasks get the system's command back, but text/calendar stays with Daymire because the calendar
  // kind still claims it.
  EXPECT_EQ(Launch(u":MSTASKS"), u":MSPOUTLOOK tasks");
  EXPECT_EQ(Default("text/calendar"), "daymire.desktop;");
  EXPECT_EQ(Launch(u":MSCALENDAR"), u"\"\\Program Files\\Daymire\\Daymire.exe\" goto today");

  shell->SetDefaultProgram(false, kDefaultCalendar | kDefaultContacts);
  // Restoring compares the whole file, including the comment and the html line, not just the keys.
  EXPECT_EQ(MimeApps(), before);  // byte for byte
  // The desktop entry goes away once no kind is on.
  EXPECT_FALSE(std::filesystem::exists(EntryPath()));
  EXPECT_EQ(shell->Ours(), (DefaultPrograms{}));
}

TEST_F(ShellIntegrationTest, TheAssociationsFileComesBackByteForByteInEveryLayout) {
  const std::optional<std::string> layouts[] = {
      std::nullopt,                                                     // no file
      "",                                                               // empty
      "[Default Applications]\ntext/calendar = othercal.desktop;\n",    // spaces around "="
      "[Default Applications]\ntext/html=firefox.desktop;",             // no final line end
      "[Default Applications]\r\ntext/vcard=book.desktop;\r\n",         // CR LF
      "# only a comment\n",                                            // no groups
      "[Added Associations]\n\n[Default Applications]\ntext/calendar=a.desktop;b.desktop;\n\n",
  };
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.value_or("<none>"));
    // Removing first keeps the previous layout's file from leaking into a case that expects no
    // file.
    std::filesystem::remove(xdg::MimeAppsPath());
    if (layout) ASSERT_TRUE(xdg::WriteFile(xdg::MimeAppsPath(), *layout));
    shell->SetDefaultProgram(true, kDefaultCalendar | kDefaultContacts);
    EXPECT_EQ(Default("text/calendar"), "daymire.desktop;");
    shell->SetDefaultProgram(true, kDefaultTasks);
    shell->SetDefaultProgram(false, kDefaultContacts);
    shell->SetDefaultProgram(false, kDefaultCalendar | kDefaultTasks);
    EXPECT_EQ(xdg::ReadFile(xdg::MimeAppsPath()), layout);
    EXPECT_EQ(shell->Ours(), (DefaultPrograms{}));
  }
  // A file kept elsewhere (a dotfiles repository) and linked: the link stays
  // and its target is the file written.
  std::filesystem::remove(xdg::MimeAppsPath());
  // The real file lives outside the config folder, and the config path is only a link to it.
  const std::string kept = dir.str() + "/dotfiles/mimeapps.list";
  ASSERT_TRUE(xdg::WriteFile(kept, "[Default Applications]\ntext/html=firefox.desktop;\n"));
  std::filesystem::create_symlink(kept, xdg::MimeAppsPath());
  shell->SetDefaultProgram(true, kDefaultCalendar);
  EXPECT_TRUE(std::filesystem::is_symlink(xdg::MimeAppsPath()));
  EXPECT_EQ(xdg::KeyFile(xdg::ReadFile(kept).value_or("")).Get("Default Applications", "text/calendar"),
            "daymire.desktop;");
  shell->SetDefaultProgram(false, kDefaultCalendar);
  EXPECT_TRUE(std::filesystem::is_symlink(xdg::MimeAppsPath()));
  EXPECT_EQ(xdg::ReadFile(kept), "[Default Applications]\ntext/html=firefox.desktop;\n");
}

TEST_F(ShellIntegrationTest, AnotherProgramsChoiceMadeMeanwhileSurvivesTurningOff) {
  shell->SetDefaultProgram(true, kDefaultCalendar | kDefaultContacts);
  // The user picks another address book in the file manager.
  xdg::KeyFile list(MimeApps());
  list.Set("Default Applications", "text/vcard", "otherbook.desktop;");
  ASSERT_TRUE(xdg::WriteFile(xdg::MimeAppsPath(), list.Text()));
  bool ours = true;
  // The answer reads the desktop's current choice, so the user's change to text/vcard makes
  // contacts no longer ours.
  shell->IsDefaultProgram(kDefaultContacts, &ours);
  EXPECT_FALSE(ours);  // the desktop no longer opens cards with us

  shell->SetDefaultProgram(false, kDefaultCalendar | kDefaultContacts);
  // The user's choice survives. text/calendar and text/x-vcard had no earlier value in this
  // fixture, so they are removed rather than restored.
  EXPECT_EQ(Default("text/vcard"), "otherbook.desktop;");
  EXPECT_EQ(Default("text/calendar"), std::nullopt);
  EXPECT_EQ(Default("text/x-vcard"), std::nullopt);
}

TEST_F(ShellIntegrationTest, ALaunchEntryOfAThirdProgramIsNeitherOursNorOverwritten) {
  const std::u16string key = std::u16string(kLaunchKeyRoot) + u"\\:MSCALENDAR";
  // A third program owns the calendar entry before anything is switched on.
  ASSERT_TRUE(reg::SetText(reg::Hive::LocalMachine, key, u"1", u"\\Program Files\\Other\\cal.exe"));
  bool ours = true;
  EXPECT_FALSE(shell->IsDefaultProgram(kDefaultCalendar, &ours));
  EXPECT_FALSE(ours);
  // Turning off a kind that was never ours leaves another program's command in place.
  shell->SetDefaultProgram(false, kDefaultCalendar);
  EXPECT_EQ(Launch(u":MSCALENDAR"), u"\\Program Files\\Other\\cal.exe");
}

// Key 112 is seeded with \Windows\calendar.exe and gets replaced. Its old value goes to
// Open.DMBackup with Open.DMReplaced set to 1. Key 113 runs a program that is not a PIM program
// and is left alone.
TEST_F(ShellIntegrationTest, TodaySoftKeysAreReplacedOnceAndRestored) {
  const std::u16string k112 = std::u16string(kTodayKeysRoot) + u"\\112";
  const std::u16string k113 = std::u16string(kTodayKeysRoot) + u"\\113";
  ASSERT_TRUE(
      reg::SetText(reg::Hive::CurrentUser, k113, u"Open", u"\\Windows\\notes.exe"));  // not a PIM program
  EXPECT_TRUE(shell->ReplaceTodayKeys(true));
  EXPECT_EQ(reg::GetText(reg::Hive::CurrentUser, k112, u"Open"),
            u"\"\\Program Files\\Daymire\\Daymire.exe\"");
  EXPECT_EQ(reg::GetText(reg::Hive::CurrentUser, k112, u"Open.DMBackup"), u"\\Windows\\calendar.exe");
  EXPECT_EQ(reg::GetNumber(reg::Hive::CurrentUser, k112, u"Open.DMReplaced"), 1u);
  EXPECT_EQ(reg::GetText(reg::Hive::CurrentUser, k113, u"Open"), u"\\Windows\\notes.exe");
  // False means nothing was replaced, and the backup is not overwritten with Daymire's own
  // command.
  EXPECT_FALSE(shell->ReplaceTodayKeys(true));  // already replaced: the first backup stays
  EXPECT_EQ(reg::GetText(reg::Hive::CurrentUser, k112, u"Open.DMBackup"), u"\\Windows\\calendar.exe");

  EXPECT_TRUE(shell->ReplaceTodayKeys(false));
  EXPECT_EQ(reg::GetText(reg::Hive::CurrentUser, k112, u"Open"), u"\\Windows\\calendar.exe");
  // Restoring removes both helper values, not only Open.
  EXPECT_EQ(reg::GetValue(reg::Hive::CurrentUser, k112, u"Open.DMBackup"), std::nullopt);
  EXPECT_EQ(reg::GetValue(reg::Hive::CurrentUser, k112, u"Open.DMReplaced"), std::nullopt);
}

TEST_F(ShellIntegrationTest, ApplyChangesOnlyTheKindsThatDiffer) {
  shell->SetDefaultProgram(true, kDefaultCalendar | kDefaultContacts | kDefaultTasks);
  // The first set is the current state and the second the wanted one. Only tasks differ here, so
  // only tasks go back to the system command. The result is true when something changed.
  EXPECT_TRUE(shell->Apply({true, true, true}, {true, true, false}, true));
  EXPECT_EQ(Launch(u":MSTASKS"), u":MSPOUTLOOK tasks");
  EXPECT_EQ(Launch(u":MSCONTACTS"), u"\"\\Program Files\\Daymire\\Daymire.exe\" goto contacts");
  // Equal sets change nothing and give false.
  EXPECT_FALSE(shell->Apply({true, true, false}, {true, true, false}, true));
}

TEST_F(ShellIntegrationTest, AnUnreadableAssociationsFileIsNeverOverwritten) {
  ASSERT_TRUE(xdg::WriteFile(xdg::MimeAppsPath(), "[Default Applications]\n"));
  std::filesystem::permissions(xdg::MimeAppsPath(), std::filesystem::perms::none);
  // Some users can read any file, for whom the unreadable case cannot be built, so the test skips.
  if (std::FILE* f = std::fopen(xdg::MimeAppsPath().c_str(), "rb")) {  // running as a user who reads anything
    std::fclose(f);
    GTEST_SKIP() << "files without permissions are readable here";
  }
  std::string error;
  shell->SetDefaultProgram(true, kDefaultCalendar);
  // Sync refuses to write a file it could not read and says so in the error text.
  EXPECT_FALSE(shell->SyncDesktop(&error));
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
  // Permissions are given back before reading, so the check sees the untouched file.
  std::filesystem::permissions(xdg::MimeAppsPath(), std::filesystem::perms::owner_all);
  EXPECT_EQ(MimeApps(), "[Default Applications]\n");
}

TEST_F(ShellIntegrationTest, TheDesktopsOwnQueryNamesUsWhileOn) {
  // Asks the desktop's own xdg-mime tool rather than parsing the file, so it needs that tool
  // installed.
  if (std::system("command -v xdg-mime >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdg-mime is not installed";
  auto query = [] {
    std::string out;
    if (std::FILE* p = ::popen("xdg-mime query default text/calendar 2>/dev/null", "r")) {
      char buf[256];
      while (std::fgets(buf, sizeof buf, p)) out += buf;
      ::pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
  };
  // A real entry for the other program lets xdg-mime resolve it before and after.
  ASSERT_TRUE(xdg::WriteFile(xdg::ApplicationsFolder() + "/othercal.desktop",
                             "[Desktop Entry]\nType=Application\nName=Other\nExec=othercal %f\n"
                             "MimeType=text/calendar;\n"));
  ASSERT_TRUE(
      xdg::WriteFile(xdg::MimeAppsPath(), "[Default Applications]\ntext/calendar=othercal.desktop;\n"));
  ASSERT_EQ(query(), "othercal.desktop");
  shell->SetDefaultProgram(true, kDefaultCalendar);
  EXPECT_EQ(query(), "daymire.desktop");
  shell->SetDefaultProgram(false, kDefaultCalendar);
  EXPECT_EQ(query(), "othercal.desktop");
}
