/*
 * Runs the themes page as a captioned modal dialog whose rows are the built-in look and the
 * folders ThemeFolders returns for colors.dat. Choosing a row asks first, applies through the
 * Themes functions and reports the result. A menu bar holds Done and a submenu for help, fetching
 * themes and the backup. Applying, resetting and the backup commands rebuild the rows at once and
 * keep the selection on the same name; after the web page is opened, the rebuild waits until the
 * dialog is active again.
 */
#include "appearance/dialogs/ThemesPage.h"

#include <algorithm>

#include "base/Language.h"
#include "base/Message.h"
#include "base/Version.h"
#include "platform/controls/Menu.h"
#include "platform/text/Print.h"

namespace ui = plat::ui;

namespace {

constexpr char16_t kThemesAddress[] = u"https://www.quorvel.example/daymire/mobile/themes.htm";

std::u16string Label(std::uint32_t id) { return std::u16string(LoadText(id).View()); }

// The message owner is the window id's raw value.
MessageOwner OwnerOf(ui::WindowId w) { return reinterpret_cast<MessageOwner>(static_cast<std::uintptr_t>(w.value)); }

bool Ask(ui::WindowId w, const std::u16string& text) {
  return ShowMessageText(OwnerOf(w), text, kProgramTitle, ui::mbstyle::YesNo | ui::mbstyle::IconQuestion) ==
         ui::answer::Yes;
}

}  // namespace

// The context and the web-page callback are stored before DoModal, because the handlers below read
// them while the dialog runs.
void CSettingsDlg_Themes::Run(ui::WindowId owner, const AppearanceContext& ctx,
                              std::function<void(const std::u16string&)> openWebPage) {
  ctx_ = ctx;
  openWebPage_ = std::move(openWebPage);
  DoModal(owner, kDialogTemplateCaptioned, Label(22000), true, 280);
}

std::intptr_t CSettingsDlg_Themes::OnInitDialog(ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                                                unsigned flags) {
  CSettingsDlg_Base::OnInitDialog(w, wparam, lparam, flags);
  auto popup = ui::Menu::Make();
  popup->Append(kCmdThemesAbout, Label(22001));
  popup->Append(kCmdThemesGet, Label(22002));
  popup->AppendSeparator();
  popup->Append(kCmdBackupRenew, Label(22003));
  popup->Append(kCmdBackupDelete, Label(22004));
  auto bar = ui::Menu::Make();
  bar->Append(kCmdDialogDone, Label(407));
  bar->AppendSubmenu(Label(22005), popup);
  CreateMenuBar(w, bar);
  return 1;
}

void CSettingsDlg_Themes::PopulateOptions(ui::WindowId, std::uintptr_t, std::intptr_t) {
  themes_ = ThemeFolders(u"colors.dat");
  rows_.AddTextRow(kRowBuiltInTheme, kProgramTitle, false);
  for (std::size_t i = 0; i < themes_.size(); ++i)
    rows_.AddTextRow(kRowFirstTheme + static_cast<std::uint32_t>(i), themes_[i], false);
}

void CSettingsDlg_Themes::Rebuild() {
  // The selection stays on the row of the same name (a backup made meanwhile
  // moves the rows below it).
  const int before = list_.SelectedIndex();
  const OptionRow* row = list_.SelectedRow();
  const std::u16string name = row ? row->name : std::u16string();
  rows_.FreeRows();
  PopulateOptions(window_, 0, 0);
  list_.SetRows(&rows_);
  // Without a match the old index stays, clamped to the new count: index 4 with three rows selects
  // row 2. The count is at least one, since the built-in row is always added. When several rows
  // share the name, the last one wins.
  int selected = std::min(std::max(before, 0), rows_.Count() - 1);
  for (int i = 0; i < rows_.Count(); ++i)
    if (rows_.RowAt(i)->name == name) selected = i;
  list_.SelectRow(selected);
  list_.RedrawAll();
}

void CSettingsDlg_Themes::Tell(std::u16string text) {
  ShowMessageText(OwnerOf(window_), text, kProgramTitle, ui::mbstyle::Ok | ui::mbstyle::IconInformation);
}

void CSettingsDlg_Themes::Apply(const std::u16string& name) {
  const bool backup = IsBackupName(name);
  std::u16string question = plat::PrintToString(std::u16string(LoadText(22007).View()).c_str(), name.c_str());
  // Applying the backup itself leaves out the extra text that other themes add to the question.
  if (!backup) question += u"\n\n" + Label(22008);
  if (!Ask(window_, question)) return;
  switch (ApplyTheme(ctx_, name)) {
    case ThemeResult::kApplied:
      Tell(plat::PrintToString(std::u16string(LoadText(22009).View()).c_str(), name.c_str()));
      break;
    case ThemeResult::kBackupFailed:
      Tell(Label(22011));
      break;
    case ThemeResult::kColoursFailed:
      Tell(plat::PrintToString(std::u16string(LoadText(22012).View()).c_str(), name.c_str()));
      break;
  }
}

int CSettingsDlg_Themes::OnOptionAction(int, std::uint32_t rowId, char16_t) {
  // Ids beyond the current theme list fall through to the last branch, which returns without
  // rebuilding. A handled choice rebuilds whether or not the user said yes.
  if (rowId == kRowBuiltInTheme) {
    if (Ask(window_, Label(22010)) && !ResetAppearance(ctx_)) Tell(Label(22011));
  } else if (rowId >= kRowFirstTheme && rowId < kRowFirstTheme + themes_.size()) {
    Apply(themes_[rowId - kRowFirstTheme]);
  } else {
    return 1;
  }
  Rebuild();
  return 1;
}

void CSettingsDlg_Themes::OnCommand(ui::WindowId w, std::uint32_t id, ui::WindowId control, std::uint32_t code) {
  switch (id) {
    case kCmdThemesAbout:
      Tell(Label(22006));
      break;
    case kCmdThemesGet:
      if (openWebPage_) openWebPage_(kThemesAddress);
      // The list is read again on the next activation, when the dialog comes back from the web
      // page, not now.
      rebuildOnActivate_ = true;
      break;
    case kCmdBackupRenew:
      if (!RenewBackup(ctx_)) Tell(Label(22011));
      Rebuild();
      break;
    case kCmdBackupDelete:
      if (!DeleteBackup(ctx_)) Tell(Label(22013));
      Rebuild();
      break;
    default:
      CSettingsDlg_Base::OnCommand(w, id, control, code);
      break;
  }
}

void CSettingsDlg_Themes::OnInitMenuPopup(ui::WindowId, std::uintptr_t menu, int, bool) {
  if (!menu) return;
  const OptionRow* row = list_.SelectedRow();
  // Delete is enabled only while the selected row's name is a backup name; with no selection it is
  // disabled.
  reinterpret_cast<ui::Menu*>(menu)->Enable(kCmdBackupDelete, row && IsBackupName(row->name));
}

void CSettingsDlg_Themes::OnActivate(ui::WindowId, int state, ui::WindowId, bool) {
  // state is zero on deactivation, so only an activation uses up the flag.
  if (state && rebuildOnActivate_) {
    rebuildOnActivate_ = false;
    Rebuild();
  }
}
