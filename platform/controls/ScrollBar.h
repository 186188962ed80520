// Scroll bars as the controls draw them. The window system keeps each bar's
// state, room and stylus handling (platform/window/Window.h) and calls the
// painter installed here after the window's paint; the controls install it
// when they are linked in (Controls.cpp).
#pragma once

#include "platform/gdi/Dc.h"
#include "platform/window/Window.h"

namespace plat::ui {

// Draws one bar: the track, and the thumb inside it one pixel in.
void PaintScrollBar(gdi::Dc& dc, const ScrollBarParts& parts);

}  // namespace plat::ui
