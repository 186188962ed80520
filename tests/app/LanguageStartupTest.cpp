/*
 * Checks how start-up picks and loads a language module and reports failures.
 * LoadLanguageResources takes the language from the device setting or, when that is 0, from the
 * desktop locale, and shows an error through the message presenter when nothing loads.
 * InstallProgramFiles writes the modules only when the marker file says they are out of date. Each
 * test starts from a fresh install in a temporary root. TearDown frees the module, removes the
 * presenter and clears the device language, so no test leaks them into the next.
 */
#include "app/LanguageStartup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/Install.h"
#include "base/Language.h"
#include "base/Message.h"
#include "platform/device/Device.h"
#include "platform/fs/DeviceFs.h"
#include "platform/resources/StringTable.h"
#include "platform/text/Utf.h"
#include "support/TempDir.h"

namespace {

const CeString kFolder(u"\\Program Files\\Daymire\\");
const CeString kProgramFile(u"\\Program Files\\Daymire\\Daymire.exe");

class LanguageStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::fs::SetRoot(dir_.str());
    ASSERT_EQ(InstallProgramFiles(kProgramFile), InstallResult::Installed);
  }
  void TearDown() override {
    FreeLanguageModule();
    SetMessagePresenter(nullptr);
    plat::device::SetLanguage(0);
  }
  // Host path of a file in the installed program folder, for checks that bypass the device file
  // layer.
  std::filesystem::path Linux(const char* name) const { return dir_.path() / "Program Files" / "Daymire" / name; }

  dmtest::TempDir dir_;
};

TEST_F(LanguageStartupTest, MissingOrBrokenModulesFailWithTheMessage) {
  std::string reason;
  // A damaged module does not load either; the marker keeps it from being
  // reinstalled, so the start-up reports it.
  dir_.Write("Program Files/Daymire/Daymire.exe.0409.mui", "391\tEnglish\n391\tagain\n");
  // The marker is unchanged, so install reports UpToDate and leaves the damaged file in place.
  EXPECT_EQ(InstallProgramFiles(kProgramFile), InstallResult::UpToDate);
  EXPECT_FALSE(LoadLanguageModule(kFolder, 0x0409, &reason));
  EXPECT_NE(reason.find("appears twice"), std::string::npos) << reason;

  // The presenter lambda captures nothing, so it records what it was shown in statics.
  static std::u16string shownText, shownCaption;
  static unsigned shownStyle;
  SetMessagePresenter([](MessageOwner, const std::u16string& text, const std::u16string& caption, unsigned style) {
    shownText = text;
    shownCaption = caption;
    shownStyle = style;
    return plat::ui::answer::Ok;
  });
  plat::device::SetLanguage(0x0411);  // no Japanese module, and English is broken
  // The fixed language has no module and the fallback 0x0409 is broken. Loading fails, and the
  // message is the fixed English text, since no module could supply it.
  EXPECT_FALSE(LoadLanguageResources(kFolder));
  EXPECT_FALSE(LanguageModuleLoaded());
  EXPECT_EQ(shownText, u"Unable to load language resources.  Please re-install.");
  EXPECT_EQ(shownCaption, u"Daymire");
  EXPECT_EQ(shownStyle, plat::ui::mbstyle::IconError);
}

// The texts follow the desktop's locale (LC_ALL, LC_MESSAGES, LANG) unless
// the device's languages are fixed; a regional form without a module of its
// own takes its language's main module.
TEST_F(LanguageStartupTest, TheLanguageFollowsTheDesktopUnlessTheDeviceFixesIt) {
  // LC_ALL is process-wide, so its value is saved here and restored after the loop for later
  // tests.
  const char* saved = std::getenv("LC_ALL");
  const std::string savedAll = saved ? saved : "";
  struct Case {
    const char* lcAll;
    std::uint16_t fixed;
    std::uint16_t loaded;
  };
  // de_AT has no module of its own and takes 0x0407. C and fr_FR fall back to 0x0409, and a
  // nonzero device language wins over the locale.
  for (const Case& c : {Case{"de_DE.UTF-8", 0, 0x0407}, Case{"de_AT.UTF-8", 0, 0x0407}, Case{"C", 0, 0x0409},
                        Case{"fr_FR.UTF-8", 0, 0x0409}, Case{"de_DE.UTF-8", 0x0409, 0x0409},
                        Case{"en_US.UTF-8", 0x0407, 0x0407}}) {
    ::setenv("LC_ALL", c.lcAll, 1);
    plat::device::SetLanguage(c.fixed);
    ASSERT_TRUE(LoadLanguageResources(kFolder)) << c.lcAll;
    EXPECT_EQ(LanguageModuleId(), c.loaded) << c.lcAll << " fixed " << c.fixed;
    // Freed before the next case so each one loads from scratch.
    FreeLanguageModule();
  }
  if (saved)
    ::setenv("LC_ALL", savedAll.c_str(), 1);
  else
    ::unsetenv("LC_ALL");
}

TEST_F(LanguageStartupTest, AnUnreadableRootNamesThePermission) {
  // The superuser reads every folder: the check then runs as another user in a child.
  const bool asOther = geteuid() == 0;
  if (!asOther) ::chmod(dir_.str().c_str(), 0);
  const pid_t child = asOther ? fork() : 0;
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit status 2 marks a failure to drop privileges, which the parent's status check also
    // rejects.
    if (asOther && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    static std::u16string shown;
    SetMessagePresenter([](MessageOwner, const std::u16string& text, const std::u16string&, unsigned) {
      shown = text;
      return plat::ui::answer::Ok;
    });
    const bool loaded = LoadLanguageResources(kFolder);
    // The message must quote the host path of the root with the system's error text, and must not
    // fall back to the reinstall advice.
    const std::u16string want = u"'" + plat::FromUtf8(dir_.str()) + u"': Permission denied";
    const bool named = shown.find(want) != std::u16string::npos &&
                       shown.find(u"Please re-install") == std::u16string::npos;
    // A forked child reports through its exit status, since its gtest results never reach the
    // parent. _exit skips the cleanup the child inherited from the parent.
    if (asOther) _exit(!loaded && named ? 0 : 1);
    ::chmod(dir_.str().c_str(), 0755);
    // These run after the mode is restored, so a failing check still leaves the folder readable.
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(named) << plat::ToUtf8(shown);
    return;
  }
  int status = 0;
  // Only a normal exit with status 0 passes.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the message did not name the unreadable root";
}

TEST_F(LanguageStartupTest, InstallRewritesModulesOnlyForANewMarker) {
  EXPECT_EQ(dir_.Read("Program Files/Daymire/Daymire.exe"), InstallMarkerText());
  EXPECT_NE(InstallMarkerText().find("Daymire 1.00.3688"), std::string::npos);
  std::filesystem::remove(Linux("Daymire.exe.0407.mui"));
  // With the marker unchanged, install does not restore a deleted module; an older marker makes it
  // rewrite the modules.
  EXPECT_EQ(InstallProgramFiles(kProgramFile), InstallResult::UpToDate);
  EXPECT_FALSE(std::filesystem::exists(Linux("Daymire.exe.0407.mui")));
  dir_.Write("Program Files/Daymire/Daymire.exe", "Daymire 0.99.1\r\n");
  EXPECT_EQ(InstallProgramFiles(kProgramFile), InstallResult::Installed);
  EXPECT_TRUE(std::filesystem::exists(Linux("Daymire.exe.0407.mui")));
  // The program's own icon set lands in the Icons folder itself, byte for byte.
  const auto icons = plat::resources::ShippedIcons();
  ASSERT_FALSE(icons.empty());
  for (const auto& icon : icons) {
    EXPECT_EQ(dir_.Read("Program Files/Daymire/Icons/" + icon.name), icon.bytes) << icon.name;
  }
}

}  // namespace
