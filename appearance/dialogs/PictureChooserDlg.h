// CPictureChooserDlg: a picture file (bmp, jpg, gif or png) chosen from the
// device's folders. The list shows the folder's sub-folders and pictures; a
// folder opens, ".." goes up, a picture is chosen. It starts in
// "\My Documents\My Pictures" (or the nearest folder of that path that
// exists).
//
// Threads: the window thread.
#pragma once

#include <string>
#include <vector>

#include "settings/pages/SettingsDlgBase.h"

class CPictureChooserDlg : public CSettingsDlg_Base {
 public:
  static constexpr std::uint32_t kRowUp = 1;
  static constexpr std::uint32_t kRowFirst = 100;

  // True when a picture was chosen (its device path in `path`). start: the
  // folder to open (empty: the pictures folder).
  bool Run(plat::ui::WindowId owner, std::u16string& path, const std::u16string& start = {});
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

  std::u16string folder_;
  std::vector<Entry> entries_;
  std::u16string chosen_;
};
