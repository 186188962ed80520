// Tap-and-hold recognition and the input panel.
#pragma once

#include <cstdint>

#include "platform/window/Window.h"

namespace plat::ui {

// How long the stylus must stay down, and how far (pixels) it may wander.
inline constexpr std::uint32_t kHoldMilliseconds = 600;
inline constexpr int kHoldSlop = 5;
// Result of a recognised hold.
inline constexpr int kGestureHold = 1000;
// Flags of RecognizeTapAndHold.
inline constexpr unsigned kHoldNotify = 0x1;  // the window receives ContextMenu on a hold

// Called from a window's stylus-down handler (client point): waits, handling
// other messages, until the stylus is lifted or moves away (returns 0; the
// lifting or moving is then delivered as usual) or stays down for
// kHoldMilliseconds of the device clock (returns kGestureHold; with
// kHoldNotify the window is first sent ContextMenu with the screen point,
// first parameter the window). Devices without a stylus return 0 at once;
// see SetTouchScreen.
int RecognizeTapAndHold(WindowId w, Point client, unsigned flags);
void SetTouchScreen(bool touch);
bool TouchScreen();

// The input panel (the on-screen keyboard): a state that can be queried and
// changed. Changing it sends SettingChange (first parameter
// kSettingInputPanel) to every top-level window and shows or hides a panel
// above the soft-key bar.
inline constexpr std::uintptr_t kSettingInputPanel = 0xE0;
bool InputPanelShown();
void ShowInputPanel(bool show);
inline constexpr char16_t kInputPanelClass[] = u"plat.InputPanel";

}  // namespace plat::ui
