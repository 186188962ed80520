// CFileChooserDlg: a file to read, or a folder to write into, chosen from the
// device's folders (the program's own chooser, where the desktop offers none).
// The list shows "..", the sub-folders and, to read, the files that match the
// patterns, each group sorted by name without case; a folder opens, ".." goes
// up. To write, the first row ("Save here") takes the folder shown. Keys
// alone do it all: Up/Down, Enter, the Cancel soft key.
//
// Threads: the window thread.
#pragma once

#include <string>
#include <vector>

#include "settings/pages/SettingsDlgBase.h"

class CFileChooserDlg : public CSettingsDlg_Base {
 public:
  static constexpr std::uint32_t kRowHere = 1;
  static constexpr std::uint32_t kRowUp = 2;
  static constexpr std::uint32_t kRowFirst = 100;

  enum class Mode { kOpenFile, kChooseFolder };

  // patterns: the files offered to read ("*.ics"); unused for a folder.
  CFileChooserDlg(Mode mode, std::vector<std::u16string> patterns)
      : mode_(mode), patterns_(std::move(patterns)) {}

  // True when a file (or folder, with a trailing backslash) was chosen; its
  // device path in `path`. start: the folder to open first (the nearest
  // existing folder of that path).
  bool Run(plat::ui::WindowId owner, const std::u16string& title, const std::u16string& start,
           std::u16string& path);
  const std::u16string& Folder() const { return folder_; }

  std::intptr_t OnInitDialog(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                             unsigned initFlags) override;
  void PopulateOptions(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam) override;
  int OnOptionAction(int rowIndex, std::uint32_t rowId, char16_t key) override;
  void OnCommand(plat::ui::WindowId w, std::uint32_t id, plat::ui::WindowId control,
                 std::uint32_t code) override;
  void Accept() override { EndDialogWith(0); }

 private:
  struct Entry {
    std::u16string name;
    bool folder = false;
  };
  void Open(const std::u16string& folder);

  Mode mode_;
  std::vector<std::u16string> patterns_;
  std::u16string folder_;
  std::vector<Entry> entries_;
  std::u16string chosen_;
};
