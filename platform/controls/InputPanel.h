// The input panel's keyboard: four rows of ten labelled keys (digits; letters
// with a Shift for one capital, Backspace, a blank and Enter). A tap types
// the key into the window that has the focus; the panel never takes it.
#pragma once

#include <cstdint>

#include "platform/window/Window.h"

namespace plat::ui {

// The panel window's procedure (paints the keys, types the tapped one).
std::intptr_t InputPanelProc(WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp);
// The panel's height on this screen.
int InputPanelHeight();

}  // namespace plat::ui
