#include "platform/controls/Controls.h"

#include <atomic>

#include "platform/gdi/Dpi.h"

#include "platform/controls/ScrollBar.h"

namespace plat::ui {

namespace {
std::atomic<int> g_dpi{96};

// The window system draws its scroll bars with the controls' painter. Every
// control uses this file (the dpi, the font), so a program with controls has
// the painter installed before its first window.
const bool g_scrollBarsInstalled = (SetScrollBarPainter(&PaintScrollBar), true);
}  // namespace

void SetControlsDpi(int dpi) { g_dpi = dpi > 0 ? dpi : 96; }
int ControlsDpi() { return g_dpi; }

int Scaled(int n) { return gdi::ScaleForDpi(n, g_dpi); }

gdi::FontPtr ControlsFont(int points, bool bold) {
  gdi::FontDesc d = gdi::SystemFontDesc(g_dpi);
  d.height = -((points * g_dpi + 36) / 72);
  d.weight = bold ? gdi::kFontWeightBold : gdi::kFontWeightNormal;
  return gdi::Font::Create(d);
}

}  // namespace plat::ui
