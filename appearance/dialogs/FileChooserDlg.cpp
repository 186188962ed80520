/*
 * Walks the device's folders in a list dialog, to pick a file to read or a folder to write into.
 * Run starts in the nearest existing folder of the start path. PopulateOptions fills entries_ with
 * the sorted sub-folders and, in open mode, the sorted matching files, and gives them row ids from
 * kRowFirst; kRowHere and kRowUp come before them. OnOptionAction either opens another folder
 * through Open, which rebuilds the rows, or sets chosen_ and ends the dialog with 1.
 */
#include "appearance/dialogs/FileChooserDlg.h"

#include <algorithm>

#include "appearance/FileList.h"
#include "base/Language.h"
#include "base/StringIds.h"
#include "platform/controls/Menu.h"
#include "platform/fs/DeviceFs.h"
#include "platform/text/Utf.h"

namespace ui = plat::ui;
namespace fs = plat::fs;

namespace {

std::u16string Label(std::uint32_t id, const char16_t* fallback = nullptr) {
  return std::u16string(LoadText(id, fallback).View());
}

// The names of a filled list, sorted without case.
std::vector<std::u16string> Sorted(const CFileList& list) {
  std::vector<std::u16string> names;
  for (int i = 0; i < list.Count(); ++i) names.push_back(list.Name(i));
  std::sort(names.begin(), names.end(),
            [](const std::u16string& a, const std::u16string& b) { return plat::CompareNoCase(a, b) < 0; });
  return names;
}

// The folder itself when it exists, else the nearest existing one above it.
std::u16string NearestFolder(std::u16string folder) {
  if (folder.empty() || folder.back() != u'\\') folder += u'\\';
  while (folder.size() > 1) {
    if (fs::DirectoryExists(folder)) return folder;
    folder.pop_back();
    folder.erase(folder.find_last_of(u'\\') + 1);
  }
  return u"\\";
}

}  // namespace

bool CFileChooserDlg::Run(ui::WindowId owner, const std::u16string& title, const std::u16string& start,
                          std::u16string& path) {
  folder_ = NearestFolder(start);
  chosen_.clear();
  // A result of 1 with no chosen_ counts as nothing chosen, and path is left untouched.
  if (DoModal(owner, kDialogTemplateCaptioned, title, true, -1) != 1 || chosen_.empty()) return false;
  path = chosen_;
  return true;
}

std::intptr_t CFileChooserDlg::OnInitDialog(ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                                            unsigned flags) {
  CSettingsDlg_Base::OnInitDialog(w, wparam, lparam, flags);
  auto bar = ui::Menu::Make();
  bar->Append(kCmdDialogCancel, Label(kStrMenuCancel));
  CreateMenuBar(w, bar);
  return 1;
}

void CFileChooserDlg::PopulateOptions(ui::WindowId, std::uintptr_t, std::intptr_t) {
  // This runs again for each folder opened, so entries_ is cleared first. Row ids index entries_:
  // folders first, then files.
  entries_.clear();
  CFileListFolders folders;
  folders.Fill(folder_);
  for (std::u16string& name : Sorted(folders)) entries_.push_back(Entry{std::move(name), true});
  if (mode_ == Mode::kOpenFile) {
    CFileListPatterns files(patterns_);
    files.Fill(folder_);
    for (std::u16string& name : Sorted(files)) entries_.push_back(Entry{std::move(name), false});
  }
  // The Save here row appears only in folder mode, and the up row everywhere but the root. Folder
  // rows show a trailing backslash.
  if (mode_ == Mode::kChooseFolder) rows_.AddTextRow(kRowHere, Label(kStrSaveHere, u"Save here"), true);
  if (folder_ != u"\\") rows_.AddTextRow(kRowUp, u"..", false);
  for (std::size_t i = 0; i < entries_.size(); ++i)
    rows_.AddTextRow(kRowFirst + static_cast<std::uint32_t>(i),
                     entries_[i].folder ? entries_[i].name + u"\\" : entries_[i].name, entries_[i].folder);
}

void CFileChooserDlg::Open(const std::u16string& folder) {
  folder_ = folder;
  rows_.FreeRows();
  PopulateOptions(window_, 0, 0);
  list_.SetRows(&rows_);
  list_.SelectRow(0);
  list_.RedrawAll();
}

int CFileChooserDlg::OnOptionAction(int, std::uint32_t rowId, char16_t) {
  if (rowId == kRowHere) {
    chosen_ = folder_;
    EndDialogWith(1);
  } else if (rowId == kRowUp) {
    std::u16string up = folder_.substr(0, folder_.size() - 1);
    up.erase(up.find_last_of(u'\\') + 1);
    Open(up.empty() ? u"\\" : up);
  } else if (rowId >= kRowFirst && rowId - kRowFirst < entries_.size()) {
    const Entry& e = entries_[rowId - kRowFirst];
    if (e.folder) {
      Open(folder_ + e.name + u"\\");
    } else {
      chosen_ = folder_ + e.name;
      EndDialogWith(1);
    }
  }
  // Returns 1 for every row id, whether handled or not.
  return 1;
}

void CFileChooserDlg::OnCommand(ui::WindowId w, std::uint32_t id, ui::WindowId control, std::uint32_t code) {
  // Done and OK close with 0, just like Cancel. A choice is made only by acting on a row.
  if (id == kCmdDialogCancel || id == ui::kCommandCancel || id == kCmdDialogDone || id == ui::kCommandOk)
    EndDialogWith(0);
  else
    CSettingsDlg_Base::OnCommand(w, id, control, code);
}
