/*
 * Asks for the Sync server's address, user name and password in three edit boxes. It works on a
 * copy of the caller's fields, which is written back only when the page ends with 1. Each box's
 * window procedure is wrapped so the arrow and Enter keys move between boxes through MoveFocus and
 * FocusBox. FocusBox records lastFocus_, which the focus and activation handlers restore. Ok is
 * the single accept path, reached from Done, OK, Enter in the last box and Back outside a text. It
 * trims and checks the fields before ending.
 */
#include "integration/dialogs/SyncAccountDlg.h"

#include <algorithm>

#include "base/FontSet.h"
#include "base/Language.h"
#include "base/Message.h"
#include "base/StringIds.h"
#include "editing/TextBoxCommands.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Edit.h"
#include "platform/controls/MessageBoxStyle.h"
#include "platform/controls/Shell.h"
#include "platform/controls/TapAndHold.h"
#include "platform/device/Device.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Text.h"
#include "platform/window/Messages.h"

namespace ui = plat::ui;
namespace gdi = plat::gdi;

namespace {

std::u16string T(std::uint32_t id, const char16_t* fallback) { return LoadText(id, fallback).c_str(); }

// Only spaces and tabs are removed, at both ends; other white space stays.
std::u16string Trim(std::u16string s) {
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  while (!s.empty() && blank(s.back())) s.pop_back();
  std::size_t start = 0;
  while (start < s.size() && blank(s[start])) ++start;
  return s.substr(start);
}

bool Keypad() { return plat::device::Current().IsSmartphone(); }

const std::uint32_t kLabels[] = {kStrSyncAddress, kStrSyncUser, kStrSyncPassword};
const char16_t* const kLabelFallbacks[] = {u"Server address:", u"User name:", u"Password:"};

}  // namespace

int CSyncAccountDlg::Run(ui::WindowId parent, Fields& fields, const std::u16string& reason) {
  CSyncAccountDlg dlg;
  dlg.fields_ = fields;
  dlg.reason_ = reason;
  // Any end code but 1 leaves the caller's fields as they were.
  if (dlg.DoModal(parent, kDialogTemplateCaptioned, T(kStrSyncAccountTitle, u"Sync Account"), true, -1) != 1)
    return 0;
  fields = dlg.fields_;
  return 1;
}

std::intptr_t CSyncAccountDlg::OnInitDialog(ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                                            unsigned flags) {
  CDialogWnd::OnInitDialog(w, wparam, lparam, flags);
  CreateMenuBar(w, StandardSoftKeyMenu(2), true);
  const int ids[] = {kAddressId, kUserId, kPasswordId};
  const std::u16string* texts[] = {&fields_.address, &fields_.user, &fields_.password};
  for (int i = 0; i < 3; ++i) {
    std::uint32_t style = ui::style::Border | ui::style::TabStop | ui::editstyle::AutoHScroll;
    if (ids[i] == kPasswordId) style |= ui::editstyle::Password;
    boxes_[i] = ui::MakeEdit(w, ui::Rect{0, 0, 10, 10}, ids[i], style, {}, ui::editstyle::ExClearOnBackHold);
    if (CFontSet* fonts = InterfaceFontSet())
      if (auto f = fonts->GetFont(10, 0)) ui::SetEditFont(boxes_[i], f);
    ui::Send(boxes_[i], ui::msg::SetText, 0, reinterpret_cast<std::intptr_t>(texts[i]->c_str()));
    // The modified flag is cleared after the text is set, so loaded values do not count as typed.
    ui::Send(boxes_[i], ui::editmsg::SetModify, 0);
    // (No input mode preference: addresses, names and passwords are not prose,
    // so no capital letter is put in first.)
    ui::WindowProc proc = ui::GetProc(boxes_[i]);
    // The wrapper takes Up, Down and Enter before the box sees them and hands every other message
    // to the box's own procedure.
    ui::SetProc(boxes_[i],
                [this, proc](ui::WindowId b, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
                  if (m == ui::msg::KeyDown && (wp == ui::key::Up || wp == ui::key::Down)) {
                    MoveFocus(wp == ui::key::Up ? -1 : 1);
                    return std::intptr_t{0};
                  }
                  if (m == ui::msg::KeyDown && wp == ui::key::Return) {
                    // In the last box MoveFocus returns false, so Enter posts Done, which reaches
                    // Ok through OnCommand.
                    if (!MoveFocus(1)) ui::Post(window_, ui::msg::Command, kCmdDialogDone, 0);
                    return std::intptr_t{0};
                  }
                  // The character message that follows Enter is dropped, so no carriage return
                  // reaches the box.
                  if (m == ui::msg::Char && wp == u'\r') return std::intptr_t{0};
                  return ui::CallProc(proc, b, m, wp, lp);
                });
  }
  if (!Keypad()) {
    ui::ShowInputPanel(true);
    // OnDestroy lowers the panel only when this page raised it.
    panelRaised_ = true;
  }
  // The boxes exist now, so they are laid out once here.
  OnSize(w, 0, 0, 0);
  // The first box still empty, else the password.
  int first = 2;
  // The loop ends on the lowest empty index. With the address filled and the user and password
  // empty it gives 1, and with all three filled it stays 2.
  for (int i = 2; i >= 0; --i)
    if (texts[i]->empty()) first = i;
  FocusBox(first);
  return 1;
}

void CSyncAccountDlg::LayoutControls(ui::WindowId w, const ui::Rect& client) {
  // (The strip, when there is one, is above the client area given.)
  if (!boxes_[0]) return;
  const int in = ui::Scaled(3), gap = ui::Scaled(4);
  const int boxH = std::max(ui::Scaled(22), ui::EditOneLineHeight(boxes_[0]));
  const int labelH = ui::ControlsFont()->Metrics().height + ui::Scaled(2);
  int y = client.top + in;
  // Without a reason this rect has no height, and the first label starts right at the top inset.
  reasonRect_ = ui::Rect{client.left + in, y, client.right - in, y};
  if (!reason_.empty()) {
    reasonRect_.bottom = y + gdi::WrappedTextHeight(*ui::ControlsFont(), reason_, reasonRect_.Width());
    y = reasonRect_.bottom + gap;
  }
  for (int i = 0; i < 3; ++i) {
    labels_[i] = ui::Rect{client.left + in, y, client.right - in, y + labelH};
    y += labelH;
    // Each row is a label as tall as the font plus two scaled pixels, then a box at least 22
    // scaled pixels high, then the gap.
    ui::Place(boxes_[i], ui::Rect{client.left + in, y, client.right - in, y + boxH});
    y += boxH + gap;
  }
  ui::Invalidate(w);
}

std::intptr_t CSyncAccountDlg::OnPaint() {
  if (!window_) return 1;
  ui::PaintScope scope(window_);
  gdi::Dc& dc = scope.dc();
  const ui::Rect client = ui::ClientRect(window_);
  const int top = strip_ ? CurrentTitleStripMetrics().height : 0;
  // Only the area below the title strip is painted white.
  dc.FillRect(ui::Rect{client.left, top, client.right, client.bottom}, gdi::kWhite);
  dc.SetBkMode(gdi::BkMode::Transparent);
  dc.SelectFont(ui::ControlsFont());
  if (!reason_.empty()) {
    dc.SetTextColor(0x00000080);  // dark red: why it is asked
    dc.DrawText(reason_, reasonRect_, gdi::TextFlags::WordBreak);
  }
  dc.SetTextColor(gdi::kBlack);
  dc.SelectFont(ui::ControlsFont(9, true));
  for (int i = 0; i < 3; ++i)
    dc.DrawText(T(kLabels[i], kLabelFallbacks[i]), labels_[i],
                gdi::TextFlags::SingleLine | gdi::TextFlags::Bottom);
  return 1;
}

int CSyncAccountDlg::FocusedBox() const {
  const ui::WindowId f = ui::FocusedWindow();
  for (int i = 0; i < 3; ++i)
    if (boxes_[i] == f) return i;
  return -1;
}

bool CSyncAccountDlg::MoveFocus(int by) {
  const int at = FocusedBox();
  const int to = std::clamp(at + by, 0, 2);
  // False when the focus is in no box or the clamped target is the same box. For example, at 2
  // with by 1 the target clamps to 2.
  if (at < 0 || to == at) return false;
  FocusBox(to);
  return true;
}

void CSyncAccountDlg::FocusBox(int index) {
  lastFocus_ = boxes_[index];
  ui::SetFocusTo(lastFocus_);
  // Selecting all lets typing replace the whole value.
  ui::EditSelectAll(lastFocus_);
}

void CSyncAccountDlg::OnSetFocus(ui::WindowId) {
  if (lastFocus_) ui::SetFocusTo(lastFocus_);
}

void CSyncAccountDlg::OnActivate(ui::WindowId, int state, ui::WindowId, bool) {
  // A nonzero state means activation, and the focus then goes back to the last box used.
  if (state && lastFocus_) ui::SetFocusTo(lastFocus_);
}

void CSyncAccountDlg::OnDestroy(ui::WindowId) {
  if (panelRaised_) ui::ShowInputPanel(false);
  panelRaised_ = false;
}

void CSyncAccountDlg::OnHotKey(ui::WindowId, int, std::uint32_t modifiers, std::uint32_t key) {
  if (key != ui::key::Back) return;
  // Back works in a box that holds text; elsewhere it accepts the dialog.
  if (!(modifiers & ui::kHotKeyUp)) {
    const int at = FocusedBox();
    backToBox_ = at >= 0 && !ui::Text(boxes_[at]).empty();
    if (backToBox_) ui::SendBackToFocusWindow(modifiers);
    return;
  }
  const bool forwarded = backToBox_;
  backToBox_ = false;
  if (forwarded)
    ui::SendBackToFocusWindow(modifiers);
  else
    Accept();
}

void CSyncAccountDlg::Ok() {
  // The password is not trimmed, so blanks around it stay part of it.
  Fields typed{Trim(ui::Text(boxes_[0])), Trim(ui::Text(boxes_[1])), ui::Text(boxes_[2])};
  if (typed.address.empty() || typed.user.empty()) {
    ShowMessageText(reinterpret_cast<MessageOwner>(static_cast<std::uintptr_t>(window_.value)),
                    T(kStrSyncFieldsMissing, u"Enter the server's address and your user name."),
                    T(kStrSyncAccountTitle, u"Sync Account"), ui::mbstyle::Ok | ui::mbstyle::IconWarning);
    // The focus goes to the first required box that is empty.
    FocusBox(typed.address.empty() ? 0 : 1);
    return;
  }
  fields_ = typed;
  EndDialogWith(1);
}

void CSyncAccountDlg::OnCommand(ui::WindowId w, std::uint32_t id, ui::WindowId, std::uint32_t) {
  if (id == ui::kCommandOk || id == kCmdDialogDone) {
    Ok();
  } else if (id == ui::kCommandCancel || id == kCmdDialogCancel) {
    EndDialogWith(0);
  } else {
    const int at = FocusedBox();
    // Any other command is run on the focused box by RunTextBoxCommand. With no box focused, it is
    // ignored.
    if (at >= 0) RunTextBoxCommand(w, boxes_[at], id);
  }
}
