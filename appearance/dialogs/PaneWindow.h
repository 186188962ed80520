// A plain child window whose messages go to a handler the dialog owns: the
// drawn parts of the appearance and category dialogs (palette grid, colour
// button, icon grid, category list) are panes.
//
// Threads: the window thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window/Window.h"

class CPaneHandler {
 public:
  virtual ~CPaneHandler() = default;
  // Every message of the pane; unhandled ones go to DefaultPane.
  virtual std::intptr_t PaneProc(plat::ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) = 0;
};

inline constexpr char16_t kPaneClass[] = u"DM:Pane";

// Makes a visible pane (control id, text) in parent. The handler must outlive it.
plat::ui::WindowId MakePane(plat::ui::WindowId parent, int controlId, CPaneHandler* handler,
                            const std::u16string& text = {});
// The default handling of a pane message.
std::intptr_t DefaultPane(plat::ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp);

// A tap's client point from a pointer message's second parameter.
inline plat::ui::Point PanePoint(std::intptr_t lp) {
  return {plat::ui::SignedLow(lp), plat::ui::SignedHigh(lp)};
}

// A pane that hands its painting, keys and taps to the dialog that owns it:
// the dialog has Paint(window), Key(key) (true when taken) and Tap(point), and
// makes this pane its friend.
template <class Dialog>
struct CDialogPane : CPaneHandler {
  Dialog* dlg = nullptr;
  std::intptr_t PaneProc(plat::ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) override {
    switch (m) {
      case plat::ui::msg::Paint:
        dlg->Paint(w);
        return 0;
      case plat::ui::msg::EraseBackground:
      case plat::ui::msg::GetDialogCode:
        return 1;
      case plat::ui::msg::KeyDown:
        if (dlg->Key(static_cast<std::uint32_t>(wp))) return 0;
        break;
      case plat::ui::msg::LButtonDown:
        plat::ui::SetFocusTo(w);
        dlg->Tap(PanePoint(lp));
        return 0;
      default:
        break;
    }
    return DefaultPane(w, m, wp, lp);
  }
};
