/*
 * Modal picker dialog that hosts one selector control of the window class given at construction,
 * with a Done soft key and either Cancel or None. RunPicker resets the result flags and runs the
 * dialog. OnInitDialog builds the menu, creates the selector, gives it its font and value, then
 * centres it below the title strip and focuses it. Every command ends in End, which reads the
 * value back only for a real accept. OnDestroy lowers the input panel if this dialog raised it.
 */
#include "editing/SelectorPickerDlg.h"

#include <algorithm>

#include "base/FontSet.h"
#include "base/Language.h"
#include "editing/SelectorMessages.h"
#include "platform/controls/Controls.h"
#include "platform/controls/TapAndHold.h"
#include "platform/device/Device.h"
#include "platform/registry/Registry.h"

namespace ui = plat::ui;
namespace gdi = plat::gdi;

namespace {

constexpr std::uint32_t kLabelDone = 407, kLabelCancel = 409, kLabelNone = 723;
constexpr int kBelowStrip = 8;  // design pixels between the title strip and the selector

std::u16string Label(std::uint32_t id) { return std::u16string(LoadText(id).View()); }

// A touch device has a hardware keyboard when the shell says so (read once).
bool HasHardwareKeyboard() {
  // The registry is read only on the first call; a missing value counts as no keyboard.
  static const bool has = [] {
    const auto v = plat::registry::GetNumber(plat::registry::Hive::CurrentUser, u"Software\\Microsoft\\Shell",
                                             u"HasKeyboard");
    return v && *v != 0;
  }();
  return has;
}

}  // namespace

CSelectorPickerDlg::CSelectorPickerDlg(const char16_t* selectorClass, int fontStyle)
    : selectorClass_(selectorClass), fontStyle_(fontStyle) {}

int CSelectorPickerDlg::RunPicker(ui::WindowId parent, const std::u16string& title, bool noneAllowed) {
  noneAllowed_ = noneAllowed;
  // The flags are reset so that a dialog object run again does not report the previous run's
  // choice.
  accepted_ = none_ = false;
  const int result = DoModal(parent, kDialogTemplateCaptioned, title, true, kPickerTitleIcon);
  // Gives 1 only when End accepted; any other way the dialog closes gives 0.
  return result == 1 && accepted_ ? 1 : 0;
}

std::intptr_t CSelectorPickerDlg::OnInitDialog(ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                                               unsigned) {
  CDialogWnd::OnInitDialog(w, wparam, lparam, 0);
  auto menu = ui::Menu::Make();
  menu->Append(kCmdDialogDone, Label(kLabelDone));
  if (noneAllowed_)
    menu->Append(kCmdPickNone, Label(kLabelNone));
  else
    menu->Append(kCmdDialogCancel, Label(kLabelCancel));
  CreateMenuBar(w, menu, true);

  ui::WindowParams p;
  p.className = selectorClass_;
  p.style = ui::style::Child | ui::style::Visible | ui::style::TabStop;
  p.parent = w;
  p.rect = ui::ClientRect(w);
  p.controlId = kSelectorControlId;
  selector_ = ui::MakeWindow(p);
  if (selector_) {
    gdi::FontPtr font = InterfaceFontSet() ? InterfaceFontSet()->GetFont(10, fontStyle_) : nullptr;
    if (!font) font = ui::ControlsFont(10, fontStyle_ != 0);
    // The font reaches the selector before LayoutControls because the selectors measure their
    // boxes with their font, and that measure sets the size they report.
    ui::Send(selector_, ui::msg::SetFont, reinterpret_cast<std::uintptr_t>(&font), 0);
    SetSelectorValue(selector_);
    ui::Rect client = ui::ClientRect(w);
    if (strip_) client.top += CurrentTitleStripMetrics().height;
    LayoutControls(w, client);
    ui::SetFocusTo(selector_);
  }
  // The input panel is raised only on touch devices without a hardware keyboard. panelRaised_
  // remembers this so that OnDestroy lowers only a panel this dialog raised.
  if (!plat::device::Current().IsSmartphone() && !HasHardwareKeyboard()) {
    ui::ShowInputPanel(true);
    panelRaised_ = true;
  }
  return 1;
}

void CSelectorPickerDlg::LayoutControls(ui::WindowId, const ui::Rect& client) {
  if (!selector_ || !ui::Exists(selector_)) return;
  const std::intptr_t size = ui::Send(selector_, kMsgSelectorSize, 0, 0);
  const int width = static_cast<int>(ui::LowWord(static_cast<std::uintptr_t>(size)));
  const int height = static_cast<int>(ui::HighWord(static_cast<std::uintptr_t>(size)));
  // Centred horizontally but never left of the client edge: a client 240 wide and a selector 180
  // wide give left + 30, while a wider selector starts at the edge.
  const int left = client.left + std::max(0, (client.Width() - width) / 2);
  ui::Place(selector_, ui::Rect::FromSize(left, client.top + ui::Scaled(kBelowStrip), width, height));
}

void CSelectorPickerDlg::OnSetFocus(ui::WindowId) {
  if (selector_ && ui::Exists(selector_)) ui::SetFocusTo(selector_);
}

void CSelectorPickerDlg::End(bool accept, bool none) {
  // The value is read while the selector still exists, and only for an accept that is not None;
  // none_ is set only together with accepted_.
  if (accept && !none && selector_ && ui::Exists(selector_)) ReadSelectorValue(selector_);
  accepted_ = accept;
  none_ = accept && none;
  EndDialogWith(accept ? 1 : 0);
}

void CSelectorPickerDlg::Accept() { End(true, false); }

void CSelectorPickerDlg::OnCommand(ui::WindowId, std::uint32_t id, ui::WindowId, std::uint32_t) {
  switch (id) {
    case ui::kCommandOk:
    case kCmdDialogDone:
      End(true, false);
      break;
    case kCmdPickNone:
      // None is ignored unless the dialog was run with noneAllowed.
      if (noneAllowed_) End(true, true);
      break;
    case ui::kCommandCancel:
    case kCmdDialogCancel:
      End(false, false);
      break;
    default:
      break;
  }
}

void CSelectorPickerDlg::OnDestroy(ui::WindowId) {
  if (panelRaised_ && !plat::device::Current().IsSmartphone()) ui::ShowInputPanel(false);
  panelRaised_ = false;
  // Clearing selector_ makes later LayoutControls and OnSetFocus calls do nothing.
  selector_ = ui::WindowId{};
}
