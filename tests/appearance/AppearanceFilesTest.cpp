// File lists, palettes, picture import and themes on a device root.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "appearance/ColorScheme.h"
#include "appearance/FileList.h"
#include "appearance/Palette.h"
#include "appearance/PictureImport.h"
#include "appearance/Themes.h"
#include "base/DataFolders.h"
#include "platform/device/Device.h"
#include "platform/fs/DeviceFs.h"
#include "platform/imaging/Picture.h"
#include "platform/locale/Locale.h"
#include "platform/text/Print.h"
#include "platform/text/Utf.h"
#include "settings/Option.h"
#include "settings/OptionStore.h"
#include "support/TempDir.h"

namespace {

namespace fs = plat::fs;

// Builds the bytes of a UTF-16 little-endian file: the byte-order mark, then the low byte and high
// byte of each code unit, the form the palette and colour files are read in.
std::string Utf16(std::u16string_view text) {
  std::string out = "\xFF\xFE";
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

// Encodes a solid w by h picture as JPEG bytes for the import tests.
std::string Jpeg(int w, int h, std::uint32_t colour = 0xFF3366CC) {
  return plat::imaging::EncodeJpeg(plat::imaging::MakeImage(w, h, colour));
}

// Reads the file through the device file system; false when it is missing or its size cannot be
// read from the bytes.
bool PictureSize(const std::u16string& path, int& w, int& h) {
  auto bytes = fs::ReadFile(path);
  return bytes && plat::imaging::PictureSize(*bytes, w, h);
}

// ---- File lists ---------------------------------------------------------------

class FileLists : public ::testing::Test {
 protected:
  // From here on, device paths such as \Icons resolve under the temporary folder.
  void SetUp() override { fs::SetRoot(dir.str()); }
  dmtest::TempDir dir;
};

TEST_F(FileLists, IconsAreIcoFilesAndSetsAreFolders) {
  dir.Write("Icons/Sun.ICO", "x");
  dir.Write("Icons/readme.txt", "x");
  dir.Write("Icons/.ico", "x");
  dir.Write("Icons/moon.ico", "x");
  dir.Write("Icons/Set A/a.ico", "x");
  dir.Write("Icons/Folder.ico/inside.ico", "x");
  CFileListIcons icons;
  // Only moon.ico and Sun.ICO count. The extension matches in any case, but readme.txt, a file
  // named just ".ico", a folder named Folder.ico and files in subfolders are left out.
  EXPECT_EQ(icons.Fill(u"\\Icons"), 2);
  // Names sort without regard to case, so moon comes before Sun.
  EXPECT_EQ(icons.Name(0), u"moon.ico");
  EXPECT_EQ(icons.Name(1), u"Sun.ICO");
  EXPECT_EQ(icons.FullPath(1), u"\\Icons\\Sun.ICO");
  // An index out of range gives an empty name or path instead of failing.
  EXPECT_EQ(icons.Name(2), u"");
  EXPECT_EQ(icons.FullPath(-1), u"");
  CFileListFolders sets;
  // The folder list holds Folder.ico and Set A, in that order; a trailing backslash on the path is
  // accepted, and Find ignores case.
  EXPECT_EQ(sets.Fill(u"\\Icons\\"), 2);
  EXPECT_EQ(sets.Find(u"set a"), 1);
  CFileList all;
  // A pattern picks out the one .txt file; a missing folder fills nothing.
  EXPECT_EQ(all.Fill(u"\\Icons", u"*.txt"), 1);
  EXPECT_EQ(all.Fill(u"\\Missing"), 0);
}

// Files appear while the list is filled again and again: every fill is one
// consistent reading, whatever was made meanwhile.
TEST_F(FileLists, FilesMadeWhileListingAreListedOrNotNeverOverrun) {
  dir.Write("Icons/first.ico", "x");
  std::atomic<bool> stop{false};
  // Adds up to 400 icons with atomic writes while the main thread refills the list.
  std::thread maker([&] {
    for (int i = 0; i < 400 && !stop; ++i)
      fs::WriteFileAtomic(u"\\Icons\\n" + plat::FromUtf8(std::to_string(i)) + u".ico", "x");
  });
  int last = 0;
  for (int round = 0; round < 60; ++round) {
    CFileListIcons icons;
    const int n = icons.Fill(u"\\Icons");
    ASSERT_EQ(n, icons.Count());
    // Each fill's count matches Count and never shrinks, and no listed name is empty, so no fill
    // shows a half-made entry or runs past its own list.
    ASSERT_GE(n, last);  // files are only added
    for (int i = 0; i < n; ++i) ASSERT_FALSE(icons.Name(i).empty());
    last = n;
  }
  stop = true;
  maker.join();
  CFileListIcons icons;
  // Once the writer stops, a fill agrees with a direct listing of the folder.
  EXPECT_EQ(icons.Fill(u"\\Icons"), static_cast<int>(fs::ListFiles(u"\\Icons", u"*.ico").size()));
}

// ---- Palettes -----------------------------------------------------------------

TEST(Palette, FileCellsOverBuiltInColours) {
  CColorPalette palette;
  // Without a file the cells hold built-in colours, stored in 0x00BBGGRR order, so the #FF0000 of
  // cell 12 reads 0x0000FF.
  EXPECT_EQ(palette.Cell(12), 0x0000FFu);  // #FF0000
  EXPECT_EQ(palette.Cell(64), 0xCCFFFFu);  // #FFFFCC
  // Cells 0 and 65 lie out of range and are ignored. Spaces and a 0x prefix are allowed. An
  // unreadable value such as zz keeps cell 3's built-in colour. The ff0000 of cell 1 is stored as
  // 0x0000FF.
  ASSERT_TRUE(palette.ReadBytes(Utf16(u"1=ff0000\r\n0=00ff00\r\n65=0000ff\r\n 2 = 0x00FF00 \r\n3=zz\r\n")));
  EXPECT_EQ(palette.Cell(1), 0x0000FFu);
  EXPECT_EQ(palette.Cell(2), 0x00FF00u);
  EXPECT_EQ(palette.Cell(3), CColorPalette::BuiltIn(3));
  for (int n = 4; n <= 64; ++n) EXPECT_EQ(palette.Cell(n), CColorPalette::BuiltIn(n)) << n;
  // Find gives the cell that holds the colour, and 0 when no cell does.
  EXPECT_EQ(palette.Find(0x00FF00u), 2);
  EXPECT_EQ(palette.Find(0x123456u), 0);
  // A file without byte-order mark is refused whole.
  EXPECT_FALSE(palette.ReadBytes("1=000000\r\n"));
  // The refused file changes nothing: cell 1 keeps the colour from the earlier read.
  EXPECT_EQ(palette.Cell(1), 0x0000FFu);
}

// ---- Picture import and themes ----------------------------------------------------

class Appearance : public ::testing::Test {
 protected:
  void SetUp() override {
    // This profile limits pictures to 320 pixels; TearDown selects ppc-480x640 again for the tests
    // that follow.
    ASSERT_TRUE(plat::device::Select("sp-240x320"));  // pictures up to 320 pixels
    fs::SetRoot(dir.str());
    plat::locale::SetCurrentLocale("en-US");
    // The data folders are derived from the program's path and created before any picture or theme
    // is stored in them.
    DataFolders().BuildPaths(u"\\Program Files\\Daymire\\Daymire.exe");
    DataFolders().CreateFolders();
    // Text lookups for the colour scheme just return "#" followed by the id.
    colours.SetTextSource([](int id) { return plat::PrintToString(u"#%d", id); });
    colours.SetUp(u"\\Program Files\\Daymire\\daymirecolors.dat");
    settings.SetIdentity(std::nullopt, std::nullopt);
    COptionText* options[4] = {&theme, &noItems, &appt, &task};
    // The four options get ids 1 to 4 and the keys in kKeys, in the order theme, no-items picture,
    // appointment picture, task picture.
    for (int i = 0; i < 4; ++i) options[i]->InitText(&settings, true, i + 1, kKeys[i], 0, std::nullopt, false, false);
  }
  void TearDown() override { plat::device::Select("ppc-480x640"); }

  std::u16string Text(const char16_t* key) const { return settings.TextValue(key); }
  void Set(const char16_t* key, const std::u16string& value) { settings.SetFromText(key, value); }
  static std::u16string Folder(int index) { return std::u16string(DataFolders().FolderPath(index).View()); }
  AppearanceContext Ctx() { return AppearanceContext{&colours, &settings, nullptr}; }
  void WriteTheme(const std::string& name, const std::u16string& colourLines) {
    // Theme colour files are written as UTF-16 with a byte-order mark, like the palette.
    dir.Write("Program Files/Daymire/Themes/" + name + "/colors.dat", Utf16(colourLines));
  }

  static constexpr const char16_t* kKeys[4] = {u"App.Theme", u"App.ImgNoItems", u"App.ImgApptPrv",
                                               u"App.ImgTaskPrv"};
  dmtest::TempDir dir;
  CColorScheme colours;
  COptionStore settings;
  COptionText theme, noItems, appt, task;
};

TEST_F(Appearance, LargePictureBecomesBitmapNamedAfterIt) {
  dir.Write("My Pictures/beach.photo.jpg", Jpeg(640, 480));
  // A stale file in the target folder shows that the import replaces the whole folder.
  dir.Write("Program Files/Daymire/Images/Appt/old.bmp", "old");
  ASSERT_TRUE(ImportPictureInto(settings, u"App.ImgApptPrv", u"\\My Pictures\\beach.photo.jpg",
                                CDataFolders::kImagesAppt));
  // The 640 by 480 picture is scaled to fit 320 with its shape kept, giving 320 by 240. It is
  // saved as a BMP named after the source, with only the last extension changed.
  const std::u16string target = Folder(CDataFolders::kImagesAppt) + u"beach.photo.bmp";
  EXPECT_EQ(Text(u"App.ImgApptPrv"), target);
  int w = 0, h = 0;
  ASSERT_TRUE(PictureSize(target, w, h));
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  EXPECT_FALSE(fs::FileExists(Folder(CDataFolders::kImagesAppt) + u"old.bmp"));  // the folder was replaced
}

TEST_F(Appearance, PictureThatFitsOrCannotBeReadIsUsedWhereItIs) {
  dir.Write("My Pictures/small.jpg", Jpeg(200, 100));
  dir.Write("My Pictures/broken.jpg", "not a picture");
  // A picture within 320 pixels, or one that cannot be decoded, is returned at its own path, yet
  // the target folder is still created.
  EXPECT_EQ(ImportPicture(u"\\My Pictures\\small.jpg", CDataFolders::kImagesTask), u"\\My Pictures\\small.jpg");
  EXPECT_EQ(ImportPicture(u"\\My Pictures\\broken.jpg", CDataFolders::kImagesTask), u"\\My Pictures\\broken.jpg");
  EXPECT_TRUE(fs::DirectoryExists(Folder(CDataFolders::kImagesTask)));
}

// Choosing again the picture that lives in the chosen-picture folder keeps it.
TEST_F(Appearance, PictureFromItsOwnFolderSurvivesTheFolderBeingReplaced) {
  const std::string small = Jpeg(200, 100, 0xFF00AA00);
  dir.Write("Program Files/Daymire/Images/NoItems/mine.jpg", small);
  const std::u16string inside = Folder(CDataFolders::kImagesNoItems) + u"mine.jpg";
  // A small picture already inside the target folder keeps its path and bytes, even though the
  // import replaces that folder.
  EXPECT_EQ(ImportPicture(inside, CDataFolders::kImagesNoItems), inside);
  EXPECT_EQ(fs::ReadFile(inside).value_or(""), small);

  dir.Write("Program Files/Daymire/Images/NoItems/big.jpg", Jpeg(800, 400));
  const std::u16string big = Folder(CDataFolders::kImagesNoItems) + u"big.jpg";
  const std::u16string made = ImportPicture(big, CDataFolders::kImagesNoItems);
  // 800 by 400 scaled to 320 wide gives 160 high, saved as big.bmp beside the source.
  EXPECT_EQ(made, Folder(CDataFolders::kImagesNoItems) + u"big.bmp");
  int w = 0, h = 0;
  ASSERT_TRUE(PictureSize(made, w, h));
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 160);
}

TEST_F(Appearance, ThemeAppliedAfterBackupAndBackupRestoresColoursAndPictures) {
  colours.SetFromText(u"Appt", u"00102030");
  dir.Write("My Pictures/sea.jpg", Jpeg(100, 80));
  Set(u"App.ImgNoItems", u"\\My Pictures\\sea.jpg");
  // The colour file bytes before the theme, compared below with the backup and with the restored
  // colours.
  const std::string before = colours.SaveToBytes();
  WriteTheme("Ocean", u"Appt=00aabbcc\r\nList.Bkgd=00010203\r\n");
  dir.Write("Program Files/Daymire/Themes/Ocean/noitems.bmp",
            plat::imaging::EncodeBmp(plat::imaging::MakeImage(60, 40, 0xFF0000FF)));

  ASSERT_EQ(ApplyTheme(Ctx(), u"Ocean"), ThemeResult::kApplied);
  // The theme's 00aabbcc reads back as 0x00CCBBAA, its three colour bytes in reverse order.
  EXPECT_EQ(colours.Colour(u"Appt"), 0x00CCBBAAu);
  EXPECT_EQ(colours.Colour(u"Month.Bkgd"), 0x00FFFDF0u);  // not in the theme: its default
  EXPECT_EQ(Text(u"App.Theme"), u"Ocean");
  // The theme's noitems.bmp becomes the no-items picture, used from the theme folder; the
  // appointment picture, which the theme lacks, stays empty.
  EXPECT_EQ(Text(u"App.ImgNoItems"), Folder(CDataFolders::kThemes) + u"Ocean\\noitems.bmp");
  EXPECT_EQ(Text(u"App.ImgApptPrv"), u"");
  const std::u16string backup = Folder(CDataFolders::kThemesBackup);
  // Applying first backs up the old colours and copies the old no-items picture into the backup as
  // noitems.jpg, keeping its extension.
  EXPECT_EQ(fs::ReadFile(backup + u"colors.dat").value_or(""), before);
  EXPECT_EQ(fs::ReadFile(backup + u"noitems.jpg"), fs::ReadFile(u"\\My Pictures\\sea.jpg"));
  // The backup is listed as a theme, My Backup, before Ocean.
  EXPECT_EQ(ThemeFolders(u"colors.dat"), (std::vector<std::u16string>{u"My Backup", u"Ocean"}));

  // Theme names match in any case. Applying the backup restores the colours and the picture, and
  // the backup's own files are not overwritten.
  ASSERT_EQ(ApplyTheme(Ctx(), u"my backup"), ThemeResult::kApplied);
  EXPECT_EQ(colours.SaveToBytes(), before);
  EXPECT_EQ(fs::ReadFile(Text(u"App.ImgNoItems")), fs::ReadFile(u"\\My Pictures\\sea.jpg"));
  EXPECT_EQ(fs::ReadFile(backup + u"colors.dat").value_or(""), before);  // the backup was not overwritten
}

TEST_F(Appearance, ThemeIsNotAppliedWhenItsBackupOrColoursFail) {
  colours.SetFromText(u"Appt", u"00102030");
  const std::string before = colours.SaveToBytes();
  WriteTheme("Ocean", u"Appt=00aabbcc\r\n");
  // A file where the backup folder should be: the backup cannot be written.
  dir.Write("Program Files/Daymire/Themes/My Backup", "in the way");
  // A failed backup leaves the colours and the theme name untouched. ResetAppearance, which also
  // backs up first, fails for the same reason.
  EXPECT_EQ(ApplyTheme(Ctx(), u"Ocean"), ThemeResult::kBackupFailed);
  EXPECT_EQ(colours.SaveToBytes(), before);
  EXPECT_EQ(Text(u"App.Theme"), u"");
  EXPECT_FALSE(ResetAppearance(Ctx()));
  EXPECT_EQ(colours.SaveToBytes(), before);

  ASSERT_TRUE(fs::DeleteFile(Folder(CDataFolders::kThemes) + u"My Backup"));
  WriteTheme("Bad", u"this is no colour file\r\n");
  // A colour file that cannot be read gives kColoursFailed and also leaves everything as it was.
  EXPECT_EQ(ApplyTheme(Ctx(), u"Bad"), ThemeResult::kColoursFailed);
  EXPECT_EQ(colours.SaveToBytes(), before);
  EXPECT_EQ(Text(u"App.Theme"), u"");
}

TEST_F(Appearance, BackupPicturesAreNeverCopiedOntoThemselvesNorDeletedWhileInUse) {
  const std::string sea = Jpeg(100, 80);
  dir.Write("My Pictures/sea.jpg", sea);
  Set(u"App.ImgTaskPrv", u"\\My Pictures\\sea.jpg");
  WriteTheme("Ocean", u"Appt=00aabbcc\r\n");
  ASSERT_EQ(ApplyTheme(Ctx(), u"Ocean"), ThemeResult::kApplied);
  ASSERT_EQ(ApplyTheme(Ctx(), u"My Backup"), ThemeResult::kApplied);
  // The picture fits the screen, so it is used from the backup itself.
  const std::u16string inBackup = Folder(CDataFolders::kThemesBackup) + u"taskbkg.jpg";
  ASSERT_EQ(Text(u"App.ImgTaskPrv"), inBackup);

  // Backing up again would copy that picture onto itself; the call must still succeed and leave
  // its bytes whole.
  EXPECT_TRUE(BackupAppearance(Ctx()));  // the picture is its own backup
  EXPECT_EQ(fs::ReadFile(inBackup).value_or(""), sea);

  // Deleting the backup first moves the picture still in use into the task pictures folder and
  // points the setting there.
  ASSERT_TRUE(DeleteBackup(Ctx()));
  EXPECT_FALSE(fs::DirectoryExists(Folder(CDataFolders::kThemesBackup)));
  const std::u16string moved = Text(u"App.ImgTaskPrv");
  EXPECT_EQ(moved, Folder(CDataFolders::kImagesTask) + u"taskbkg.jpg");
  EXPECT_EQ(fs::ReadFile(moved).value_or(""), sea);
}

TEST_F(Appearance, BuiltInLookIsTakenAfterABackup) {
  colours.SetFromText(u"Appt", u"00102030");
  Set(u"App.Theme", u"Ocean");
  const std::string before = colours.SaveToBytes();
  ASSERT_TRUE(ResetAppearance(Ctx()));
  // Reset saves the old colours to the backup, then sets the built-in colours and clears the theme
  // name.
  EXPECT_EQ(colours.Colour(u"Appt"), 0x00814F25u);
  EXPECT_EQ(Text(u"App.Theme"), u"");
  EXPECT_EQ(fs::ReadFile(Folder(CDataFolders::kThemesBackup) + u"colors.dat").value_or(""), before);
  // RenewBackup overwrites the backup with the colours now in use.
  ASSERT_TRUE(RenewBackup(Ctx()));
  EXPECT_EQ(fs::ReadFile(Folder(CDataFolders::kThemesBackup) + u"colors.dat").value_or(""), colours.SaveToBytes());
}

}  // namespace
