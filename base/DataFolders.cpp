/*
 * Computes, from the program file's path, the paths of the program folder, its seven sub-folders,
 * three data files and three default pictures, and hands them out by index. The lookups only join
 * text onto stored paths, so BuildPaths must run before any of them returns more than empty text.
 * CreateFolders and DeleteLeftOverUpdate act on the device file system through those stored paths
 * and do nothing for paths that are still empty. FindPicture is static and needs no built paths.
 * DataFolders gives the one instance used for the whole run.
 */
#include "base/DataFolders.h"

#include <string>

#include "platform/fs/DeviceFs.h"

namespace {

// Index 0 is empty because folder 0 is the program folder itself, which BuildPaths sets directly;
// indexes 1 to 7 follow the order of the Folder enum.
const char16_t* const kFolderNames[8] = {u"", u"Icons", u"Assigned", u"Themes",
                                         u"OEM", u"Views", u"Updates", u"Images"};
const char16_t* const kFileNames[3] = {u"daymire.dat", u"daymirecolors.dat", u"categoryinfo.dat"};
// Indexes 0 to 2 are the picture file names that BuildPaths joins onto Images. Index 8 names the
// backup folder under Themes.
const char16_t* const kDefaultNames[9] = {u"noitems.bmp", u"apptbkg.bmp", u"taskbkg.bmp",
                                          u"noitems",     u"apptbkg",     u"taskbkg",
                                          u"palette.dat", u"colors.dat",  u"My Backup"};

// Appends name to parent without adding a separator first, so parent must already end in a
// backslash. With folder set, a trailing backslash is added: Join(u"\\Prog\\", u"Icons", true)
// gives "\\Prog\\Icons\\".
CeString Join(const CeString& parent, const char16_t* name, bool folder) {
  CeString path = parent;
  path.Append(name);
  if (folder) path.Append(u"\\");
  return path;
}

}  // namespace

void CDataFolders::BuildPaths(const char16_t* programFile) {
  const std::u16string_view file = programFile ? std::u16string_view(programFile) : std::u16string_view();
  // The substring keeps the backslash, so "\\Apps\\x.exe" gives the folder "\\Apps\\". A null
  // programFile gives an empty view, rfind returns npos, and the root is used.
  const std::size_t slash = file.rfind(u'\\');
  // Without a folder in the program's path the root stands in for it.
  programFolder_ = CeString(slash == std::u16string_view::npos ? std::u16string_view(u"\\") : file.substr(0, slash + 1));
  folders_[kProgram] = programFolder_;
  // Starts at 1 because folder 0 was set above; the OEM folder at 4 is built like the others.
  for (int i = 1; i < 8; ++i) folders_[i] = Join(programFolder_, kFolderNames[i], true);
  for (int i = 0; i < 3; ++i) files_[i] = Join(programFolder_, kFileNames[i], false);
  // The pictures are joined onto folders_[kImages], so this must run after the folder loop.
  for (int i = 0; i < 3; ++i) pictures_[i] = Join(folders_[kImages], kDefaultNames[i], false);
}

void CDataFolders::CreateFolders() const {
  // The program, Icons and OEM folders are not created here.
  for (int i : {kAssigned, kThemes, kViews, kUpdates, kImages}) {
    if (!folders_[i].IsEmpty()) plat::fs::CreateDirectory(folders_[i].View());
  }
}

CeString CDataFolders::UpdatePackagePath() const {
  return Join(folders_[kUpdates], UpdatePackageName(), false);
}

bool CDataFolders::DeleteLeftOverUpdate() const {
  // An empty Updates path means BuildPaths has not run, so no file is touched.
  if (folders_[kUpdates].IsEmpty()) return false;
  const CeString package = UpdatePackagePath();
  // What an interrupted download left beside it (never offered) goes too.
  for (const char16_t* side : {u".download", u".download.part"}) {
    const std::u16string path = std::u16string(package.View()) + side;
    if (plat::fs::FileExists(path)) plat::fs::DeleteFile(path);
  }
  // Whether the side files were deleted does not change the result. True only when the package
  // existed and its deletion succeeded.
  return plat::fs::FileExists(package.View()) && plat::fs::DeleteFile(package.View());
}

CeString CDataFolders::FolderPath(int index) const {
  switch (index) {
    case kProgram: case kIcons: case kAssigned: case kThemes: case kViews: case kUpdates: case kImages:
      return folders_[index];
    // The Images and Themes sub-folders are joined at each call and not stored.
    case kImagesAppt: return Join(folders_[kImages], u"Appt", true);
    case kImagesTask: return Join(folders_[kImages], u"Task", true);
    case kImagesNoItems: return Join(folders_[kImages], u"NoItems", true);
    case kThemesBackup: return Join(folders_[kThemes], kDefaultNames[8], true);
    default: return CeString();
  }
}

CeString CDataFolders::DataFile(int index, bool nameOnly) const {
  if (index >= 0 && index < 3) return nameOnly ? CeString(kFileNames[index]) : files_[index];
  // Indexes 3 and 4 fall through to the empty text. Indexes 5 to 7 map to entry 0 to 2 of
  // pictures_ and of the default names, so kApptPicture (6) gives "apptbkg.bmp".
  if (index >= 5 && index < 8) return nameOnly ? CeString(kDefaultNames[index - 5]) : pictures_[index - 5];
  return CeString();
}

CeString CDataFolders::DefaultName(int index) {
  return index >= 0 && index < 9 ? CeString(kDefaultNames[index]) : CeString();
}

bool CDataFolders::FindPicture(const char16_t* folder, const char16_t* name, CeString& path) {
  if (!folder || !name) return false;
  CeString base(folder);
  // An empty folder becomes "\\", so the name is looked for in the root.
  if (base.IsEmpty() || base.View().back() != u'\\') base.Append(u"\\");
  base.Append(name);
  for (const char16_t* ext : {u".bmp", u".jpg", u".gif"}) {
    CeString candidate = base;
    candidate.Append(ext);
    if (plat::fs::FileExists(candidate.View())) {
      path = candidate;
      return true;
    }
  }
  return false;
}

// A function-local static, built on the first call.
CDataFolders& DataFolders() {
  static CDataFolders folders;
  return folders;
}
