// The program's data folders and files, all below the folder of the program
// file: the settings, colour and category files in the program folder; icon
// sets, category icons, themes, downloaded updates and default pictures in
// sub-folders. Paths are device paths with a trailing backslash on folders.
//
// Built on the user-interface thread at start-up (and on Refresh); read by
// every thread afterwards. Rebuilding while other threads read is not allowed.
#pragma once

#include <cstdint>

#include "base/CeString.h"

class CDataFolders {
 public:
  // Folder indexes of FolderPath.
  enum Folder : int {
    kProgram = 0,
    kIcons = 1,
    kAssigned = 2,
    kThemes = 3,
    kOem = 4,  // built, never handed out
    kViews = 5,
    kUpdates = 6,
    kImages = 7,
    kImagesAppt = 8,
    kImagesTask = 9,
    kImagesNoItems = 10,
    kThemesBackup = 11,
  };
  // File indexes of DataFile.
  enum File : int {
    kSettingsFile = 0,
    kColoursFile = 1,
    kCategoryFile = 2,
    kNoItemsPicture = 5,
    kApptPicture = 6,
    kTaskPicture = 7,
  };

  // Computes every path from the path of the program file (the program
  // folder is that path up to and including its last backslash; the root
  // when the path has none).
  void BuildPaths(const char16_t* programFile);
  // Creates Assigned, Themes, Views, Updates and Images; existing folders are
  // left alone, failures are ignored (the writers fail on their own later).
  void CreateFolders() const;
  // Deletes a left-over "DaymireUpdate.cab" in the Updates folder, and what
  // an interrupted download left beside it. True when a package was deleted.
  bool DeleteLeftOverUpdate() const;

  // 0 to 11 as in Folder; the empty text for 4 and for any other index.
  CeString FolderPath(int index) const;
  // The path (or with nameOnly the bare name) of a data file; empty for
  // indexes outside File.
  CeString DataFile(int index, bool nameOnly = false) const;
  // 0 "noitems.bmp", 1 "apptbkg.bmp", 2 "taskbkg.bmp", 3 "noitems",
  // 4 "apptbkg", 5 "taskbkg", 6 "palette.dat", 7 "colors.dat", 8 "My Backup".
  static CeString DefaultName(int index);
  // Looks in folder for name + ".bmp", ".jpg", ".gif" in that order; the first
  // that exists gives the path. A backslash is added after folder when missing.
  static bool FindPicture(const char16_t* folder, const char16_t* name, CeString& path);

  // The update package's name and full path.
  static const char16_t* UpdatePackageName() { return u"DaymireUpdate.cab"; }
  CeString UpdatePackagePath() const;

 private:
  CeString programFolder_;
  CeString folders_[8];  // 0 to 7
  CeString files_[3];    // 0 to 2
  CeString pictures_[3]; // files 5 to 7
};

// The program's paths, owned for the whole run (the application object hands
// them out).
CDataFolders& DataFolders();
