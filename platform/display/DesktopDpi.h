// The dots per inch a real window draws at when no device profile fixes
// them: the desktop's scale factor (GDK_SCALE with GDK_DPI_SCALE, else
// QT_SCALE_FACTOR) times 96, else the display's own dpi as the window
// system reports it, never below 96 (a desktop's normal size) nor above 480.
#pragma once

namespace plat::display {

inline constexpr int kDesktopBaseDpi = 96;
inline constexpr int kDesktopMaxDpi = 480;

// The environment's words (null when unset) and the display's reported dpi
// (0 when unknown). Exposed for tests; the display calls it with its own.
int DesktopDpi(const char* gdkScale, const char* gdkDpiScale, const char* qtScaleFactor, float displayDpi);

}  // namespace plat::display
