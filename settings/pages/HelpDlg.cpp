/*
 * Shows a text in a modal captioned dialog as a read-only multi-line edit that fills the client
 * area below any title strip. OK, Cancel, Done and the dialog cancel command each end the dialog
 * with 1.
 */
#include "settings/pages/HelpDlg.h"

#include "base/Language.h"
#include "platform/controls/Edit.h"

namespace ui = plat::ui;

namespace {
constexpr int kEditId = 2000;
constexpr std::uint32_t kLabelDone = 407;
}  // namespace

int CHelpDlg::Show(ui::WindowId parent, const std::u16string& text, const std::u16string& title, int iconId) {
  // An empty text shows no dialog and returns 0.
  if (text.empty()) return 0;
  text_ = text;
  return DoModal(parent, kDialogTemplateCaptioned, title, true, iconId);
}

std::intptr_t CHelpDlg::OnInitDialog(ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam, unsigned) {
  CDialogWnd::OnInitDialog(w, wparam, lparam, 0);
  auto bar = ui::Menu::Make();
  bar->Append(kCmdDialogDone, std::u16string(LoadText(kLabelDone).View()));
  CreateMenuBar(w, bar);
  ui::Rect client = ui::ClientRect(w);
  // The edit starts below the title strip when one is shown, so it does not cover the strip.
  if (strip_) client.top += CurrentTitleStripMetrics().height;
  edit_ =
      ui::MakeEdit(w, client, kEditId,
                   ui::editstyle::Multiline | ui::editstyle::AutoVScroll | ui::editstyle::ReadOnly, text_);
  ui::SetFocusTo(edit_);
  return 1;
}

void CHelpDlg::LayoutControls(ui::WindowId, const ui::Rect& client) {
  if (edit_) ui::Place(edit_, client);
}

void CHelpDlg::OnCommand(ui::WindowId, std::uint32_t id, ui::WindowId, std::uint32_t) {
  // Every way out ends with 1, so Show returns 1 whenever the dialog ran.
  if (id == ui::kCommandOk || id == ui::kCommandCancel || id == kCmdDialogDone || id == kCmdDialogCancel)
    EndDialogWith(1);
}
