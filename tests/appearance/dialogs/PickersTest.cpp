// The colour picker and the icon picker, driven by keys and taps.
#include <gtest/gtest.h>

#include "appearance/dialogs/ColorPickerDlg.h"
#include "appearance/dialogs/IconPickerDlg.h"
#include "base/DataFolders.h"
#include "platform/imaging/Ico.h"
#include "settings/Option.h"
#include "settings/OptionStore.h"
#include "support/DialogFixture.h"

namespace {

namespace ui = plat::ui;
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

// An icon file with one image of each size, all of one colour.
std::string Ico(std::initializer_list<int> sizes) {
  std::vector<plat::imaging::IcoImage> images;
  // Each image is square, 32 bits deep and filled with one colour.
  for (int size : sizes) images.push_back({plat::imaging::MakeImage(size, size, 0xFF2080C0), 32, false});
  return plat::imaging::WriteIco(images);
}

class Pickers : public DialogTest {
 protected:
  // The folders are built from a program path under \Program Files\Daymire, so icon sets and
  // themes are looked up below that folder in the temporary root. The two text options register
  // the palette name and the icon-set name that the pickers read from settings.
  void SetUp() override {
    DialogTest::SetUp();
    DataFolders().BuildPaths(u"\\Program Files\\Daymire\\Daymire.exe");
    palette.InitText(&settings, true, 1, u"App.Palette", 0, std::nullopt, false, false);
    iconSet.InitText(&settings, true, 2, u"App.IconSet", 0, std::nullopt, false, false);
  }
  // Reads the selection on the UI thread, where the dialog runs.
  int Selected() { return OnUi<int>([&] { return colour.Selected(); }); }
  // Writes count icon files named i10, i11 and so on, so the k-th icon's file ends in i(10+k).ico.
  void WriteIcons(const std::string& folder, int count) {
    for (int i = 0; i < count; ++i)
      dir.Write("Program Files/Daymire/Icons/" + folder + "i" + std::to_string(10 + i) + ".ico", Ico({16, 22, 32}));
  }

  COptionStore settings;
  COptionText palette, iconSet;
  CColorPickerDlg colour;
  CIconPickerDlg icons;
  std::u16string path;
};

// The start colour 0x00FFFFCC is stored blue first, so it reads as #CCFFFF and opens on cell 48.
// Down adds 8, one row, going 48, 56, 64, and stops in the last row. Right past 64 wraps to 1,
// where Left and Up stay put. Right, Right, Down then goes 1, 2, 3, 11.
TEST_P(Pickers, ColourKeysStopAtTheEdgesAndWrapAfterTheLast) {
  Start([&] { return colour.Run(owner, &settings, 0x00FFFFCC, u"Colour"); });  // #CCFFFF: cell 48
  EXPECT_EQ(Selected(), 48);
  Keys({ui::key::Down});
  EXPECT_EQ(Selected(), 56);
  Keys({ui::key::Down, ui::key::Down});
  EXPECT_EQ(Selected(), 64);  // Down in the last row stays
  Keys({ui::key::Right});
  EXPECT_EQ(Selected(), 1);
  Keys({ui::key::Left, ui::key::Up});
  EXPECT_EQ(Selected(), 1);
  Keys({ui::key::Right, ui::key::Right, ui::key::Down});
  EXPECT_EQ(Selected(), 11);
  // The button shows the current colour (#CC0000).
  const ui::Rect button = OnUi<ui::Rect>([&] { return ui::ClientRect(colour.Button()); });
  EXPECT_EQ(Pixel(colour.Button(), {button.Width() / 2, button.Height() / 2}), 0x000000CCu);
  Keys({ui::key::Return});
  EXPECT_EQ(Finish(), 1);
  EXPECT_EQ(colour.Colour(), 0x000000CCu);
}

// A colour one off cell 48 opens on that cell, and accepting without moving returns the colour
// unchanged. Flags in the high byte are ignored when choosing the cell. Escape, and Back after a
// move, both end with 0.
TEST_P(Pickers, ColourNotInThePaletteIsKeptAndBackCancels) {
  // One off #CCFFFF (cell 48): the picker opens on that cell and keeps the colour itself.
  Start([&] { return colour.Run(owner, &settings, 0x00FFFFCD, u"Colour"); });
  EXPECT_EQ(Selected(), 48);
  Keys({ui::key::SoftLeft});
  EXPECT_EQ(Finish(), 1);
  EXPECT_EQ(colour.Colour(), 0x00FFFFCDu);
  // A colour with flags in its high byte opens on its own cell.
  CColorPickerDlg flagged;
  Start([&] { return flagged.Run(owner, &settings, 0x80FFFFCC, u"Colour"); });
  EXPECT_EQ(OnUi<int>([&] { return flagged.Selected(); }), 48);
  Keys({ui::key::Escape});
  EXPECT_EQ(Finish(), 0);
  CColorPickerDlg again;
  Start([&] { return again.Run(owner, &settings, 0x00123456, u"Colour"); });
  Keys({ui::key::Right, ui::key::Back});
  EXPECT_EQ(Finish(), 0);
}

// The palette file gives rrggbb per cell number and overrides only the cells it names. Cell 1
// becomes red, so 0x000000FF opens there, and cell 2 keeps its built-in value. A tap in the middle
// of cell 20 chooses that colour and closes the picker without a key.
TEST_P(Pickers, PaletteFileOverTheBuiltInCellsAndATapChooses) {
  dir.Write("Program Files/Daymire/Themes/Warm/palette.dat", Utf16(u"1=ff0000\r\n0=00ff00\r\n65=00ff00\r\n"));
  settings.SetFromText(u"App.Palette", u"Warm");
  Start([&] { return colour.Run(owner, &settings, 0x000000FF, u"Colour"); });
  EXPECT_EQ(Selected(), 1);  // red is cell 1 of this palette
  EXPECT_EQ(OnUi<std::uint32_t>([&] { return colour.Palette().Cell(2); }), CColorPalette::BuiltIn(2));
  const ui::Rect cell = OnUi<ui::Rect>([&] { return colour.Geometry().Cell(20); });  // #00FF00
  TapAt(colour.Grid(), {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
  EXPECT_EQ(Finish(), 1);
  EXPECT_EQ(colour.Colour(), 0x0000FF00u);
}

// With three icons, Right then Return picks the second one, i11. A tap on the cell given by
// Geometry().Cell(0, 2, 0) picks i12. Run hands back the chosen file's device path through path.
TEST_P(Pickers, IconChosenByKeysOrTapGivesItsFile) {
  WriteIcons("", 3);
  Start([&] { return icons.Run(owner, &settings, u"Sport", path) ? 1 : 0; });
  EXPECT_EQ(OnUi<int>([&] { return icons.IconCount(); }), 3);
  Keys({ui::key::Right, ui::key::Return});
  EXPECT_EQ(Finish(), 1);
  EXPECT_EQ(path, u"\\Program Files\\Daymire\\Icons\\i11.ico");

  CIconPickerDlg tapped;
  Start([&] { return tapped.Run(owner, &settings, u"Sport", path) ? 1 : 0; });
  const ui::Rect cell = OnUi<ui::Rect>([&] { return tapped.Geometry().Cell(0, 2, 0); });
  TapAt(tapped.Grid(), {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
  EXPECT_EQ(Finish(), 1);
  EXPECT_EQ(path, u"\\Program Files\\Daymire\\Icons\\i12.ico");
}

// OK on a cell without an icon, or in a set without icons, chooses nothing.
TEST_P(Pickers, BlankCellOrEmptySetKeepsWhatTheCallerHad) {
  // With one icon, Right moves onto an empty cell. Deleting the only file leaves a set with no
  // icons at all.
  WriteIcons("", 1);
  path = u"kept";
  Start([&] { return icons.Run(owner, &settings, u"Sport", path) ? 1 : 0; });
  Keys({ui::key::Right, ui::key::SoftLeft});
  EXPECT_EQ(Finish(), 0);
  EXPECT_EQ(path, u"kept");

  ASSERT_TRUE(plat::fs::DeleteFile(u"\\Program Files\\Daymire\\Icons\\i10.ico"));
  CIconPickerDlg empty;
  Start([&] { return empty.Run(owner, &settings, u"Sport", path) ? 1 : 0; });
  EXPECT_EQ(OnUi<int>([&] { return empty.IconCount(); }), 0);
  Keys({ui::key::Return});
  EXPECT_EQ(Finish(), 0);
  EXPECT_EQ(path, u"kept");
}

// The chosen set's folder under Icons replaces the program's own icons. When the saved set name
// has no folder, the picker shows the program's icons and clears the setting. Choosing the first
// set from the menu loads that set and saves its name.
TEST_P(Pickers, IconSetThatIsGoneFallsBackToTheProgramsOwn) {
  WriteIcons("", 2);
  WriteIcons("Sports/", 5);
  settings.SetFromText(u"App.IconSet", u"Sports");
  Start([&] { return icons.Run(owner, &settings, u"Sport", path) ? 1 : 0; });
  EXPECT_EQ(OnUi<int>([&] { return icons.IconCount(); }), 5);
  Keys({ui::key::Back});
  EXPECT_EQ(Finish(), 0);

  settings.SetFromText(u"App.IconSet", u"Gone");
  CIconPickerDlg again;
  Start([&] { return again.Run(owner, &settings, u"Sport", path) ? 1 : 0; });
  EXPECT_EQ(OnUi<int>([&] { return again.IconCount(); }), 2);
  EXPECT_EQ(settings.TextValue(u"App.IconSet"), u"");
  Command(kCmdIconSetFirst);  // the first set from the menu
  EXPECT_EQ(OnUi<int>([&] { return again.IconCount(); }), 5);
  EXPECT_EQ(settings.TextValue(u"App.IconSet"), u"Sports");
  Command(kCmdDialogCancel);
  EXPECT_EQ(Finish(), 0);
}

// Every test runs once for each entry of dialogtest::kEditions.
INSTANTIATE_TEST_SUITE_P(Editions, Pickers, ::testing::ValuesIn(dialogtest::kEditions));

}  // namespace
