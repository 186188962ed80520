/*
 * Checks the language modules. LoadLanguageModule looks in a folder for the module of the
 * requested language and falls back to the English one; the loaded table then serves LoadText
 * until FreeLanguageModule. SetUp copies each shipped module into a fresh device root, and
 * TearDown frees the module so no loaded table carries over into the next test. A last test checks
 * the shipped English table against the program's list of string ids.
 */
#include "base/Language.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "base/StringIds.h"
#include "platform/fs/DeviceFs.h"
#include "platform/resources/StringTable.h"
#include "support/TempDir.h"

namespace {

const CeString kFolder(u"\\Program Files\\Daymire\\");

// The shipped language modules in the program folder of a fresh device root.
class LanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::fs::SetRoot(dir_.str());
    for (const auto& module : plat::resources::ShippedLanguageModules()) {
      dir_.Write("Program Files/Daymire/" + module.name, module.bytes);
    }
  }
  void TearDown() override { FreeLanguageModule(); }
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
  for (const auto& c : cases) {
    // Both a language with no module and zero end up loading 0x0409.
    ASSERT_TRUE(LoadLanguageModule(kFolder, c.asked)) << c.asked;
    EXPECT_EQ(LanguageModuleId(), c.loaded);
    EXPECT_EQ(LoadText(1303).View(), c.text1303);
  }
  // A text the German module lacks reads as the fallback, or empty.
  ASSERT_TRUE(LoadLanguageModule(kFolder, 0x0407));
  // The module file name is the program name, the four-digit hex id and ".mui", taken from the
  // folder that was passed in.
  EXPECT_EQ(LanguageModulePath().View(), u"\\Program Files\\Daymire\\Daymire.exe.0407.mui");
  EXPECT_EQ(LoadText(432, u"About").View(), u"About");
  // Without a fallback, a missing text reads as empty.
  EXPECT_EQ(LoadText(432).View(), u"");
  FreeLanguageModule();
  // After freeing, every id gives its fallback.
  EXPECT_EQ(LoadText(1303, u"fallback").View(), u"fallback");
}

TEST_F(LanguageTest, MissingOrBrokenModulesFail) {
  std::filesystem::remove(Linux("Daymire.exe.0409.mui"));
  std::string reason;
  // German still loads; asking for English (or Japanese) has nothing to fall back on.
  EXPECT_TRUE(LoadLanguageModule(kFolder, 0x0407, &reason));
  EXPECT_FALSE(LoadLanguageModule(kFolder, 0x0411, &reason));
  // The reason names both files tried: the requested module and the English one.
  EXPECT_NE(reason.find("Daymire.exe.0411.mui"), std::string::npos) << reason;
  EXPECT_NE(reason.find("Daymire.exe.0409.mui"), std::string::npos) << reason;
  // A failed load leaves no module loaded, even though German loaded just before.
  EXPECT_FALSE(LanguageModuleLoaded());

  // A damaged module does not load either.
  dir_.Write("Program Files/Daymire/Daymire.exe.0409.mui", "391\tEnglish\n391\tagain\n");
  EXPECT_FALSE(LoadLanguageModule(kFolder, 0x0409, &reason));
  EXPECT_NE(reason.find("appears twice"), std::string::npos) << reason;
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
  for (const auto& entry : kProgramStringIds) {
    EXPECT_TRUE(english->Contains(entry.id)) << entry.name << " = " << entry.id;
  }
  // Format texts carry the placeholders their callers fill.
  EXPECT_EQ(english->Find(kStrDefaultProgramsQuestion)->find(u"%s"), english->Find(kStrDefaultProgramsQuestion)->rfind(u"%s"));
  EXPECT_NE(english->Find(kStrDefaultProgramsDone)->find(u"%s"), std::u16string::npos);
}

}  // namespace
