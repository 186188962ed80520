/*
 * Creates pane windows of one shared class, defining the class on first use, and sends each pane's
 * messages to the CPaneHandler passed at creation. The handler is kept in the window's user data
 * from creation until destruction.
 */
#include "appearance/dialogs/PaneWindow.h"

#include "platform/gdi/Types.h"

namespace ui = plat::ui;

namespace {

// Messages that arrive before the handler is stored, and destruction itself, go to the default
// procedure, so the handler never sees a message after its pointer is cleared.
std::intptr_t PaneClassProc(ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
  if (m == ui::msg::Create)
    ui::SetUserData(w, reinterpret_cast<const ui::WindowParams*>(lp)->createParam);
  auto* handler = reinterpret_cast<CPaneHandler*>(ui::UserData(w));
  if (m == ui::msg::Destroy) ui::SetUserData(w, 0);
  if (!handler || m == ui::msg::Destroy) return ui::DefaultProc(w, m, wp, lp);
  return handler->PaneProc(w, m, wp, lp);
}

}  // namespace

ui::WindowId MakePane(ui::WindowId parent, int controlId, CPaneHandler* handler, const std::u16string& text) {
  if (!ui::IsClassDefined(kPaneClass))
    ui::DefineClass(ui::WindowClass{kPaneClass, PaneClassProc, plat::gdi::kWhite});
  ui::WindowParams p;
  p.className = kPaneClass;
  p.parent = parent;
  p.style = ui::style::Child | ui::style::Visible | ui::style::TabStop;
  p.controlId = controlId;
  p.createParam = reinterpret_cast<std::intptr_t>(handler);
  p.text = text;
  p.rect = ui::Rect{0, 0, 1, 1};
  return ui::MakeWindow(p);
}

std::intptr_t DefaultPane(ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
  return ui::DefaultProc(w, m, wp, lp);
}
