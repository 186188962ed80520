// The themes page and the picture chooser, as a user works them by keys.
#include <gtest/gtest.h>

#include "appearance/ColorScheme.h"
#include "appearance/PictureImport.h"
#include "appearance/dialogs/AppearanceDialogs.h"
#include "appearance/dialogs/PictureChooserDlg.h"
#include "appearance/dialogs/ThemesPage.h"
#include "base/DataFolders.h"
#include "platform/imaging/Picture.h"
#include "platform/text/Print.h"
#include "settings/Option.h"
#include "settings/OptionStore.h"
#include "support/DialogFixture.h"

namespace {

namespace ui = plat::ui;
namespace fs = plat::fs;
using dialogtest::DialogTest;

// Builds a UTF-16 little-endian file: the byte-order mark, then the low byte and the high byte of
// each unit.
std::string Utf16(std::u16string_view text) {
  std::string out = "\xFF\xFE";
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

class ThemesPage : public DialogTest {
 protected:
  // The scheme's file sits in the program folder. The four text options register the theme name
  // and three picture paths, and the dialog services are pointed at this fixture's scheme and
  // settings.
  void SetUp() override {
    DialogTest::SetUp();
    DataFolders().BuildPaths(u"\\Program Files\\Daymire\\Daymire.exe");
    DataFolders().CreateFolders();
    colours.SetTextSource([](int id) { return plat::PrintToString(u"#%d", id); });
    colours.SetUp(u"\\Program Files\\Daymire\\daymirecolors.dat");
    const char16_t* keys[4] = {u"App.Theme", u"App.ImgNoItems", u"App.ImgApptPrv", u"App.ImgTaskPrv"};
    for (int i = 0; i < 4; ++i) options[i].InitText(&settings, true, i + 1, keys[i], 0, std::nullopt, false, false);
    SetAppearanceDialogServices({&colours, &settings, nullptr, {}});
  }
  // The services are cleared before the members they point to are destroyed.
  void TearDown() override {
    SetAppearanceDialogServices({});
    DialogTest::TearDown();
  }
  // Row names are read on the UI thread, where the page runs.
  std::vector<std::u16string> RowNames(CSettingsDlg_Themes& page) {
    return OnUi<std::vector<std::u16string>>([&] {
      std::vector<std::u16string> out;
      for (int i = 0; i < page.Rows().Count(); ++i) out.push_back(page.Rows().RowAt(i)->name);
      return out;
    });
  }

  CColorScheme colours;
  COptionStore settings;
  COptionText options[4];
};

TEST_P(ThemesPage, ThemeAppliedAndBackupRestoredByteForByte) {
  colours.SetFromText(u"Appt", u"00123456");
  const std::string ownPicture = plat::imaging::EncodeJpeg(plat::imaging::MakeImage(90, 60, 0xFF808000));
  dir.Write("My Documents/My Pictures/sea.jpg", ownPicture);
  settings.SetFromText(u"App.ImgNoItems", u"\\My Documents\\My Pictures\\sea.jpg");
  // before holds the scheme's saved bytes, so the restore can be checked exactly.
  const std::string before = colours.SaveToBytes();
  dir.Write("Program Files/Daymire/Themes/Ocean/colors.dat", Utf16(u"Appt=00aabbcc\r\n"));
  dir.Write("Program Files/Daymire/Themes/Ocean/noitems.bmp",
            plat::imaging::EncodeBmp(plat::imaging::MakeImage(50, 40, 0xFF0000FF)));

  CSettingsDlg_Themes page;
  Start([&] {
    page.Run(owner, AppearanceContext{&colours, &settings, nullptr});
    return 1;
  });
  EXPECT_EQ(RowNames(page), (std::vector<std::u16string>{u"Daymire", u"Ocean"}));
  // Applying Ocean shows two message boxes and takes the theme's colour, aabbcc read as
  // 0x00CCBBAA. It also records the theme name and adds a My Backup row.
  Keys({ui::key::Down, ui::key::Return});  // asked, answered Yes, then told
  auto boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].text.find(u"Ocean"), std::u16string::npos);
  EXPECT_EQ(colours.Colour(u"Appt"), 0x00CCBBAAu);
  EXPECT_EQ(settings.TextValue(u"App.Theme"), u"Ocean");
  EXPECT_EQ(RowNames(page), (std::vector<std::u16string>{u"Daymire", u"My Backup", u"Ocean"}));

  // The backup restores the colours and the picture as they were.
  Keys({ui::key::Up});
  Keys({ui::key::Return});
  EXPECT_EQ(colours.SaveToBytes(), before);
  EXPECT_EQ(fs::ReadFile(settings.TextValue(u"App.ImgNoItems")).value_or(""), ownPicture);
  // Deleting the backup keeps the picture in use.
  Command(kCmdBackupDelete);
  EXPECT_EQ(RowNames(page), (std::vector<std::u16string>{u"Daymire", u"Ocean"}));
  EXPECT_EQ(fs::ReadFile(settings.TextValue(u"App.ImgNoItems")).value_or(""), ownPicture);
  Keys({ui::key::SoftLeft});
  EXPECT_EQ(Finish(), 1);
}

// The colors.dat here is written as plain bytes with no key line, so it does not load. The second
// message box names the theme, the scheme bytes stay as before and App.Theme stays empty.
TEST_P(ThemesPage, ThemeThatCannotBeReadChangesNothingAndSaysSo) {
  colours.SetFromText(u"Appt", u"00123456");
  const std::string before = colours.SaveToBytes();
  dir.Write("Program Files/Daymire/Themes/Broken/colors.dat", "no colours here");
  CSettingsDlg_Themes page;
  Start([&] {
    page.Run(owner, AppearanceContext{&colours, &settings, nullptr});
    return 1;
  });
  Keys({ui::key::Down, ui::key::Return});
  auto boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[1].text.find(u"Broken"), std::u16string::npos);
  EXPECT_EQ(colours.SaveToBytes(), before);
  EXPECT_EQ(settings.TextValue(u"App.Theme"), u"");
  Keys({ui::key::SoftLeft});
  EXPECT_EQ(Finish(), 1);
}

// A picture chosen in the chooser becomes the preview background.
TEST_P(ThemesPage, PictureChosenAndImportedAsBackground) {
  dir.Write("My Documents/My Pictures/notes.txt", "x");
  dir.Write("My Documents/My Pictures/Trips/beach.jpg",
            plat::imaging::EncodeJpeg(plat::imaging::MakeImage(1200, 600, 0xFF3366CC)));
  Start([&] { return ChooseAndImportPicture(owner, u"App.ImgApptPrv", CDataFolders::kImagesAppt) ? 1 : 0; });
  Keys({ui::key::Down, ui::key::Return});  // "..", then the folder Trips
  Keys({ui::key::Down, ui::key::Return});  // "..", then beach.jpg
  EXPECT_EQ(Finish(), 1);
  // The import writes a .bmp named after the source into the appointment-preview images folder and
  // stores that path. The 1200x600 source is scaled so that its longer side equals PictureLimit().
  const std::u16string picture = settings.TextValue(u"App.ImgApptPrv");
  EXPECT_EQ(picture, std::u16string(DataFolders().FolderPath(CDataFolders::kImagesAppt).View()) + u"beach.bmp");
  int w = 0, h = 0;
  auto bytes = fs::ReadFile(picture);
  ASSERT_TRUE(bytes && plat::imaging::PictureSize(*bytes, w, h));
  EXPECT_EQ(std::max(w, h), PictureLimit());
}

// Every test runs once for each entry of dialogtest::kEditions.
INSTANTIATE_TEST_SUITE_P(Editions, ThemesPage, ::testing::ValuesIn(dialogtest::kEditions));

}  // namespace
