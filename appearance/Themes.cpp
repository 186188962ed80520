/*
 * Applies, backs up, resets and removes the saved appearance: the colour scheme plus the three
 * picture options listed in kPictures. BackupAppearance writes the colours to colors.dat and
 * copies each picture option's file into the backup folder under its short name. ApplyTheme makes
 * that backup first (except when applying the backup itself), then loads the theme's colours,
 * clears the picture options and imports the pictures the theme folder holds. DeleteBackup first
 * copies any picture still used from the backup into its own folder, and RenewBackup deletes and
 * then rebuilds the backup.
 */
#include "appearance/Themes.h"

#include "appearance/ColorScheme.h"
#include "appearance/FileList.h"
#include "appearance/ImageCache.h"
#include "appearance/PictureImport.h"
#include "base/DataFolders.h"
#include "base/Log.h"
#include "platform/fs/DeviceFs.h"
#include "platform/text/Utf.h"
#include "settings/OptionStore.h"

namespace fs = plat::fs;

namespace {

// Each entry gives the option key, the file stem used in theme and backup folders, and the data
// folder the picture is imported into.
constexpr ThemePicture kPictures[kThemePictureCount] = {
    {u"App.ImgNoItems", u"noitems", CDataFolders::kImagesNoItems},
    {u"App.ImgApptPrv", u"apptbkg", CDataFolders::kImagesAppt},
    {u"App.ImgTaskPrv", u"taskbkg", CDataFolders::kImagesTask},
};
// The extensions a backed-up picture may carry; BackupPicture checks each one to remove stale
// copies.
constexpr const char16_t* kPictureExtensions[] = {u".bmp", u".jpg", u".gif"};

// Callers append file names directly and cut the last character, so these paths are taken to end
// in a separator.
std::u16string Folder(int index) { return std::u16string(DataFolders().FolderPath(index).View()); }

// An empty conversion never counts as a match, so two paths that both fail to convert are treated
// as different.
bool SameFile(std::u16string_view a, std::u16string_view b) {
  const std::string la = fs::ToLinuxPath(a);
  return !la.empty() && la == fs::ToLinuxPath(b);
}

std::u16string_view FileNameOf(std::u16string_view path) {
  const std::size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// A key with no option is ignored silently.
void SetText(COptionStore& settings, std::u16string_view key, std::u16string_view value) {
  if (COption* o = settings.FindByKey(key)) o->FromVariant(COptionValue::Text(std::u16string(value)));
}

void ReleasePicture(const AppearanceContext& ctx) {
  if (ctx.images) ctx.images->ReleaseBitmap(4);
}

// Copies one picture option's file into the backup under `name` + its
// extension; other copies of that picture are removed so that the backup
// holds exactly the current one.
bool BackupPicture(const std::u16string& backup, const std::u16string& path, const char16_t* name) {
  // For example, path "...\x.jpg" with name "apptbkg" gives target backup+"apptbkg.jpg"; the loop
  // then removes apptbkg.bmp and apptbkg.gif.
  const std::size_t dot = path.rfind(u'.');
  const bool copyable = !path.empty() && dot != std::u16string::npos && fs::FileExists(path);
  const std::u16string target = copyable ? backup + name + path.substr(dot) : std::u16string();
  // Copies equal to path are kept, because the option may already point into the backup, and so is
  // the target, which the copy overwrites.
  for (const char16_t* ext : kPictureExtensions) {
    const std::u16string other = backup + name + ext;
    if (fs::FileExists(other) && !SameFile(other, path) && !SameFile(other, target)) fs::DeleteFile(other);
  }
  // An empty option or a missing file only removes the old copies and still counts as success.
  if (!copyable) return true;
  if (SameFile(path, target)) return true;  // already there: never copied onto itself
  if (fs::CopyFile(path, target, false)) return true;
  LogFormat(u"Backup: %s could not be copied to %s.", path.c_str(), target.c_str());
  return false;
}

}  // namespace

const ThemePicture* ThemePictures() { return kPictures; }

// The comparison ignores case.
bool IsBackupName(std::u16string_view name) { return plat::EqualNoCase(name, kBackupName); }

std::vector<std::u16string> ThemeFolders(std::u16string_view file) {
  std::vector<std::u16string> out;
  CFileListFolders folders;
  folders.Fill(Folder(CDataFolders::kThemes));
  // Subfolders keep the file list's order, and the list stops at kMaxThemeFolders.
  for (int i = 0; i < folders.Count() && static_cast<int>(out.size()) < kMaxThemeFolders; ++i)
    if (fs::FileExists(folders.FullPath(i) + u"\\" + std::u16string(file))) out.push_back(folders.Name(i));
  return out;
}

bool BackupAppearance(const AppearanceContext& ctx) {
  if (!ctx.colours || !ctx.settings) return false;
  const std::u16string backup = Folder(CDataFolders::kThemesBackup);
  // An empty backup path is logged with an empty name.
  if (backup.empty() || !fs::CreateDirectories(backup)) {
    LogFormat(u"Backup: the folder %s cannot be made.", backup.c_str());
    return false;
  }
  bool ok = fs::WriteFileAtomic(backup + u"colors.dat", ctx.colours->SaveToBytes());
  if (!ok) LogFormat(u"Backup: %scolors.dat cannot be written.", backup.c_str());
  // BackupPicture is called before "&& ok" so every picture is still copied after an earlier
  // failure.
  for (const ThemePicture& p : kPictures)
    ok = BackupPicture(backup, ctx.settings->TextValue(p.option), p.name) && ok;
  return ok;
}

ThemeResult ApplyTheme(const AppearanceContext& ctx, std::u16string_view name) {
  // Every early failure is reported as kColoursFailed.
  if (!ctx.colours || !ctx.settings || name.empty()) return ThemeResult::kColoursFailed;
  const std::u16string folder = Folder(CDataFolders::kThemes) + std::u16string(name) + u"\\";
  const std::u16string colours = folder + u"colors.dat";
  if (!fs::FileExists(colours)) return ThemeResult::kColoursFailed;
  const bool backup = IsBackupName(name);
  // The backup is made before anything changes, so a failed backup leaves the current appearance
  // untouched.
  if (!backup && !BackupAppearance(ctx)) return ThemeResult::kBackupFailed;
  if (!ctx.colours->LoadColourFile(colours)) return ThemeResult::kColoursFailed;
  SetText(*ctx.settings, u"App.Theme", name);
  // All three options are cleared first, so a theme that lacks a picture leaves that option empty
  // instead of keeping the old picture.
  for (const ThemePicture& p : kPictures) SetText(*ctx.settings, p.option, u"");
  for (const ThemePicture& p : kPictures) {
    CeString picture;
    // The import result is ignored; ImportPicture falls back to the theme file's own path when it
    // cannot reduce the picture.
    if (CDataFolders::FindPicture(folder.c_str(), p.name, picture))
      ImportPictureInto(*ctx.settings, p.option, picture.View(), p.folder);
  }
  // Runs once every option has its new value.
  ReleasePicture(ctx);
  return ThemeResult::kApplied;
}

bool ResetAppearance(const AppearanceContext& ctx) {
  if (!ctx.colours || !ctx.settings || !BackupAppearance(ctx)) return false;
  ctx.colours->ResetById(0);
  ctx.colours->PassEventColour();
  SetText(*ctx.settings, u"App.Theme", u"");
  for (const ThemePicture& p : kPictures) SetText(*ctx.settings, p.option, u"");
  ReleasePicture(ctx);
  return true;
}

bool DeleteBackup(const AppearanceContext& ctx) {
  const std::u16string backup = Folder(CDataFolders::kThemesBackup);
  if (backup.empty()) return false;
  // A backup folder that does not exist counts as already deleted.
  if (!fs::DirectoryExists(backup)) return true;
  if (ctx.settings) {
    const std::string inside = fs::ToLinuxPath(backup.substr(0, backup.size() - 1)) + "/";
    for (const ThemePicture& p : kPictures) {
      const std::u16string path = ctx.settings->TextValue(p.option);
      const std::string where = fs::ToLinuxPath(path);
      // Options that are empty, lie outside the backup or name a missing file are left as they
      // are.
      if (path.empty() || where.compare(0, inside.size(), inside) != 0 || !fs::FileExists(path)) continue;
      // The picture in use moves to its own folder before the backup goes.
      const std::u16string target = Folder(p.folder);
      // The picture's own folder is emptied first, so only the moved picture remains there.
      fs::DeleteTree(target.substr(0, target.size() - 1));
      const std::u16string moved = target + std::u16string(FileNameOf(path));
      // On failure, the options of pictures already moved keep their new paths and the backup
      // stays.
      if (!fs::CreateDirectories(target) || !fs::CopyFile(path, moved, false)) {
        LogFormat(u"The backup is kept: %s is in use and cannot be moved.", path.c_str());
        return false;
      }
      // The option is repointed before the backup is removed, so it never names a deleted file.
      SetText(*ctx.settings, p.option, moved);
    }
    ReleasePicture(ctx);
  }
  return fs::DeleteTree(backup.substr(0, backup.size() - 1));
}

// A new backup is made only when the old one was deleted.
bool RenewBackup(const AppearanceContext& ctx) { return DeleteBackup(ctx) && BackupAppearance(ctx); }
