// The desktop's key files: lines nobody asked to change come back byte for
// byte; keys are changed, added and removed in their groups; whole writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/xdg/Xdg.h"
#include "support/TempDir.h"

namespace xdg = plat::xdg;

TEST(KeyFileTest, KeepsEveryLineItWasNotAskedToChange) {
  // Comments, blanks, CRLF lines, odd spacing, a group twice, no final line end.
  const std::string text =
      "# my associations\r\n"
      "[Default Applications]\r\n"
      "text/html = firefox.desktop;\r\n"
      "\n"
      "[Added Associations]\n"
      "image/png=eog.desktop;gimp.desktop;\n"
      "[Default Applications]\n"
      "text/plain=gedit.desktop;";
  // The text is parsed and written back unchanged, including the CRLF lines, the repeated group
  // and the last line without an end.
  xdg::KeyFile file(text);
  EXPECT_EQ(file.Text(), text);
  EXPECT_EQ(file.Get("Default Applications", "text/html"), "firefox.desktop;");
  EXPECT_EQ(file.Get("Default Applications", "text/plain"), "gedit.desktop;");
  // Groups are kept apart: a key of one group is not found in another.
  EXPECT_EQ(file.Get("Added Associations", "text/html"), std::nullopt);

  // A new key goes after the last line of its group's section, with that section's LF ending.
  file.Set("Added Associations", "text/calendar", "daymire.desktop;");
  // A changed key keeps its place and its CRLF ending, but is rewritten as key=value without the
  // spaces.
  file.Set("Default Applications", "text/html", "chromium.desktop;");
  EXPECT_EQ(file.Text(),
            "# my associations\r\n"
            "[Default Applications]\r\n"
            "text/html=chromium.desktop;\r\n"
            "\n"
            "[Added Associations]\n"
            "image/png=eog.desktop;gimp.desktop;\n"
            "text/calendar=daymire.desktop;\n"
            "[Default Applications]\n"
            "text/plain=gedit.desktop;");
  EXPECT_TRUE(file.Remove("Added Associations", "text/calendar"));
  // Removing the same key a second time finds nothing and returns false.
  EXPECT_FALSE(file.Remove("Added Associations", "text/calendar"));
}

TEST(KeyFileTest, AddsAMissingGroupAtTheEnd) {
  xdg::KeyFile file("[Default Applications]\ntext/html=firefox.desktop;\n");
  // A missing group is added at the end after one blank line; an empty file gets no blank line
  // before it.
  file.Set("Added Associations", "text/vcard", "daymire.desktop;");
  EXPECT_EQ(file.Text(),
            "[Default Applications]\ntext/html=firefox.desktop;\n\n[Added "
            "Associations]\ntext/vcard=daymire.desktop;\n");
  xdg::KeyFile empty("");
  empty.Set("Default Applications", "text/calendar", "daymire.desktop;");
  EXPECT_EQ(empty.Text(), "[Default Applications]\ntext/calendar=daymire.desktop;\n");
  EXPECT_EQ(empty.Keys("Default Applications"), std::vector<std::string>{"text/calendar"});
}

TEST(KeyFileTest, ListsAndExecQuoting) {
  // Items are trimmed and empty ones dropped; joining ends every item with ';'.
  EXPECT_EQ(xdg::SplitList("a.desktop; b.desktop;;"), (std::vector<std::string>{"a.desktop", "b.desktop"}));
  EXPECT_EQ(xdg::JoinList({"a.desktop", "b.desktop"}), "a.desktop;b.desktop;");
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"/usr/bin/daymire", "/usr/bin/daymire"},
      {"/home/me/My Programs/daymire", "\"/home/me/My Programs/daymire\""},
      {"/opt/a$b\"c`d\\e", "\"/opt/a\\$b\\\"c\\`d\\\\e\""},
      {"", "\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(xdg::QuoteExecArgument(c.in), c.out) << c.in;
  // The key file's own escaping comes on top: one backslash becomes two.
  EXPECT_EQ(xdg::EscapeValue("\"a\\$b\""), "\"a\\\\$b\"");
}

TEST(XdgFilesTest, FoldersFollowTheEnvironmentAndWritesAreWhole) {
  dmtest::TempDir dir;
  ::setenv("XDG_DATA_HOME", (dir.str() + "/data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (dir.str() + "/config").c_str(), 1);
  // Both variables hold absolute paths, so the folders count as given and the paths below are
  // built from them.
  EXPECT_TRUE(xdg::FoldersGiven());
  EXPECT_EQ(xdg::ApplicationsFolder(), dir.str() + "/data/applications");
  EXPECT_EQ(xdg::MimeAppsPath(), dir.str() + "/config/mimeapps.list");
  // A file that does not exist reads as nullopt.
  EXPECT_EQ(xdg::ReadFile(xdg::MimeAppsPath()), std::nullopt);
  ASSERT_TRUE(xdg::WriteFile(xdg::MimeAppsPath(), "[Default Applications]\n"));  // folder made
  EXPECT_EQ(xdg::ReadFile(xdg::MimeAppsPath()), "[Default Applications]\n");
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path() / "config")) ++files;
  EXPECT_EQ(files, 1);  // nothing left aside
  // A relative value is not a folder of the conventions.
  ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
  EXPECT_FALSE(xdg::FoldersGiven());
  // The relative value is not used to build the path.
  EXPECT_NE(xdg::MimeAppsPath(), "relative/config/mimeapps.list");
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("XDG_CONFIG_HOME");
}
