/*
 * Checks loading of a language module by id, the fallback to 0x0409, texts read through LoadText,
 * the messages for missing or damaged modules, and the install marker. A test without the fixture
 * parses the shipped 0x0409 module and checks that it holds every string id the program lists,
 * with the placeholders its format texts need. The fixture starts from a fresh install in a
 * temporary root. TearDown frees the module, removes the presenter and clears the device language.
 */
#include "app/Language.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/Install.h"
#include "app/Message.h"
#include "app/StringIds.h"
#include "platform/device/Device.h"
#include "platform/fs/DeviceFs.h"
#include "platform/resources/StringTable.h"
#include "support/TempDir.h"

namespace {

const CeString kFolder(u"\\Program Files\\Daymire\\");
const CeString kProgramFile(u"\\Program Files\\Daymire\\Daymire.exe");

class LanguageTest : public ::testing::Test {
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
  // Host path of an installed file, used to delete modules behind the device file layer.
  std::filesystem::path Linux(const char* name) const { return dir_.path() / "Program Files" / "Daymire" / name; }

  dmtest::TempDir dir_;
};

TEST_F(LanguageTest, LoadsTheLanguageOrFallsBackToEnglish) {
  const struct {
    std::uint16_t asked;
    std::uint16_t loaded;
    const char16_t* text1303;
  } cases[] = {
      {0x0407, 0x0407, u"Heute"},
      {0x0409, 0x0409, u"Today"},
      {0x0411, 0x0409, u"Today"},  // no Japanese module: English
      {0x0000, 0x0409, u"Today"},
  };
  // Each load replaces the module loaded before. 0x0411 and 0 both end with 0x0409, and string
  // 1303 then reads from the module that loaded.
  for (const auto& c : cases) {
    ASSERT_TRUE(LoadLanguageModule(kFolder, c.asked)) << c.asked;
    EXPECT_EQ(LanguageModuleId(), c.loaded);
    EXPECT_EQ(LoadText(1303).View(), c.text1303);
  }
  // A text the German module lacks reads as the fallback, or empty.
  ASSERT_TRUE(LoadLanguageModule(kFolder, 0x0407));
  // The module path is the folder, the program file name and ".0407.mui".
  EXPECT_EQ(LanguageModulePath().View(), u"\\Program Files\\Daymire\\Daymire.exe.0407.mui");
  // A missing id yields the given fallback or an empty text. Once the module is freed, even an id
  // it held yields the fallback.
  EXPECT_EQ(LoadText(22000, u"Themes").View(), u"Themes");
  EXPECT_EQ(LoadText(22000).View(), u"");
  FreeLanguageModule();
  EXPECT_EQ(LoadText(1303, u"fallback").View(), u"fallback");
}

TEST_F(LanguageTest, MissingOrBrokenModulesFailWithTheMessage) {
  std::filesystem::remove(Linux("Daymire.exe.0409.mui"));
  std::string reason;
  // German still loads; asking for English (or Japanese) has nothing to fall back on.
  EXPECT_TRUE(LoadLanguageModule(kFolder, 0x0407, &reason));
  // With 0x0409 removed, an id without a module of its own has nothing to fall back on, and the
  // reason names both files that were tried.
  EXPECT_FALSE(LoadLanguageModule(kFolder, 0x0411, &reason));
  EXPECT_NE(reason.find("Daymire.exe.0411.mui"), std::string::npos) << reason;
  EXPECT_NE(reason.find("Daymire.exe.0409.mui"), std::string::npos) << reason;
  EXPECT_FALSE(LanguageModuleLoaded());

  // A damaged module does not load either; the marker keeps it from being
  // reinstalled, so the start-up reports it.
  dir_.Write("Program Files/Daymire/Daymire.exe.0409.mui", "391\tEnglish\n391\tagain\n");
  // An unchanged marker leaves the damaged file in place, so the load below meets it.
  EXPECT_EQ(InstallProgramFiles(kProgramFile), InstallResult::UpToDate);
  EXPECT_FALSE(LoadLanguageModule(kFolder, 0x0409, &reason));
  EXPECT_NE(reason.find("appears twice"), std::string::npos) << reason;

  static std::u16string shownText, shownCaption;
  static unsigned shownStyle;
  // The lambda captures nothing, so the shown text, caption and style go to statics.
  SetMessagePresenter([](MessageOwner, const std::u16string& text, const std::u16string& caption, unsigned style) {
    shownText = text;
    shownCaption = caption;
    shownStyle = style;
    return kIdOk;
  });
  plat::device::SetLanguage(0x0411);  // no Japanese module, and English is broken
  EXPECT_FALSE(LoadLanguageResources(kFolder));
  EXPECT_FALSE(LanguageModuleLoaded());
  EXPECT_EQ(shownText, u"Unable to load language resources.  Please re-install.");
  EXPECT_EQ(shownCaption, u"Daymire");
  EXPECT_EQ(shownStyle, kMbIconError);
}

TEST_F(LanguageTest, InstallRewritesModulesOnlyForANewMarker) {
  EXPECT_EQ(dir_.Read("Program Files/Daymire/Daymire.exe"), InstallMarkerText());
  EXPECT_NE(InstallMarkerText().find("Daymire 1.00.3688"), std::string::npos);
  std::filesystem::remove(Linux("Daymire.exe.0407.mui"));
  // Removing a module and reinstalling under the same marker leaves it gone; writing an older
  // marker makes install rewrite it.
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

TEST(StringIds, EveryIdTheProgramUsesIsInTheEnglishModule) {
  const auto modules = plat::resources::ShippedLanguageModules();
  const plat::resources::StringTable* english = nullptr;
  std::optional<plat::resources::StringTable> table;
  for (const auto& m : modules) {
    if (m.name == "Daymire.exe.0409.mui") table = plat::resources::StringTable::Parse(m.bytes);
  }
  ASSERT_TRUE(table);
  english = &*table;
  // Reports each missing id by its name and value.
  for (const auto& entry : kProgramStringIds) {
    EXPECT_TRUE(english->Contains(entry.id)) << entry.name << " = " << entry.id;
  }
  // Format texts carry the placeholders their callers fill.
  EXPECT_EQ(english->Find(kStrDefaultProgramsQuestion)->find(u"%s"), english->Find(kStrDefaultProgramsQuestion)->rfind(u"%s"));
  EXPECT_NE(english->Find(kStrDefaultProgramsDone)->find(u"%s"), std::u16string::npos);
}

}  // namespace
