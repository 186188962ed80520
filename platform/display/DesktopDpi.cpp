/*
 * Picks the desktop dpi from, in order, GDK_SCALE (times a valid GDK_DPI_SCALE), QT_SCALE_FACTOR,
 * and the display's reported dpi, each clamped to the header's range.
 */
#include "platform/display/DesktopDpi.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace plat::display {

namespace {

// A positive number written in full ("2", "1.5"); 0 otherwise.
double Factor(const char* text) {
  if (!text || !*text) return 0;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // Trailing text such as "2x" refuses the whole value rather than reading it as 2.
  if (end == text || *end != '\0' || !std::isfinite(v) || v <= 0) return 0;
  return v;
}

int Clamp(double dpi) {
  return std::clamp(static_cast<int>(std::lround(dpi)), kDesktopBaseDpi, kDesktopMaxDpi);
}

}  // namespace

int DesktopDpi(const char* gdkScale, const char* gdkDpiScale, const char* qtScaleFactor, float displayDpi) {
  if (const double gdk = Factor(gdkScale); gdk > 0) {
    const double text = Factor(gdkDpiScale);
    // GDK_SCALE=2 with GDK_DPI_SCALE=1.5 gives 96 * 2 * 1.5 = 288; GDK_DPI_SCALE without GDK_SCALE
    // has no effect.
    return Clamp(kDesktopBaseDpi * gdk * (text > 0 ? text : 1.0));
  }
  if (const double qt = Factor(qtScaleFactor); qt > 0) return Clamp(kDesktopBaseDpi * qt);
  if (std::isfinite(displayDpi) && displayDpi > 0) return Clamp(displayDpi);
  return kDesktopBaseDpi;
}

}  // namespace plat::display
