// File lists: the names of one folder's entries, in the order the platform's
// listing gives them, filtered by the list's Accept. Folders (icon sets,
// themes, palettes) and icon files are listed this way.
//
// A list is filled in one pass over the folder into a container that grows as
// it is filled, so entries made or removed while it is read can only be
// listed or not: nothing is counted first and filled later.
//
// Threads: a list belongs to the thread that fills it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/DeviceFs.h"

class CFileList {
 public:
  // The longest folder path a list keeps (a longer one gives an empty list).
  static constexpr std::size_t kMaxFolder = 259;

  CFileList() = default;
  virtual ~CFileList() = default;

  // Lists folder (a trailing backslash is added when missing) with pattern
  // ("*.*" when empty); returns the number of names stored.
  int Fill(std::u16string_view folder, std::u16string_view pattern = u"");
  void Clear();
  int Count() const { return static_cast<int>(names_.size()); }
  // The name (empty outside the range).
  std::u16string Name(int index) const;
  bool NameCopy(int index, std::u16string& out) const;
  // Folder + name (empty outside the range).
  std::u16string FullPath(int index) const;
  bool FullPathCopy(int index, std::u16string& out) const;
  const std::u16string& Folder() const { return folder_; }
  // The index of a name compared without case; -1 when absent.
  int Find(std::u16string_view name) const;

 protected:
  virtual bool Accept(const plat::fs::FolderEntry& entry) const { return true; }

 private:
  std::u16string folder_;
  std::vector<std::u16string> names_;
};

// Sub-folders only.
class CFileListFolders : public CFileList {
 protected:
  bool Accept(const plat::fs::FolderEntry& entry) const override { return entry.directory; }
};

// Files named "*.ico" (compared without case) with at least one character
// before the extension.
class CFileListIcons : public CFileList {
 protected:
  bool Accept(const plat::fs::FolderEntry& entry) const override;
};

// Files (not folders) whose names match one of the patterns ("*.ics"),
// compared without case.
class CFileListPatterns : public CFileList {
 public:
  explicit CFileListPatterns(std::vector<std::u16string> patterns) : patterns_(std::move(patterns)) {}

 protected:
  bool Accept(const plat::fs::FolderEntry& entry) const override;

 private:
  std::vector<std::u16string> patterns_;
};
