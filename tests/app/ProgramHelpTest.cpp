/*
 * Checks that the program's help text names every verb, every shortcut view key, every device
 * profile and each listed command-line option. A verb, view or profile added to those lists fails
 * here until the help mentions it.
 */
#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "app/ProgramHelp.h"
#include "platform/device/Device.h"
#include "platform/text/Utf.h"

namespace {

TEST(ProgramHelpTest, ListsEveryVerbViewAndDeviceProfile) {
  const std::string help = ProgramHelpText();
  for (const std::u16string_view verb : VerbNames())
    EXPECT_NE(help.find("\n  " + plat::ToUtf8(verb) + " "), std::string::npos) << plat::ToUtf8(verb);
  for (const char16_t* key : ShortcutViewKeys())
    EXPECT_NE(help.find(" " + plat::ToUtf8(key)), std::string::npos) << plat::ToUtf8(key);
  for (const plat::device::Profile& p : plat::device::All()) {
    // Profiles are looked for after two spaces and before a space in the help, and separately in
    // DeviceProfileList's own text.
    EXPECT_NE(help.find("  " + p.name + " "), std::string::npos) << p.name;
    EXPECT_NE(DeviceProfileList().find(p.name), std::string::npos) << p.name;
  }
  for (const char* option :
       {"--root", "--device", "--clock", "--headless", "--script", "--trace", "--version"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
}

}  // namespace
