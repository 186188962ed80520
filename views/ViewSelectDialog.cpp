/*
 * Runs a modal picker of the enabled views. Run builds the dialog and maps its end code back to a
 * view. OnInitDialog adds the Done menu and calls Rebuild with the manager's current view. Rebuild
 * fills the picker, then sizes and centres the dialog around it. A screen-size change or
 * kMsgPickerRebuild rebuilds it again and keeps the picker's selection. Every way out goes through
 * EndDialogWith: the selection's view number on OK, Done or the picker's confirmation, and 0 on
 * cancel.
 */
#include "views/ViewSelectDialog.h"

#include <algorithm>

#include "base/Language.h"
#include "base/WindowMessages.h"
#include "platform/controls/Shell.h"
#include "platform/device/Device.h"
#include "platform/window/Messages.h"
#include "views/View.h"
#include "views/ViewManager.h"
#include "views/ViewResources.h"

namespace ui = plat::ui;
namespace gdi = plat::gdi;

int CViewSelectDialog::IconSizeFor(int dpi, int screenHeight, int viewCount) {
  // Example: 96 dpi gives 32, 144 dpi gives 44 and 200 dpi gives 64.
  int size = dpi >= 192 ? 64 : (dpi >= 131 ? 44 : 32);
  // Example: size 44 on a 240-pixel-high screen with 7 views drops to 32. Size 32 at the same
  // height stays, because only a screen below 240 shrinks it, and then to 22.
  if (viewCount > 6 && (screenHeight < 240 || (screenHeight <= 240 && size >= 44))) {
    size = size == 64 ? 44 : (size == 44 ? 32 : 22);
  }
  return size;
}

CViewSelectDialog::CViewSelectDialog(CViewManager& manager, FallbackName fallback)
    : manager_(manager), fallback_(std::move(fallback)) {}

ViewId CViewSelectDialog::Run(ui::WindowId parent, CViewManager& manager, FallbackName fallback) {
  CViewSelectDialog dialog(manager, std::move(fallback));
  // Set before DoModal so that OnInitDialog keeps it instead of asking for the owner, and Rebuild
  // centres over it.
  dialog.parent_ = parent;
  const int code = dialog.DoModal(parent, kDialogTemplatePlain, std::u16string(LoadText(1500, u"Views").View()),
                                  false, -1);
  // The end code is the view number from Finish or 0 from a cancel; zero or any negative code maps
  // to kNone.
  return code > 0 ? ViewIdOf(code) : ViewId::kNone;
}

std::intptr_t CViewSelectDialog::OnInitDialog(ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                                              unsigned) {
  // Filled from the dialog's owner only when Run left it unset.
  if (!parent_) parent_ = ui::Owner(w);
  // Not full screen: the dialog takes the picker's size.
  const bool keypad = plat::device::Current().IsSmartphone();
  CDialogWnd::OnInitDialog(w, wparam, lparam,
                           keypad ? ui::dialoginit::DoneButton
                                  : ui::dialoginit::DoneButton | ui::dialoginit::PanelDown);
  auto menu = ui::Menu::Make();
  menu->Append(kCmdDialogDone, std::u16string(LoadText(407, u"Done").View()));
  CreateMenuBar(w, menu);
  const CView* current = manager_.CurrentView();
  // Rebuild returns at once while window_ is unset, so it runs here after the base initialisation.
  // With no current view it gets kNone as the selection.
  Rebuild(current ? current->Id() : ViewId::kNone);
  if (picker_.Handle()) ui::SetFocusTo(picker_.Handle());
  return 0;  // the focus is set
}

void CViewSelectDialog::Rebuild(ViewId selected) {
  if (!window_) return;
  std::vector<ViewPickerCell> cells;
  // The cells follow the manager's order. Disabled records, kNone ids and ids the manager can't
  // find get no cell.
  for (const CViewManager::OrderRecord& r : manager_.ExportOrder()) {
    if (!r.enabled || r.viewId == ViewId::kNone) continue;
    CView* view = manager_.FindView(r.viewId);
    if (!view) continue;
    ViewPickerCell cell;
    cell.viewId = r.viewId;
    cell.name = r.name;
    if (cell.name.empty() && fallback_) cell.name = fallback_(r.viewId);
    cells.push_back(std::move(cell));
  }
  const CViewResources& res = ViewResources();
  const ui::Size screen = ui::ScreenSize();
  // The icon size depends on the number of cells, so the icons are fetched in a second pass once
  // the count is known.
  const int iconSize = IconSizeFor(res.dpiX, screen.cy, static_cast<int>(cells.size()));
  for (ViewPickerCell& cell : cells)
    if (CView* view = manager_.FindView(cell.viewId)) cell.icon = view->GetIcon(iconSize);
  const gdi::Size size = picker_.Init(window_, std::move(cells), selected, iconSize);

  // The dialog around the picker, centred over its parent (kept on the screen).
  const gdi::Rect outer = ui::WindowRect(window_);
  const gdi::Rect inner = ui::ClientRect(window_);
  // The frame (window rect less client rect) is added to the picker's size. Example: a 200 by 150
  // picker in a frame 4 wider and 30 taller gives a 204 by 180 window.
  const int width = size.cx + (outer.Width() - inner.Width());
  const int height = size.cy + (outer.Height() - inner.Height());
  // Without a live parent, the whole screen is the area to centre over.
  const gdi::Rect over = parent_ && ui::Exists(parent_) ? ui::WindowRect(parent_) : gdi::Rect{0, 0, screen.cx, screen.cy};
  int left = over.left + (over.Width() - width) / 2;
  int top = over.top + (over.Height() - height) / 2;
  // Example: a 204-wide window over a 240-wide parent at 0 gets left = (240 - 204) / 2 = 18. A
  // window wider than the screen is pinned at 0.
  left = std::clamp(left, 0, std::max(0, screen.cx - width));
  top = std::clamp(top, 0, std::max(0, screen.cy - height));
  ui::Place(window_, gdi::Rect{left, top, left + width, top + height});
}

void CViewSelectDialog::LayoutControls(ui::WindowId, const ui::Rect& client) {
  if (!picker_.Handle()) return;
  const gdi::Rect r = ui::WindowRect(picker_.Handle());
  // Keeps the picker's own size and moves it to the client's top-left corner.
  ui::Place(picker_.Handle(), gdi::Rect{client.left, client.top, client.left + r.Width(), client.top + r.Height()});
}

void CViewSelectDialog::Finish() { EndDialogWith(ViewNumber(picker_.Selected())); }

void CViewSelectDialog::OnCommand(ui::WindowId, std::uint32_t id, ui::WindowId, std::uint32_t code) {
  // Id 1 and the Done command end with the picker's selection; id 2 and the cancel command end
  // with 0, which Run turns into kNone.
  if (id == 1 || id == kCmdDialogDone) {
    Finish();
  } else if (id == static_cast<std::uint32_t>(CViewPickerWnd::kChildId) &&
             code == static_cast<std::uint32_t>(CViewPickerWnd::kConfirmCode)) {
    Finish();
  } else if (id == 2 || id == kCmdDialogCancel) {
    EndDialogWith(0);
  }
}

void CViewSelectDialog::OnSettingChange(ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam) {
  // A screen-size change rebuilds with the current selection and is not passed on to the base
  // class.
  if (wparam == ui::kSettingScreenSize) {
    Rebuild(picker_.Selected());
    return;
  }
  CDialogWnd::OnSettingChange(w, wparam, lparam);
}

std::intptr_t CViewSelectDialog::OnOtherMessage(ui::WindowId, std::uint32_t message, std::uintptr_t,
                                                std::intptr_t) {
  // Returns 1 only for kMsgPickerRebuild; any other message gets 0.
  if (message != kMsgPickerRebuild) return 0;
  Rebuild(picker_.Selected());
  return 1;
}
