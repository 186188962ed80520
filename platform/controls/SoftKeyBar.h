// The soft-key bar: a strip at the bottom of the screen with two soft keys,
// each a command or a popup menu. The left and right soft keys of the device
// (and taps on the bar) press them: a command is posted to the bar's owner as
// Command, a menu opens above the key and its choice is posted the same way.
// Pressing a soft key while its menu is open closes the menu.
//
// A bar belongs to a window; while that window's top-level window is active
// the bar receives the soft keys. Destroying the owner destroys the bar.
#pragma once

#include <cstdint>
#include <string>

#include "platform/controls/Menu.h"
#include "platform/window/Window.h"

namespace plat::ui {

struct SoftKey {
  std::u16string label;
  std::uint32_t command = 0;  // posted when there is no menu
  MenuPtr menu;               // opened when present
  bool enabled = true;
};

inline constexpr char16_t kSoftKeyBarClass[] = u"plat.SoftKeyBar";

// Height of the bar on this screen.
int SoftKeyBarHeight();
// Makes a bar for `owner` across the bottom of the screen (replacing a bar the
// owner already has) and returns it.
WindowId MakeSoftKeyBar(WindowId owner, const SoftKey& left, const SoftKey& right);
// The bar of a window (the one its top-level window routes soft keys to).
WindowId SoftKeyBarOf(WindowId owner);
// 0 = left, 1 = right.
void SetSoftKey(WindowId bar, int which, const SoftKey& key);
SoftKey GetSoftKey(WindowId bar, int which);
// Presses a soft key as the device key would.
void PressSoftKey(WindowId bar, int which);

}  // namespace plat::ui
