// The shell's dialog initialisation: full screen above the soft-key bar, the
// input panel put down.
#pragma once

#include "platform/window/Window.h"

namespace plat::ui {

namespace dialoginit {
inline constexpr unsigned DoneButton = 0x1;    // accepted; there is no caption bar to put it in
inline constexpr unsigned FullScreen = 0x4;    // the dialog fills the screen above the soft-key bar
inline constexpr unsigned PanelDown = 0x8;     // the input panel is put away
}  // namespace dialoginit

// Applies the flags to a dialog window (13 on a touch device, 4 on a keypad one).
void InitDialog(WindowId dialog, unsigned flags);

// Hands a Back key that a window took as a hot key (its press, or its release
// when `modifiers` has kHotKeyUp) to the focused window as the key itself, so
// that a text box removes a character (and, held, empties itself). False when
// nothing has the focus.
bool SendBackToFocusWindow(std::uint32_t modifiers);

}  // namespace plat::ui
