// The PIM add-ins in the item menus: listed from the registry (at most six
// per kind, unloadable ones left out), appended with consecutive ids, and run
// with the item the menu was built for. A library path longer than any
// fixed buffer is read whole and loads the library it names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "integration/AddInMenus.h"
#include "platform/fs/DeviceFs.h"
#include "platform/registry/Registry.h"
#include "platform/text/Utf.h"
#include "support/TempDir.h"

namespace reg = plat::registry;

namespace {

class AddInMenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::fs::SetRoot(dir.str());
    reg::Reload();
    log = dir.str() + "/calls.log";
    ::setenv("DM_TEST_ADDIN_LOG", log.c_str(), 1);
  }
  void TearDown() override { ::unsetenv("DM_TEST_ADDIN_LOG"); }

  // Copies the add-in into the device at a device path (folders made).
  std::u16string Install(const std::string& deviceRelative) {
    const std::filesystem::path target = dir.path() / deviceRelative;
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(DM_TEST_ADDIN, target, std::filesystem::copy_options::overwrite_existing);
    std::u16string device = u"\\" + plat::FromUtf8(deviceRelative);
    for (char16_t& c : device)
      if (c == u'/') c = u'\\';
    return device;
  }
  void Register(const char16_t* kind, const std::u16string& name, const std::u16string& dll,
                const std::u16string& menu) {
    const std::u16string key =
        std::u16string(u"SOFTWARE\\Microsoft\\PimApps\\PimExtensions\\") + kind + u"\\AddIns\\" + name;
    ASSERT_TRUE(reg::CreateKey(reg::Hive::LocalMachine, key));
    ASSERT_TRUE(reg::SetText(reg::Hive::LocalMachine, key, u"DLL", dll));
    ASSERT_TRUE(reg::SetText(reg::Hive::LocalMachine, key, u"Menu", menu));
  }
  std::string Calls() {
    std::ifstream in(log);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  dmtest::TempDir dir;
  std::string log;
};

}  // namespace

TEST_F(AddInMenusTest, ALongLibraryPathIsReadWholeAndRuns) {
  // 300 characters of folders: far past 129 (or 259) characters.
  std::string deep = "Program Files";
  while (deep.size() < 300) deep += "/a-rather-long-folder-name-for-add-ins";
  const std::u16string path = Install(deep + "/sendto.so");
  ASSERT_GT(path.size(), 300u);
  Register(u"Tasks", u"SendTo", path, u"Send to...");
  Register(u"Tasks", u"Print", Install("Program Files/Print/print.so"), u"Print");

  CAddInMenus addIns;
  auto menu = plat::ui::Menu::Make();
  menu->Append(14040, u"Complete");
  const std::uint32_t task = 0xC0000005u;
  EXPECT_EQ(addIns.AppendAddInItems(menu.get(), task, 25000, kAddInSetContacts), 2);  // the id decides: tasks
  ASSERT_EQ(menu->Count(), 4u);  // Complete, a separator, the two add-ins
  EXPECT_EQ(menu->At(2).id, 25000u);
  EXPECT_EQ(menu->At(2).text, u"Send to...");
  EXPECT_EQ(menu->At(3).id, 25001u);
  EXPECT_EQ(addIns.Set(1).legacy.at(0).libraryPath, path);

  EXPECT_TRUE(addIns.InvokeAddInCommand(7, 25000));
  EXPECT_EQ(Calls(), "1 1 3221225477\n");             // tasks, one item, the task's id
  EXPECT_FALSE(addIns.InvokeAddInCommand(7, 25002));  // past the last entry
}

TEST_F(AddInMenusTest, AtMostSixPerKindAndUnloadableOnesDoNotCount) {
  const std::u16string good = Install("Program Files/Addin/addin.so");
  Register(u"Contacts", u"0broken", u"\\Program Files\\Addin\\missing.so", u"Missing");
  for (int i = 1; i <= 7; ++i)
    Register(u"Contacts", u"n" + plat::FromUtf8(std::to_string(i)), good,
             u"Add-in " + plat::FromUtf8(std::to_string(i)));
  CAddInMenus addIns;
  auto menu = plat::ui::Menu::Make();
  EXPECT_EQ(addIns.AppendAddInItems(menu.get(), 0x80000001u, 30000, kAddInSetContacts), 6);
  EXPECT_EQ(menu->Count(), 6u);  // an empty menu gets no separator
  EXPECT_EQ(menu->At(0).text, u"Add-in 1");
  EXPECT_EQ(menu->At(5).id, 30005u);
}

TEST_F(AddInMenusTest, ACommandOfAnOlderMenuDoesNothingAfterAnotherKindsMenu) {
  const std::u16string lib = Install("Program Files/Addin/addin.so");
  Register(u"Tasks", u"One", lib, u"One");
  Register(u"Tasks", u"Two", lib, u"Two");
  Register(u"Contacts", u"Card", lib, u"Card");
  CAddInMenus addIns;
  auto taskMenu = plat::ui::Menu::Make();
  EXPECT_EQ(addIns.AppendAddInItems(taskMenu.get(), 0xC0000009u, 25000, kAddInSetTasks), 2);
  auto contactMenu = plat::ui::Menu::Make();
  EXPECT_EQ(addIns.AppendAddInItems(contactMenu.get(), 0x80000002u, 30000, kAddInSetContacts), 1);
  EXPECT_FALSE(addIns.InvokeAddInCommand(7, 25000));
  EXPECT_EQ(Calls(), "");
  EXPECT_TRUE(addIns.InvokeAddInCommand(7, 30000));
  EXPECT_EQ(Calls(), "2 1 2147483650\n");
  // An id without kind bits adds nothing.
  auto other = plat::ui::Menu::Make();
  EXPECT_EQ(addIns.AppendAddInItems(other.get(), 0x00000005u, 20000, kAddInSetAppointments), 0);
  EXPECT_EQ(other->Count(), 0u);
}
