// The size of the program's real window between runs: a resizable window
// starts at the screen size it had when the program last ended. Kept in the
// registry (HKEY_CURRENT_USER "Software\Quorvel\Daymire", the numbers
// "ScreenWidth" and "ScreenHeight", in device pixels).
#pragma once

#include "platform/gdi/Types.h"

// The remembered screen size, or `fallback` when none is remembered or the
// remembered one is out of bounds (below 120 or above 8192 pixels a side).
plat::gdi::Size RememberedScreenSize(plat::gdi::Size fallback);
// Remembers a screen size; sizes out of bounds are not kept.
void RememberScreenSize(plat::gdi::Size size);
