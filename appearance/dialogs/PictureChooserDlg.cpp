#include "appearance/dialogs/PictureChooserDlg.h"

#include "base/Language.h"
#include "platform/controls/Menu.h"
#include "platform/fs/DeviceFs.h"

namespace ui = plat::ui;
namespace fs = plat::fs;

namespace {

constexpr char16_t kPicturesFolder[] = u"\\My Documents\\My Pictures\\";

std::u16string Label(std::uint32_t id) { return std::u16string(LoadText(id).View()); }

bool IsPicture(std::u16string_view name) {
  for (const char16_t* pattern : {u"*.bmp", u"*.jpg", u"*.jpeg", u"*.gif", u"*.png"})
    if (fs::MatchesPattern(name, pattern)) return true;
  return false;
}

// The folder itself when it exists, else the nearest existing one above it.
std::u16string Existing(std::u16string folder) {
  while (folder.size() > 1) {
    if (fs::DirectoryExists(folder)) return folder;
    folder.pop_back();  // the trailing backslash
    folder.erase(folder.find_last_of(u'\\') + 1);
  }
  return u"\\";
}

}  // namespace

bool CPictureChooserDlg::Run(ui::WindowId owner, std::u16string& path, const std::u16string& start) {
  std::u16string first = start.empty() ? std::u16string(kPicturesFolder) : start;
  if (first.back() != u'\\') first += u'\\';
  folder_ = Existing(first);
  chosen_.clear();
  if (DoModal(owner, kDialogTemplateCaptioned, Label(803), true, -1) != 1 || chosen_.empty()) return false;
  path = chosen_;
  return true;
}

std::intptr_t CPictureChooserDlg::OnInitDialog(ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                                               unsigned flags) {
  CSettingsDlg_Base::OnInitDialog(w, wparam, lparam, flags);
  auto bar = ui::Menu::Make();
  bar->Append(kCmdDialogCancel, Label(409));
  CreateMenuBar(w, bar);
  return 1;
}

void CPictureChooserDlg::PopulateOptions(ui::WindowId, std::uintptr_t, std::intptr_t) {
  entries_.clear();
  // One listing of the folder: pictures and folders as they are now.
  for (fs::FolderEntry& e : fs::ListEntries(folder_))
    if (e.directory || IsPicture(e.name)) entries_.push_back(Entry{std::move(e.name), e.directory});
  if (folder_ != u"\\") rows_.AddTextRow(kRowUp, u"..", false);
  for (std::size_t i = 0; i < entries_.size(); ++i)
    rows_.AddTextRow(kRowFirst + static_cast<std::uint32_t>(i),
                     entries_[i].folder ? entries_[i].name + u"\\" : entries_[i].name, entries_[i].folder);
}

void CPictureChooserDlg::Open(const std::u16string& folder) {
  folder_ = folder;
  rows_.FreeRows();
  PopulateOptions(window_, 0, 0);
  list_.SetRows(&rows_);
  list_.SelectRow(0);
  list_.RedrawAll();
}

int CPictureChooserDlg::OnOptionAction(int, std::uint32_t rowId, char16_t) {
  if (rowId == kRowUp) {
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
  return 1;
}

void CPictureChooserDlg::OnCommand(ui::WindowId w, std::uint32_t id, ui::WindowId control, std::uint32_t code) {
  if (id == kCmdDialogCancel || id == ui::kCommandCancel || id == kCmdDialogDone || id == ui::kCommandOk)
    EndDialogWith(0);
  else
    CSettingsDlg_Base::OnCommand(w, id, control, code);
}
