/*
 * Checks the built-in device profile table and the overrides laid over it: selection by name, a
 * language override that also sets the code page, a display dpi override, the
 * language-to-code-page table and seeding of the keyboard flag into the registry. Current()
 * reports the selected profile with any overrides applied. This state is process-wide, so the
 * fixture's TearDown puts back the default profile and clears both overrides after every test.
 */
#include "platform/device/Device.h"

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "platform/fs/DeviceFs.h"
#include "platform/registry/Registry.h"
#include "support/TempDir.h"

namespace dev = plat::device;

namespace {

// Restores the default profile, languages and dpi after each test.
class DeviceTest : public ::testing::Test {
 protected:
  // Zero clears the language and dpi overrides and Select restores the default profile, so no test
  // leaves its choices to the next.
  void TearDown() override {
    dev::SetLanguage(0);
    dev::SetDisplayDpi(0);
    dev::Select("ppc-480x640");
  }
};

TEST_F(DeviceTest, ProfilesAreDistinctAndConsistent) {
  const auto& all = dev::All();
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all.front().name, "ppc-480x640");
  EXPECT_EQ(dev::Current().name, "ppc-480x640");  // the default
  std::set<std::string> names;
  // Every profile must keep the same rules; for example "sp-176x220" is a smartphone, so it needs
  // a phone and no stylus, and the part after its dash must read as its width x height.
  for (const auto& p : all) {
    SCOPED_TRACE(p.name);
    EXPECT_TRUE(names.insert(p.name).second);
    EXPECT_TRUE(p.platformType == u"PocketPC" || p.platformType == u"SmartPhone");
    EXPECT_EQ(p.IsSmartphone(), p.name.rfind("sp-", 0) == 0);
    EXPECT_EQ(p.hasStylus, !p.IsSmartphone());
    EXPECT_TRUE(!p.IsSmartphone() || p.hasPhone);
    EXPECT_FALSE(p.oemInfo.empty());
    EXPECT_LT(p.os.servicePack.size(), 128u);
    EXPECT_EQ(p.name.substr(p.name.find('-') + 1), std::to_string(p.screenWidth) + "x" + std::to_string(p.screenHeight));
    EXPECT_LE(p.memoryFree, p.memoryTotal);
    EXPECT_LE(p.storeFree, p.storeSize);
    for (const auto& c : p.cards) EXPECT_LE(c.freeBytes, c.totalBytes);
    EXPECT_EQ(p.defaultLanguage, 0x0409);
    EXPECT_EQ(p.codePage, 1252u);
  }
  // The facts other layers branch on.
  auto find = [&](const char* n) { return *std::find_if(all.begin(), all.end(), [&](auto& p) { return p.name == n; }); };
  EXPECT_EQ(find("ppc-480x640").dpiX, 192);
  EXPECT_EQ(find("ppc-240x320").dpiY, 96);
  EXPECT_TRUE(find("ppc-240x320").hasPhone);
  EXPECT_FALSE(find("ppc-480x640").hasPhone);
  EXPECT_EQ(find("sp-176x220").dpiX, 131);
  EXPECT_EQ(find("sp-240x320").dpiY, 131);
}

TEST_F(DeviceTest, SelectByNameWithoutCase) {
  // Matching ignores case, and Current() then reports the stored lower-case name.
  EXPECT_TRUE(dev::Select("SP-176x220"));
  EXPECT_EQ(dev::Current().name, "sp-176x220");
  EXPECT_EQ(dev::Current().platformType, u"SmartPhone");
  EXPECT_FALSE(dev::Select("ppc-999x999"));
  EXPECT_FALSE(dev::Select(""));
  EXPECT_EQ(dev::Current().name, "sp-176x220");  // unchanged
}

TEST_F(DeviceTest, LanguageOverridePinsLanguagesAndCodePage) {
  const dev::Profile& before = dev::Current();
  // The override sets user, system and default language together, with the same code page
  // CodePageOf gives for that language.
  dev::SetLanguage(0x0411);
  EXPECT_EQ(dev::Current().userLanguage, 0x0411);
  EXPECT_EQ(dev::Current().systemLanguage, 0x0411);
  EXPECT_EQ(dev::Current().defaultLanguage, 0x0411);
  EXPECT_EQ(dev::Current().codePage, 932u);
  EXPECT_EQ(before.defaultLanguage, 0x0409);  // earlier references stay valid and unchanged
  ASSERT_TRUE(dev::Select("ppc-240x240"));    // the override outlives a change of profile
  EXPECT_EQ(dev::Current().defaultLanguage, 0x0411);
  dev::SetLanguage(0x0407);
  EXPECT_EQ(dev::Current().codePage, 1252u);
  dev::SetLanguage(0);
  EXPECT_EQ(dev::Current().defaultLanguage, 0x0409);
}

TEST_F(DeviceTest, TheDesktopsDpiIsOverTheProfilesUntilTakenBack) {
  ASSERT_TRUE(dev::Select("ppc-480x640"));
  EXPECT_EQ(dev::Current().dpiY, 192);
  // One number replaces both dpi values.
  dev::SetDisplayDpi(120);
  EXPECT_EQ(dev::Current().dpiX, 120);
  EXPECT_EQ(dev::Current().dpiY, 120);
  EXPECT_EQ(dev::Current().screenWidth, 480);  // the rest is the profile's
  dev::SetDisplayDpi(0);
  EXPECT_EQ(dev::Current().dpiY, 192);
}

TEST(DeviceCodePage, ByLanguage) {
  const std::pair<std::uint16_t, std::uint32_t> cases[] = {
      {0x0409, 1252}, {0x0407, 1252}, {0x0411, 932}, {0x0804, 936}, {0x1004, 936}, {0x0404, 950},
      {0x0C04, 950},  {0x0412, 949},  {0x0419, 1251}, {0x0C1A, 1251}, {0x041A, 1250}, {0x0415, 1250},
      {0x0408, 1253}, {0x041F, 1254}, {0x040D, 1255}, {0x0401, 1256}, {0x0426, 1257}, {0x041E, 874},
  };
  // On failure the language is printed in hex, the form the table uses.
  for (const auto& [lang, cp] : cases) EXPECT_EQ(dev::CodePageOf(lang), cp) << std::hex << lang;
}

TEST_F(DeviceTest, SeedsKeyboardIntoRegistryOnlyWhenMissing) {
  using plat::registry::Hive;
  dmtest::TempDir root;
  // Registry values are read and written after SetRoot points at a temporary directory; the second
  // half switches to another one.
  plat::fs::SetRoot(root.str());
  ASSERT_TRUE(dev::Select("ppc-320x240"));  // has a keyboard
  // Seeding writes 1 for a profile with a keyboard when the value is absent.
  ASSERT_TRUE(dev::SeedRegistry());
  EXPECT_EQ(plat::registry::GetNumber(Hive::CurrentUser, u"Software\\Microsoft\\Shell", u"HasKeyboard"), 1u);
  ASSERT_TRUE(plat::registry::SetNumber(Hive::CurrentUser, u"Software\\Microsoft\\Shell", u"HasKeyboard", 0));
  ASSERT_TRUE(dev::SeedRegistry());  // a value the user set stays
  EXPECT_EQ(plat::registry::GetNumber(Hive::CurrentUser, u"Software\\Microsoft\\Shell", u"HasKeyboard"), 0u);

  dmtest::TempDir other;
  plat::fs::SetRoot(other.str());
  ASSERT_TRUE(dev::Select("ppc-480x640"));  // no keyboard
  ASSERT_TRUE(dev::SeedRegistry());
  // A profile without a keyboard seeds 0.
  EXPECT_EQ(plat::registry::GetNumber(Hive::CurrentUser, u"Software\\Microsoft\\Shell", u"HasKeyboard"), 0u);
}

}  // namespace
