/*
 * Tests the display layer. A headless display opened at a given size sets both its own and the
 * UI's screen size and writes PNG screenshots. SDL key codes, with their modifiers, map to device
 * key codes. The desktop DPI is chosen from the desktop's scale settings before the display's own
 * DPI and kept between 96 and 480. ResetForTests runs before and after the headless test so that
 * the screen size it sets does not carry into other tests.
 */
#include "platform/display/Display.h"
#include "platform/display/DesktopDpi.h"

#include <gtest/gtest.h>
#include <SDL.h>

#include <cstdlib>
#include <fstream>

#include "platform/window/Window.h"
#include "support/TempDir.h"

namespace {

TEST(DisplayTest, HeadlessMakesTheScreenAndWritesPng) {
  // Clears the UI state first, so the screen size checked below can only come from this display.
  plat::ui::ResetForTests();
  plat::display::DisplayOptions o;
  o.width = 480;
  o.height = 640;
  o.headless = true;
  auto d = plat::display::OpenDisplay(o);
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->Headless());
  // Opening the display also sets the size that plat::ui reports, not only the display's own.
  EXPECT_EQ(plat::ui::ScreenSize(), (plat::gdi::Size{480, 640}));
  EXPECT_EQ(d->ScreenSize(), (plat::gdi::Size{480, 640}));
  dmtest::TempDir dir;
  std::string path = dir.str() + "/shot.png";
  ASSERT_TRUE(d->Screenshot(path));
  std::ifstream f(path, std::ios::binary);
  char sig[8] = {};
  f.read(sig, 8);
  // A PNG file starts with one byte followed by the letters "PNG", so bytes 1 to 3 are compared
  // rather than the full eight-byte signature.
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
  // A target in a folder that does not exist makes Screenshot return false instead of making the
  // folders.
  EXPECT_FALSE(d->Screenshot(dir.str() + "/no/such/folder/x.png"));
  plat::ui::ResetForTests();
}

TEST(DisplayTest, SdlKeysMapToDeviceKeys) {
  namespace k = plat::ui::key;
  struct Case {
    int sdl;
    std::uint32_t key;
  };
  // F1, F2 and F12 map to 0, meaning no device key; Return and keypad Enter both give Return; F10,
  // Menu and Application all give SoftRight; digits and keypad digits count up from Digit0, and a
  // letter gives its upper-case character code.
  const Case cases[] = {
      {SDLK_UP, k::Up},           {SDLK_DOWN, k::Down},         {SDLK_LEFT, k::Left},
      {SDLK_RIGHT, k::Right},     {SDLK_RETURN, k::Return},     {SDLK_KP_ENTER, k::Return},
      {SDLK_F9, k::SoftLeft},     {SDLK_F10, k::SoftRight},     {SDLK_MENU, k::SoftRight},
      {SDLK_APPLICATION, k::SoftRight}, {SDLK_F1, 0},           {SDLK_F2, 0},
      {SDLK_ESCAPE, k::Escape},
      {SDLK_F3, k::Talk},         {SDLK_0, k::Digit0},          {SDLK_9, k::Digit0 + 9},
      {SDLK_KP_5, k::Digit0 + 5}, {SDLK_KP_MULTIPLY, k::Star},  {SDLK_HASH, k::Hash},
      {SDLK_a, 'A'},              {SDLK_F12, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::display::DeviceKeyForSdl(c.sdl), c.key) << c.sdl;
  // Alt+Left is the device's Back key; Left alone and Alt with other keys stay what they are.
  EXPECT_EQ(plat::display::DeviceKeyForSdl(SDLK_LEFT, KMOD_LALT), k::Back);
  // Only Left changes meaning under Alt; Right and Escape with the same modifier keep their plain
  // mapping.
  EXPECT_EQ(plat::display::DeviceKeyForSdl(SDLK_RIGHT, KMOD_LALT), k::Right);
  EXPECT_EQ(plat::display::DeviceKeyForSdl(SDLK_ESCAPE, KMOD_LALT), k::Escape);
}

}  // namespace

namespace {

TEST(DesktopDpiTest, TheDesktopsScaleComesFirstThenTheDisplaysDpi) {
  struct Case {
    const char* gdkScale;
    const char* gdkDpiScale;
    const char* qtScale;
    float displayDpi;
    int want;
  };
  // Worked cases: scales "2" and "1.25" multiply to 96 × 2 × 1.25 = 240; "10" would give 960 and
  // is cut to 480. Once a usable scale is given the display DPI is ignored, so 96 × 1 × 0.5 = 48
  // is raised to 96 even with a 300 DPI panel. Scales that are not positive numbers ("abc", "2x",
  // "0", "-1") are skipped, falling back to the display DPI, or to 96 when that is 0.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, 0, 96},        // nothing known: a desktop's normal size
      {nullptr, nullptr, nullptr, 72, 96},       // never below it
      {nullptr, nullptr, nullptr, 157.4f, 157},  // a laptop's panel
      {"2", nullptr, nullptr, 96, 192},          // a phone shell's scale 2
      {"2", "1.25", nullptr, 96, 240},
      {"1", "0.5", nullptr, 300, 96},            // the scale wins over the panel, and 96 is the floor
      {nullptr, nullptr, "1.5", 96, 144},
      {"abc", nullptr, "2x", 110, 110},          // words that are no numbers are ignored
      {"0", nullptr, "-1", 0, 96},
      {"10", nullptr, nullptr, 0, 480},          // never above 480
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::display::DesktopDpi(c.gdkScale, c.gdkDpiScale, c.qtScale, c.displayDpi), c.want)
        << (c.gdkScale ? c.gdkScale : "-") << " " << (c.gdkDpiScale ? c.gdkDpiScale : "-") << " "
        << (c.qtScale ? c.qtScale : "-") << " " << c.displayDpi;
  }
}

}  // namespace
