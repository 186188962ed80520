// Shared look of the platform's controls: the dots per inch they are drawn
// at, the interface font, and design pixels scaled to the screen.
#pragma once

#include "platform/gdi/Font.h"
#include "platform/gdi/Types.h"

namespace plat::ui {

// Dots per inch of the device screen (96 until set).
void SetControlsDpi(int dpi);
int ControlsDpi();
// n design pixels on this screen (gdi::ScaleForDpi at ControlsDpi()).
int Scaled(int n);
// The interface font at the given point size (9 by default), bold or not.
gdi::FontPtr ControlsFont(int points = 9, bool bold = false);

// Colours of the controls.
inline constexpr gdi::ColorRef kBarColor = 0x503010;        // soft-key bar (dark blue)
inline constexpr gdi::ColorRef kBarTextColor = 0xFFFFFF;
inline constexpr gdi::ColorRef kMenuColor = 0xFFFFFF;
inline constexpr gdi::ColorRef kMenuFrameColor = 0x000000;
inline constexpr gdi::ColorRef kHighlightColor = 0xC06000;  // selection (blue)
inline constexpr gdi::ColorRef kGreyTextColor = 0xA0A0A0;
inline constexpr gdi::ColorRef kScrollTrackColor = 0xE0E0E0;
inline constexpr gdi::ColorRef kScrollThumbColor = 0x808080;

}  // namespace plat::ui
