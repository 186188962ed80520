// Themes: folders under the Themes folder holding a colour file "colors.dat"
// (a colour scheme file) and optionally the pictures "noitems", "apptbkg" and
// "taskbkg" (bmp, jpg or gif). Before a theme is applied, the user's own
// colours and pictures are saved in the backup folder "My Backup" inside the
// Themes folder, which then is a theme like any other.
//
// The rules that keep the user's look safe:
//   - a theme is applied only after its backup was written in full;
//   - a theme whose colour file does not load changes nothing;
//   - a file is never copied onto itself (a picture already in the backup);
//   - deleting the backup first moves the pictures the options point to out
//     of it, so no picture in use is deleted.
//
// Threads: the window thread (options, colour scheme and data folders).
#pragma once

#include <string>
#include <string_view>
#include <vector>

class CColorScheme;
class COptionStore;
class CImageCache;

// What the theme operations work on (owned by the application object).
struct AppearanceContext {
  CColorScheme* colours = nullptr;
  COptionStore* settings = nullptr;
  CImageCache* images = nullptr;  // may be null: no picture to release
};

// The three pictures: their option, their name in a theme and the folder
// (data folder index) an imported one goes to.
struct ThemePicture {
  const char16_t* option;
  const char16_t* name;
  int folder;
};
const ThemePicture* ThemePictures();  // three entries: noitems, apptbkg, taskbkg
inline constexpr int kThemePictureCount = 3;
// The most themes or palettes offered in a menu or list.
inline constexpr int kMaxThemeFolders = 48;

inline constexpr char16_t kBackupName[] = u"My Backup";
bool IsBackupName(std::u16string_view name);

// The names of the Themes folder's sub-folders that hold `file` ("colors.dat"
// for themes, "palette.dat" for palettes), in listing order, at most 48.
std::vector<std::u16string> ThemeFolders(std::u16string_view file);

// Saves the colours as "colors.dat" and copies the three pictures into the
// backup folder. True only when everything was written (a picture option that
// is empty, names a missing file or a path without a full stop has nothing
// to copy and counts as written).
bool BackupAppearance(const AppearanceContext& ctx);

enum class ThemeResult {
  kApplied,
  kBackupFailed,   // nothing was changed
  kColoursFailed,  // the theme's colour file did not load; nothing was changed
};
// Applies the theme folder `name`: the backup first (not for the backup
// itself), then its colours, "App.Theme", and its pictures imported.
ThemeResult ApplyTheme(const AppearanceContext& ctx, std::u16string_view name);
// The built-in look: backup first, then every colour to its default and the
// theme and picture options emptied. False (nothing changed) when the backup
// could not be written.
bool ResetAppearance(const AppearanceContext& ctx);
// Deletes the backup folder; the pictures in use that lie in it are moved to
// their chosen-picture folders first. True when the folder is gone.
bool DeleteBackup(const AppearanceContext& ctx);
// A fresh backup of the current look.
bool RenewBackup(const AppearanceContext& ctx);
