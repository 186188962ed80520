/*
 * Lists an option's choices as one text row each in an option list window and commits a row
 * through the option's SelectIndex. Show stores the option before DoModal because OnInitDialog
 * reads it. rowChoice_ maps each row position back to a choice index, since choices without text
 * are skipped. Every way to choose (OK, Done, Back, a tap or the action key) goes through Choose,
 * which ignores rows out of range.
 */
#include "settings/pages/OptionChoiceDlg.h"

#include <algorithm>

#include "base/WindowMessages.h"
#include "settings/Option.h"

namespace ui = plat::ui;

namespace {
constexpr std::size_t kChoiceRowMax = 255;
}

int COptionChoiceDlg::Show(ui::WindowId parent, COption* option) {
  if (!option) return 0;
  option_ = option;
  // An option without a name gets "<error>" as its title.
  const std::u16string title = option->Name().empty() ? std::u16string(u"<error>") : option->Name();
  const int result = DoModal(parent, kDialogTemplateCaptioned, title, true, -1);
  // Any end value other than 1 counts as not chosen.
  return result == 1 ? 1 : 0;
}

std::intptr_t COptionChoiceDlg::OnInitDialog(ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                                             unsigned) {
  CDialogWnd::OnInitDialog(w, wparam, lparam, 0);
  CreateMenuBar(w, StandardSoftKeyMenu(2));
  list_.Create(w, kOptionListControlId);
  rows_.FreeRows();
  rowChoice_.clear();
  int currentRow = 0;
  const int current = option_->GetCurrentIndex();
  for (int i = 0; i < option_->GetChoiceCount(); ++i) {
    const auto text = option_->ChoiceText(i);
    if (!text) continue;  // not listed; the rows after it keep their own choices
    // currentRow is a row position, not a choice index. If choice 1 has no text, current choice 3
    // lands on row 2.
    if (i == current) currentRow = static_cast<int>(rowChoice_.size());
    // Each choice text is cut to 255 characters.
    rows_.AddTextRow(0, text->substr(0, kChoiceRowMax), false);
    rowChoice_.push_back(i);
  }
  list_.SetRows(&rows_);
  ui::Rect client = ui::ClientRect(w);
  if (strip_) client.top += CurrentTitleStripMetrics().height;
  list_.Resize(&client);
  // The selection is posted, so it is applied when the message is handled after initialisation,
  // once the rows are in place.
  ui::Post(w, kMsgChoiceSelect, static_cast<std::uintptr_t>(currentRow), 0);
  return 1;
}

void COptionChoiceDlg::LayoutControls(ui::WindowId, const ui::Rect& client) {
  if (list_.Window()) list_.Resize(&client);
}

void COptionChoiceDlg::OnSetFocus(ui::WindowId) {
  if (list_.Window()) ui::SetFocusTo(list_.Window());
}

void COptionChoiceDlg::Choose(int row) {
  if (row < 0 || row >= static_cast<int>(rowChoice_.size())) return;  // nothing selected: stay open
  option_->SelectIndex(rowChoice_[static_cast<std::size_t>(row)]);
  EndDialogWith(1);
}

void COptionChoiceDlg::Accept() {
  if (list_.SelectedIndex() >= 0)
    Choose(list_.SelectedIndex());
  else
    EndDialogWith(0);
}

void COptionChoiceDlg::OnCommand(ui::WindowId, std::uint32_t id, ui::WindowId, std::uint32_t) {
  if (id == ui::kCommandOk || id == kCmdDialogDone)
    Choose(list_.SelectedIndex());
  else if (id == ui::kCommandCancel || id == kCmdDialogCancel)
    EndDialogWith(0);
}

std::intptr_t COptionChoiceDlg::OnOtherMessage(ui::WindowId, std::uint32_t message, std::uintptr_t wparam,
                                               std::intptr_t lparam) {
  if (message == kMsgChoiceSelect) {
    list_.SelectAndFocus(static_cast<int>(wparam));
    return 1;
  }
  if (message == kMsgOptionEdit) {
    // The list posts this message with the row position in lparam, so a tap or the action key
    // chooses that row.
    Choose(static_cast<int>(lparam));
    return 1;
  }
  return 0;
}
