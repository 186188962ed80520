/*
 * Tests the reminder service's launch helpers. They quote program paths for a desktop entry's Exec
 * line, write and remove the autostart entry under the XDG config folder, and match the installed
 * template. They also start the service only when its instance lock is free. ScopedEnv swaps an
 * environment variable for one test and restores it afterwards, so tests that set XDG_CONFIG_HOME
 * or HOME leave the process environment as it was.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/reminders/ServiceLaunch.h"
#include "platform/instance/Instance.h"
#include "support/TempDir.h"

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied into saved_ before any setenv, since the pointer getenv returns may
    // not stay valid once the variable changes; had_ keeps an unset variable apart from one set to
    // the empty string.
    if (const char* old = std::getenv(name)) saved_ = old;
    had_ = std::getenv(name) != nullptr;
    // A null value removes the variable for the object's life instead of setting it.
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, saved_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Holds the caller's pointer, not a copy, so the name must outlive the object; the string
  // literals used here do.
  const char* name_;
  std::string saved_;
  bool had_ = false;
};

TEST(ServiceLaunchTest, ExecArgumentsAreQuotedAsDesktopEntriesWantThem) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"/usr/bin/daymire-reminders", "/usr/bin/daymire-reminders"},
      {"/home/a b/dev", "\"/home/a b/dev\""},
      {"/x/$HOME\"q`\\", "\"/x/\\$HOME\\\"q\\`\\\\\""},
      {"/x/100%", "\"/x/100%%\""},
      {"", "\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteExecArgument(c.in), c.out) << c.in;
}

TEST(ServiceLaunchTest, TheAutostartEntryIsWrittenWholeUnderTheConfigHomeAndRemoved) {
  dmtest::TempDir dir;
  const std::string config = dir.str() + "/config";
  ScopedEnv env("XDG_CONFIG_HOME", config.c_str());
  // With XDG_CONFIG_HOME set to an absolute path, the entry goes in its autostart subfolder.
  EXPECT_EQ(AutostartEntryPath(), config + "/autostart/daymire-reminders.desktop");
  std::string why;
  ASSERT_TRUE(InstallAutostartEntry("/opt/day mire/daymire-reminders", "/data/my root", &why)) << why;
  const std::string text = dir.Read("config/autostart/daymire-reminders.desktop");
  EXPECT_EQ(text.rfind("[Desktop Entry]\nType=Application\n", 0), 0u);
  // Both the program path and the root contain spaces, so each is quoted, and the root follows
  // --root.
  EXPECT_NE(text.find("\nExec=\"/opt/day mire/daymire-reminders\" --root \"/data/my root\"\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nX-GNOME-Autostart-enabled=true\n"), std::string::npos);
  // Written again whole, without the root.
  ASSERT_TRUE(InstallAutostartEntry("/usr/bin/daymire-reminders", "", &why)) << why;
  // Installing again rewrites the whole file: with an empty root the Exec line has no --root, and
  // a path without special characters stays unquoted.
  EXPECT_NE(
      dir.Read("config/autostart/daymire-reminders.desktop").find("\nExec=/usr/bin/daymire-reminders\n"),
      std::string::npos);
  ASSERT_TRUE(RemoveAutostartEntry(&why)) << why;
  EXPECT_FALSE(std::filesystem::exists(config + "/autostart/daymire-reminders.desktop"));
  EXPECT_TRUE(RemoveAutostartEntry(&why));  // nothing to remove is no failure
}

TEST(ServiceLaunchTest, ARelativeConfigHomeIsIgnoredForTheHomeFolder) {
  ScopedEnv config("XDG_CONFIG_HOME", "relative/path");
  ScopedEnv home("HOME", "/home/someone");
  // A relative XDG_CONFIG_HOME is passed over for HOME plus .config.
  EXPECT_EQ(AutostartEntryPath(), "/home/someone/.config/autostart/daymire-reminders.desktop");
}

TEST(ServiceLaunchTest, TheInstalledTemplateIsTheEntryTheServiceWritesForTheDefaultRoot) {
  std::ifstream in(std::string(DM_RESOURCE_DIR) + "/desktop/daymire-reminders.desktop", std::ios::binary);
  ASSERT_TRUE(in);
  std::ostringstream text;
  text << in.rdbuf();
  // The template shipped with the resources must equal, byte for byte, the text generated for the
  // bare program name and an empty root.
  EXPECT_EQ(text.str(), AutostartEntryText("daymire-reminders", ""));
}

TEST(ServiceLaunchTest, AServiceThatRunsIsNotStartedTwiceAndAMissingOneIsReported) {
  dmtest::TempDir dir;
  // Holding the service's instance lock on dir makes StartReminderService answer "running" without
  // trying to launch the nonexistent path.
  plat::instance::Instance running(dir.str(), kReminderServiceName);
  ASSERT_TRUE(running.TryAcquire()) << running.error();
  EXPECT_EQ(StartReminderService("/nonexistent", dir.str()), "running");
  // The program's own lock is another one.
  EXPECT_FALSE(plat::instance::IsLocked(dir.str()));
  dmtest::TempDir other;
  // A fresh folder holds no lock, so a launch of /nonexistent is tried and comes back as a string
  // starting "failed: ".
  const std::string result = StartReminderService("/nonexistent", other.str());
  EXPECT_EQ(result.rfind("failed: ", 0), 0u) << result;
}

}  // namespace
