/*
 * Runs a modal editor for free text in one line or several. RunDialog stores the given text and
 * the line mode. OnInitDialog builds the menu bar and an edit box whose style follows that mode,
 * and subclasses the box only to remember its input mode when it loses focus. Ok is reached from
 * Done, OK, Accept or Back on an empty box; it asks Validate and ends with 1 only when the trimmed
 * text differs, so result_ reaches the caller only then.
 */
#include "editing/TextEditDlg.h"

#include "base/FontSet.h"
#include "editing/InputMode.h"
#include "editing/PreviewContent.h"
#include "editing/TextBoxCommands.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Edit.h"
#include "platform/controls/Shell.h"
#include "platform/device/Device.h"
#include "platform/time/Clock.h"

namespace ui = plat::ui;

namespace {

std::u16string TrimRight(std::u16string s) {
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.pop_back();
  return s;
}

bool Keypad() { return plat::device::Current().IsSmartphone(); }

}  // namespace

int CTextEditDlg::Run(ui::WindowId parent, std::u16string& text, const std::u16string& title,
                      bool multiLine) {
  CTextEditDlg dlg;
  return dlg.RunDialog(parent, text, title, multiLine);
}

int CTextEditDlg::RunDialog(ui::WindowId parent, std::u16string& text, const std::u16string& title,
                            bool multiLine) {
  given_ = text;
  multiLine_ = multiLine;
  // The caller's text changes only on end code 1.
  if (DoModal(parent, kDialogTemplateCaptioned, title, true, -1) != 1) return 0;
  text = result_;
  return 1;
}

std::intptr_t CTextEditDlg::OnInitDialog(ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                                         unsigned flags) {
  CDialogWnd::OnInitDialog(w, wparam, lparam, flags);
  bool touch = !Keypad();
  auto popup = ui::Menu::Make();
  popup->Append(kCmdInsertDateTime, PickerLabel(11005));
  popup->AppendSubmenu(PickerLabel(11002), InsertContactMenu());
  // Cut and copy are offered only on touch devices; paste and the rest appear on both.
  if (touch) {
    popup->Append(kCmdCut, PickerLabel(422));
    popup->Append(kCmdCopy, PickerLabel(420));
  }
  popup->Append(kCmdPaste, PickerLabel(421));
  popup->Append(kCmdSelectAllClear, PickerLabel(478));
  popup->AppendSeparator();
  popup->Append(kCmdDialogCancel, PickerLabel(409));
  auto menu = ui::Menu::Make();
  menu->Append(kCmdDialogDone, PickerLabel(407));
  menu->AppendSubmenu(PickerLabel(462), popup);
  CreateMenuBar(w, menu, true);

  std::uint32_t style = ui::style::TabStop;
  // A multiline box gets a vertical scroll bar and keeps Enter as a new line; a single-line box
  // gets a border and scrolls sideways.
  if (multiLine_)
    style |= ui::style::VScroll | ui::editstyle::Multiline | ui::editstyle::AutoVScroll |
             ui::editstyle::WantReturn;
  else
    style |= ui::style::Border | ui::editstyle::AutoHScroll;
  box_ = ui::MakeEdit(w, ui::Rect{0, 0, 10, 10}, kBoxId, style, {}, ui::editstyle::ExClearOnBackHold);
  if (CFontSet* fonts = InterfaceFontSet())
    if (auto f = fonts->GetFont(10, 0)) ui::SetEditFont(box_, f);
  ui::Send(box_, ui::msg::SetText, 0, reinterpret_cast<std::intptr_t>(given_.c_str()));
  // The caret at the end of a short text, at the start of a long one.
  if (given_.size() >= 255) ui::EditSetSelection(box_, 0, 0);
  ui::Send(box_, ui::editmsg::SetModify, 0);
  ApplyInputMode(box_);
  ui::WindowProc boxProc = ui::GetProc(box_);
  ui::SetProc(box_, [boxProc](ui::WindowId b, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
    if (m == ui::msg::KillFocus) RememberInputMode(b);
    return ui::CallProc(boxProc, b, m, wp, lp);
  });
  OnSize(w, 0, 0, 0);
  ui::SetFocusTo(box_);
  return 1;
}

void CTextEditDlg::LayoutControls(ui::WindowId, const ui::Rect& client) {
  if (!box_) return;
  int m = ui::Scaled(2);
  // A multiline box fills the client height; a single-line box is one row, Scaled(22) high, inset
  // by the margin.
  if (multiLine_)
    ui::Place(box_, ui::Rect{client.left + m, client.top, client.right - m, client.bottom});
  else
    ui::Place(box_,
              ui::Rect{client.left + m, client.top + m, client.right - m, client.top + m + ui::Scaled(22)});
}

void CTextEditDlg::OnSetFocus(ui::WindowId) {
  if (box_) ui::SetFocusTo(box_);
}

void CTextEditDlg::OnActivate(ui::WindowId, int state, ui::WindowId, bool) {
  if (state && box_) ui::SetFocusTo(box_);
}

void CTextEditDlg::OnHotKey(ui::WindowId, int, std::uint32_t modifiers, std::uint32_t key) {
  if (key != ui::key::Back) return;
  // Back works in a box that holds text; in an empty one it accepts the dialog.
  if (!(modifiers & ui::kHotKeyUp)) {
    // The focus is moved to the box first, so Back reaches the box wherever the focus was.
    backToBox_ = box_ && !ui::Text(box_).empty();
    if (backToBox_) {
      ui::SetFocusTo(box_);
      ui::SendBackToFocusWindow(modifiers);
    }
    return;
  }
  // The release goes where the press went, and clearing the flag lets each press be decided anew.
  bool forwarded = backToBox_;
  backToBox_ = false;
  if (forwarded)
    ui::SendBackToFocusWindow(modifiers);
  else
    Accept();
}

void CTextEditDlg::Ok() {
  std::u16string typed = ui::Text(box_);
  // A rejected text leaves the dialog open, and Validate sees the text before trimming.
  if (!Validate(typed)) return;
  std::u16string trimmed = TrimRight(typed);
  // Example: given "Note", the typed "Note \t" trims to "Note", so the dialog ends with 0.
  if (trimmed == given_) {
    EndDialogWith(0);
    return;
  }
  result_ = trimmed;
  EndDialogWith(1);
}

void CTextEditDlg::OnCommand(ui::WindowId w, std::uint32_t id, ui::WindowId, std::uint32_t) {
  if (id == ui::kCommandOk || id == kCmdDialogDone) {
    Ok();
  } else if (id == ui::kCommandCancel || id == kCmdDialogCancel) {
    EndDialogWith(0);
  } else if (id == kCmdInsertDateTime) {
    const PreviewDates& dates = CurrentPreviewDates();
    double now = plat::Clock::NowOle();
    // Medium date, time and a trailing blank, all from one reading of the clock so the two parts
    // agree.
    std::u16string s = dates.mediumDate(now) + u" " + dates.timeText(now) + u" ";
    ui::EditReplaceSelection(box_, s);
    ui::SetFocusTo(box_);
  } else {
    RunTextBoxCommand(w, box_, id);
  }
}

void CTextEditDlg::OnInitMenuPopup(ui::WindowId, std::uintptr_t menu, int, bool) {
  if (!menu || !box_) return;
  // The box loses the focus to the menu: what matters is that it is the dialog's box.
  UpdateTextBoxMenu(*reinterpret_cast<ui::Menu*>(menu), box_, true);
}
