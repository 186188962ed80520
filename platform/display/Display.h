// The screen the windows draw on, shown in one of two ways: a real window
// (SDL2) that scales the device screen to a comfortable size and turns the
// mouse into the stylus and the keyboard into the device keys, or a headless
// framebuffer for tests and screenshots. The window system does not know
// which: both paint into the same screen bitmap and take input through the
// same injection.
//
// Keys of the real window: arrows, Enter (action), F1 and F2 (left and right
// soft keys), Escape (Back), F3 (Talk), F4 (hang up), digits, * and #, and
// typed characters. The mouse's left button is the stylus (a press held still
// is a tap-and-hold). On top of them the desktop's keys (DesktopKeyForSdl):
// Page Up and Page Down, F1 (help), the comma; F11 switches a resizable
// window between full screen and a window. The wheel and a touchpad's scroll
// reach the window under the pointer.
//
// A resizable window is a screen of any size: each new size of the window
// (divided by the scale) becomes the screen's size (plat::ui::ResizeScreen).
#pragma once

#include <memory>
#include <string>

#include "platform/gdi/Types.h"

namespace plat::display {

struct DisplayOptions {
  int width = 240;        // the device screen, in device pixels
  int height = 320;
  bool headless = false;  // force the framebuffer
  int scale = 0;          // window pixels per device pixel; 0 = fit a comfortable size
  bool stylus = true;     // false on keypad-only devices: the mouse does nothing
  bool resizable = false; // the window may take any size (the screen follows it)
  std::string title = "Daymire";
};

class Display {
 public:
  virtual ~Display() = default;
  virtual bool Headless() const = 0;
  gdi::Size ScreenSize() const { return size_; }
  // The dots per inch of the desktop the window is on (DesktopDpi.h); 0
  // for the framebuffer, which has none.
  virtual int DesktopDpi() const { return 0; }
  // Writes the current screen as a PNG file; false on failure.
  bool Screenshot(const std::string& utf8Path) const;

 protected:
  gdi::Size size_;
};

// True when no graphical session is there (no DISPLAY nor WAYLAND_DISPLAY),
// unless SDL_VIDEODRIVER names a driver.
bool NoGraphicalSession();

// Makes the screen of the window system and shows it: headless when asked,
// when there is no graphical session, or when the window cannot be opened.
// The display must live as long as windows are drawn; destroying it leaves
// the screen in place but stops showing it.
std::unique_ptr<Display> OpenDisplay(const DisplayOptions& options);

// Minimises the desktop window of the open display (the desktop's way of
// handing control to the previous program); false when there is none (a
// headless display, or none open). The thread that opened the display.
bool MinimiseWindow();

// The device key for an SDL key code and the modifiers held (0 when the key
// is not a device key): Esc is the desktop's Esc (Cancel), Alt+Left the
// device's Back key, F9 the left soft key, F10 and the Menu key the right one.
// Exposed for tests.
std::uint32_t DeviceKeyForSdl(int sdlKey, int sdlModifiers = 0);

// The desktop keyboard's own keys that the window hands on beside the device
// keys (0 for any other key): Page Up, Page Down, F1 (plat::ui::key::Help)
// and the comma. Consulted before DeviceKeyForSdl. Exposed for tests.
std::uint32_t DesktopKeyForSdl(int sdlKey);

// The screen size in device pixels that a resizable window shows for a window of
// `windowWidth` x `windowHeight` pixels at `scale` (at least 120 x 120).
gdi::Size ScreenForWindow(int windowWidth, int windowHeight, int scale);

}  // namespace plat::display
