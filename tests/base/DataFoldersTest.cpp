/*
 * Checks the folder table built from the program's path. BuildPaths must run first; after it,
 * FolderPath and DataFile answer by index, CreateFolders makes the written folders that are
 * missing, FindPicture looks for an image under three extensions, and DeleteLeftOverUpdate clears
 * update files. SetUp points the device file system at a temporary root, so each test starts from
 * an empty tree. Linux maps a program-relative name to the real path below that root, so the tests
 * can inspect what the device-path calls did.
 */
#include "base/DataFolders.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs/DeviceFs.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

class DataFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::fs::SetRoot(dir_.str());
    // The folder part of this path, with its closing backslash, becomes index 0, and the other
    // folders sit below it.
    folders_.BuildPaths(u"\\Program Files\\Daymire\\Daymire.exe");
  }
  fs::path Linux(const char* relative) const { return dir_.path() / "Program Files" / "Daymire" / relative; }

  dmtest::TempDir dir_;
  CDataFolders folders_;
};

TEST_F(DataFoldersTest, PathsByIndex) {
  const struct {
    int index;
    const char16_t* path;
  } folders[] = {
      {0, u"\\Program Files\\Daymire\\"},
      {1, u"\\Program Files\\Daymire\\Icons\\"},
      {2, u"\\Program Files\\Daymire\\Assigned\\"},
      {3, u"\\Program Files\\Daymire\\Themes\\"},
      {4, u""},
      {5, u"\\Program Files\\Daymire\\Views\\"},
      {6, u"\\Program Files\\Daymire\\Updates\\"},
      {7, u"\\Program Files\\Daymire\\Images\\"},
      {8, u"\\Program Files\\Daymire\\Images\\Appt\\"},
      {9, u"\\Program Files\\Daymire\\Images\\Task\\"},
      {10, u"\\Program Files\\Daymire\\Images\\NoItems\\"},
      {11, u"\\Program Files\\Daymire\\Themes\\My Backup\\"},
      {12, u""},
      {-1, u""},
  };
  // Indexes 4 and 12 and the negative index give an empty string instead of a path.
  for (const auto& f : folders) EXPECT_EQ(folders_.FolderPath(f.index).View(), f.path) << f.index;

  const struct {
    int index;
    const char16_t* path;
    const char16_t* name;
  } files[] = {
      {0, u"\\Program Files\\Daymire\\daymire.dat", u"daymire.dat"},
      {1, u"\\Program Files\\Daymire\\daymirecolors.dat", u"daymirecolors.dat"},
      {2, u"\\Program Files\\Daymire\\categoryinfo.dat", u"categoryinfo.dat"},
      {3, u"", u""},
      {5, u"\\Program Files\\Daymire\\Images\\noitems.bmp", u"noitems.bmp"},
      {6, u"\\Program Files\\Daymire\\Images\\apptbkg.bmp", u"apptbkg.bmp"},
      {7, u"\\Program Files\\Daymire\\Images\\taskbkg.bmp", u"taskbkg.bmp"},
      {8, u"", u""},
  };
  for (const auto& f : files) {
    EXPECT_EQ(folders_.DataFile(f.index).View(), f.path) << f.index;
    // Passing true returns only the file name; indexes 3 and 8 are empty in both forms.
    EXPECT_EQ(folders_.DataFile(f.index, true).View(), f.name) << f.index;
  }
  // DefaultName has its own numbering: 6 gives a file name, 8 a folder name, and 9 lies past its
  // end and gives an empty string.
  EXPECT_EQ(CDataFolders::DefaultName(6).View(), u"palette.dat");
  EXPECT_EQ(CDataFolders::DefaultName(8).View(), u"My Backup");
  EXPECT_EQ(CDataFolders::DefaultName(9).View(), u"");

  CDataFolders rootOnly;
  // A bare file name with no folder puts the program folder at the root, so Themes becomes
  // "\Themes\" and the settings file sits directly under the root.
  rootOnly.BuildPaths(u"Daymire.exe");
  EXPECT_EQ(rootOnly.FolderPath(CDataFolders::kThemes).View(), u"\\Themes\\");
  EXPECT_EQ(rootOnly.DataFile(CDataFolders::kSettingsFile).View(), u"\\daymire.dat");
}

TEST_F(DataFoldersTest, CreatesOnlyTheMissingWrittenFolders) {
  dir_.Write("Program Files/Daymire/Themes/Blue/colors.dat", "x");
  dir_.Write("Program Files/Daymire/Images/noitems.gif", "x");
  // Taken before CreateFolders, so the test can tell that an existing folder was neither recreated
  // nor touched.
  const auto themesTime = fs::last_write_time(Linux("Themes"));
  folders_.CreateFolders();
  for (const char* made : {"Assigned", "Views", "Updates", "Themes", "Images"}) {
    EXPECT_TRUE(fs::is_directory(Linux(made))) << made;
  }
  // Folders that are only read are left alone even when missing, and so is a subfolder of a folder
  // that was created.
  for (const char* notMade : {"Icons", "OEM", "Images/Appt", "Themes/My Backup"}) {
    EXPECT_FALSE(fs::exists(Linux(notMade))) << notMade;
  }
  // Existing folders are left as they were.
  EXPECT_TRUE(fs::exists(Linux("Themes/Blue/colors.dat")));
  EXPECT_TRUE(fs::exists(Linux("Images/noitems.gif")));
  EXPECT_EQ(fs::last_write_time(Linux("Themes")), themesTime);
}

TEST_F(DataFoldersTest, FindPictureTriesBmpThenJpgThenGif) {
  const CeString images = folders_.FolderPath(CDataFolders::kImages);
  CeString path;
  EXPECT_FALSE(CDataFolders::FindPicture(images, u"noitems", path));

  dir_.Write("Program Files/Daymire/Images/noitems.gif", "g");
  // With only the gif present, the gif is found; each later write of a preferred extension takes
  // over, which shows the order bmp, then jpg, then gif.
  ASSERT_TRUE(CDataFolders::FindPicture(images, u"noitems", path));
  EXPECT_EQ(path.View(), u"\\Program Files\\Daymire\\Images\\noitems.gif");

  dir_.Write("Program Files/Daymire/Images/noitems.jpg", "j");
  ASSERT_TRUE(CDataFolders::FindPicture(images, u"noitems", path));
  EXPECT_EQ(path.View(), u"\\Program Files\\Daymire\\Images\\noitems.jpg");

  dir_.Write("Program Files/Daymire/Images/noitems.bmp", "b");
  // A folder without its closing backslash gets one.
  ASSERT_TRUE(CDataFolders::FindPicture(u"\\Program Files\\Daymire\\Images", u"noitems", path));
  EXPECT_EQ(path.View(), u"\\Program Files\\Daymire\\Images\\noitems.bmp");
}

TEST_F(DataFoldersTest, LeftOverUpdatePackageIsDeleted) {
  folders_.CreateFolders();
  // With nothing to delete, the result is false.
  EXPECT_FALSE(folders_.DeleteLeftOverUpdate());
  dir_.Write("Program Files/Daymire/Updates/DaymireUpdate.cab", "package");
  dir_.Write("Program Files/Daymire/Updates/other.cab", "kept");
  // True only when the package file itself was removed; other cab files in the folder stay.
  EXPECT_TRUE(folders_.DeleteLeftOverUpdate());
  EXPECT_FALSE(fs::exists(Linux("Updates/DaymireUpdate.cab")));
  EXPECT_TRUE(fs::exists(Linux("Updates/other.cab")));
  // An interrupted download's files go without a package beside them.
  dir_.Write("Program Files/Daymire/Updates/DaymireUpdate.cab.download", "verified? no");
  dir_.Write("Program Files/Daymire/Updates/DaymireUpdate.cab.download.part", "half");
  // The partial-download files are removed, yet the result is false because no package was
  // deleted.
  EXPECT_FALSE(folders_.DeleteLeftOverUpdate());
  EXPECT_FALSE(fs::exists(Linux("Updates/DaymireUpdate.cab.download")));
  EXPECT_FALSE(fs::exists(Linux("Updates/DaymireUpdate.cab.download.part")));
}

}  // namespace
