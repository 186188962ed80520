/*
 * Builds the text of the keys help screen and shows it in a modal dialog with one read-only,
 * scrolling multi-line edit box. Text joins three resource strings: the shown view's own keys, the
 * current soft-key labels filled into a format string, and the keys every view has. Show reads the
 * two labels from the view's soft-key bar, stores the built text in text_ and runs the dialog.
 * OnInitDialog creates the box, lays it out, then loads text_ into it with Windows line breaks.
 * LayoutControls keeps the box filling the client area as it resizes, and OnActivate returns the
 * focus to it.
 */
#include "views/KeysHelpDlg.h"

#include "base/FontSet.h"
#include "base/Language.h"
#include "base/StringIds.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Edit.h"
#include "platform/controls/SoftKeyBar.h"
#include "platform/text/Print.h"

namespace ui = plat::ui;

namespace {

// Copies the loaded text into an owned string, so its c_str() stays valid while PrintToString uses
// it.
std::u16string Str(std::uint32_t id) { return std::u16string(LoadText(id).View()); }

// The text of the view's own keys.
StringId ViewKeysText(ViewId view) {
  // A view with no entry here, the agenda included, gets the agenda's keys.
  switch (view) {
    case ViewId::kToday: return kStrKeysToday;
    case ViewId::kWeek: return kStrKeysWeek;
    case ViewId::kMonth: return kStrKeysMonth;
    case ViewId::kTasks: return kStrKeysTasks;
    case ViewId::kContacts: return kStrKeysContacts;
    case ViewId::kSearch: return kStrKeysSearch;
    default: return kStrKeysAgenda;
  }
}

// Line breaks as the multi-line box keeps them.
std::u16string WithBreaks(const std::u16string& text) {
  std::u16string out;
  for (char16_t c : text) {
    // Each bare newline becomes CR LF, so "a\nb" becomes "a\r\nb"; every other character is copied
    // unchanged.
    if (c == u'\n') out += u"\r\n";
    else out += c;
  }
  return out;
}

}  // namespace

std::u16string CKeysHelpDlg::Text(ViewId view, const std::u16string& leftSoftKey,
                                  const std::u16string& rightSoftKey) {
  // An empty label means the soft key has none, and the "none" text is shown in its place.
  const std::u16string none = Str(kStrKeysNoSoftKey);
  // The soft-keys resource is a format string that takes two strings, the left label first and
  // then the right.
  const std::u16string softKeys =
      plat::PrintToString(Str(kStrKeysSoftKeys).c_str(), (leftSoftKey.empty() ? none : leftSoftKey).c_str(),
                          (rightSoftKey.empty() ? none : rightSoftKey).c_str());
  return Str(ViewKeysText(view)) + u"\n\n" + softKeys + u"\n\n" + Str(kStrKeysEveryView);
}

void CKeysHelpDlg::Show(ui::WindowId parent, ViewId view, ui::WindowId softKeys) {
  std::u16string left, right;
  // With no bar, or a bar window that no longer exists, both labels stay empty and the text shows
  // "none" for each.
  if (softKeys && ui::Exists(softKeys)) {
    // Soft key 0 is read as the left label and soft key 1 as the right.
    left = ui::GetSoftKey(softKeys, 0).label;
    right = ui::GetSoftKey(softKeys, 1).label;
  }
  CKeysHelpDlg dlg;
  // text_ has to be set before DoModal, because OnInitDialog reads it while the dialog is being
  // created.
  dlg.text_ = Text(view, left, right);
  dlg.DoModal(parent, kDialogTemplateCaptioned, Str(kStrKeysTitle), true, -1);
}

std::intptr_t CKeysHelpDlg::OnInitDialog(ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                                         unsigned flags) {
  CDialogWnd::OnInitDialog(w, wparam, lparam, flags);
  CreateMenuBar(w, StandardSoftKeyMenu(1));
  const std::uint32_t style =
      ui::style::TabStop | ui::style::VScroll | ui::editstyle::Multiline | ui::editstyle::ReadOnly;
  // The rectangle here is only a placeholder, since OnSize below places the box through
  // LayoutControls.
  box_ = ui::MakeEdit(w, ui::Rect{0, 0, 10, 10}, kTextId, style, {}, 0);
  if (CFontSet* fonts = InterfaceFontSet())
    if (auto f = fonts->GetFont(9, 0)) ui::SetEditFont(box_, f);
  // Laid out before the text arrives: the box shows its first line.
  OnSize(w, 0, 0, 0);
  const std::u16string shown = WithBreaks(text_);
  // The string's pointer is passed in the message, so shown has to outlive the Send call.
  ui::Send(box_, ui::msg::SetText, 0, reinterpret_cast<std::intptr_t>(shown.c_str()));
  // An empty selection at 0 puts the caret at the start, so no text is highlighted and the view
  // opens at the top.
  ui::EditSetSelection(box_, 0, 0);
  ui::SetFocusTo(box_);
  return 1;
}

void CKeysHelpDlg::LayoutControls(ui::WindowId, const ui::Rect& client) {
  // box_ is set only in OnInitDialog, so a layout that arrives before then has nothing to place.
  if (!box_) return;
  const int m = ui::Scaled(2);
  // A margin of two scaled pixels is kept on the left, top and right, and the box reaches down to
  // the bottom edge.
  ui::Place(box_, ui::Rect{client.left + m, client.top + m, client.right - m, client.bottom});
}

void CKeysHelpDlg::OnCommand(ui::WindowId, std::uint32_t id, ui::WindowId, std::uint32_t) {
  // Done, OK and Cancel all end the dialog with the same result, 1.
  if (id == kCmdDialogDone || id == ui::kCommandOk || id == ui::kCommandCancel) EndDialogWith(1);
}

void CKeysHelpDlg::OnActivate(ui::WindowId, int state, ui::WindowId, bool) {
  // A nonzero state means the dialog is being activated, and the focus goes back to the box so the
  // arrow and page keys scroll it.
  if (state && box_) ui::SetFocusTo(box_);
}
