/*
 * Applies dialog setup flags to a window, and forwards a Back hot key to the focused window as an
 * ordinary key press or release.
 */
#include "platform/controls/Shell.h"

#include "platform/controls/SoftKeyBar.h"
#include "platform/controls/TapAndHold.h"

namespace plat::ui {

void InitDialog(WindowId dialog, unsigned flags) {
  if (flags & dialoginit::PanelDown) ShowInputPanel(false);
  if (flags & dialoginit::FullScreen) {
    Size s = ScreenSize();
    // The height leaves the soft-key bar's strip at the bottom of the screen uncovered.
    Place(dialog, Rect{0, 0, s.cx, s.cy - SoftKeyBarHeight()});
  }
}

bool SendBackToFocusWindow(std::uint32_t modifiers) {
  WindowId focus = FocusedWindow();
  if (!focus) return false;
  bool up = (modifiers & kHotKeyUp) != 0;
  // A release is sent as KeyUp and a press as KeyDown, both with Back as the key.
  Send(focus, up ? msg::KeyUp : msg::KeyDown, key::Back, up ? static_cast<std::intptr_t>(0xC0000001u) : 1);
  return true;
}

}  // namespace plat::ui
