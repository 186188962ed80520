// The headless framebuffer and the SDL2 window. See Display.h.
#include "platform/display/Display.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <cstring>
#include <vector>

#include "platform/controls/Clipboard.h"
#include "platform/display/DesktopDpi.h"
#include "platform/gdi/Bitmap.h"
#include "platform/text/Utf.h"
#include "platform/window/Window.h"

namespace plat::display {

namespace {

// Set by SdlDisplay::Open and cleared by the destructor only while it still names that display's
// window; MinimiseWindow reads it.
SDL_Window* g_shownWindow = nullptr;  // the open display's window (its thread)

// Holds only the size: nothing shows the screen, though painting still goes to the screen bitmap
// that OpenDisplay made.
class HeadlessDisplay final : public Display {
 public:
  explicit HeadlessDisplay(gdi::Size size) { size_ = size; }
  bool Headless() const override { return true; }
};

class SdlDisplay final : public Display {
 public:
  // The hooks and the clipboard backend are reset first, so nothing calls Present or Poll on this
  // object while its SDL objects are destroyed; those go in reverse order of creation, then the
  // video subsystem reference taken in Open is released.
  ~SdlDisplay() override {
    ui::SetDisplayHooks({});
    ui::SetClipboardBackend({});
    if (g_shownWindow == window_) g_shownWindow = nullptr;
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // False when SDL video or the window cannot be made; the destructor still frees whatever was
  // made, and OpenDisplay then falls back to the headless framebuffer.
  bool Open(const DisplayOptions& o) {
    size_ = gdi::Size{o.width, o.height};
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    scale_ = o.scale;
    stylus_ = o.stylus;
    // Automatic scale is the largest whole factor that keeps the window within 1000 x 800: for 240
    // x 320, a factor of 2 gives 480 x 640, while 3 would need 960 rows, so the scale is 2.
    if (scale_ <= 0) {
      scale_ = 1;
      while (o.height * (scale_ + 1) <= 800 && o.width * (scale_ + 1) <= 1000) ++scale_;
    }
    resizable_ = o.resizable;
    window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               o.width * scale_, o.height * scale_, resizable_ ? SDL_WINDOW_RESIZABLE : 0);
    if (!window_) return false;
    // The minimum of 120 device pixels times the scale matches the smallest screen ScreenForWindow
    // hands out.
    if (resizable_) SDL_SetWindowMinimumSize(window_, 120 * scale_, 120 * scale_);
    g_shownWindow = window_;
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    // When both renderers fail, renderer_ stays null and Present scales onto the window surface by
    // hand.
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    MakeTexture();
    // Text input delivers typed characters, * and # among them, to Poll's SDL_TEXTINPUT case.
    SDL_StartTextInput();
    // Cut, copy and paste reach the desktop's clipboard while the window runs.
    ui::ClipboardBackend clip;
    clip.set = [](const std::u16string& text) { return SDL_SetClipboardText(ToUtf8(text).c_str()) == 0; };
    clip.get = []() -> std::optional<std::u16string> {
      if (!SDL_HasClipboardText()) return std::nullopt;
      char* t = SDL_GetClipboardText();
      if (!t) return std::nullopt;
      std::u16string text = FromUtf8(t);
      SDL_free(t);
      return text;
    };
    ui::SetClipboardBackend(std::move(clip));
    ui::DisplayHooks hooks;
    // These lambdas capture this, which is why the destructor clears the hooks before anything
    // else.
    hooks.present = [this](const gdi::Rect&) { Present(); };
    hooks.poll = [this](int) { Poll(); };
    ui::SetDisplayHooks(std::move(hooks));
    return true;
  }

  bool Headless() const override { return false; }

  // SDL's vertical dpi of the window's display; an error, or a negative display index (read as
  // display 0), leaves 0, which DesktopDpi treats as unknown.
  int DesktopDpi() const override {
    float vertical = 0;
    const int index = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (SDL_GetDisplayDPI(index < 0 ? 0 : index, nullptr, nullptr, &vertical) != 0) vertical = 0;
    return display::DesktopDpi(std::getenv("GDK_SCALE"), std::getenv("GDK_DPI_SCALE"),
                               std::getenv("QT_SCALE_FACTOR"), vertical);
  }

 private:
  // The streaming texture the screen is copied into, as large as the screen.
  void MakeTexture() {
    if (texture_) SDL_DestroyTexture(texture_);
    // The texture keeps the screen's device-pixel size; SDL_RenderCopy stretches it over the whole
    // window, and that stretch is the scaling.
    texture_ = renderer_ ? SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                             size_.cx, size_.cy)
                         : nullptr;
  }

  // The window took a new size: the screen follows it.
  void Resized(int windowWidth, int windowHeight) {
    if (!resizable_) return;
    // A 500 x 700 window at scale 2 gives a 250 x 350 screen; an unchanged size returns early so
    // the texture and the screen are not rebuilt.
    const gdi::Size screen = ScreenForWindow(windowWidth, windowHeight, scale_);
    if (screen.cx == size_.cx && screen.cy == size_.cy) return;
    size_ = screen;
    MakeTexture();
    ui::ResizeScreen(screen.cx, screen.cy);
  }

  void ToggleFullScreen() {
    if (!resizable_) return;
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  }

  void Wheel(int notches) {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    ui::InputEvent e;
    e.kind = ui::InputKind::Wheel;
    // Mouse coordinates are window pixels; dividing by scale_ gives device pixels.
    e.x = x / scale_;
    e.y = y / scale_;
    // Each SDL notch is multiplied into ui::kWheelNotch units, keeping its sign.
    e.wheel = notches * ui::kWheelNotch;
    ui::InjectInput(e);
  }

  void Present() {
    gdi::Bitmap* screen = ui::Screen();
    if (!screen) return;
    // The lock is held until Present returns, so the pixels cannot change while they are copied.
    auto lock = screen->Lock();
    const std::uint32_t* px = screen->Pixels();
    if (!px) return;
    // The screen changed size (the window's resize, or a script's): a texture of the new size.
    if (screen->Width() != size_.cx || screen->Height() != size_.cy) {
      size_ = gdi::Size{screen->Width(), screen->Height()};
      MakeTexture();
    }
    int stride = screen->Stride();
    if (renderer_ && texture_) {
      // The screen's own stride is passed, so padded rows are copied correctly.
      SDL_UpdateTexture(texture_, nullptr, px, stride);
      SDL_RenderClear(renderer_);
      SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
      SDL_RenderPresent(renderer_);
      return;
    }
    // No renderer (some drivers): scale into the window surface by hand.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    // The screen's pixels are wrapped, not copied, in a temporary surface that is scaled onto the
    // window surface and freed.
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(px), size_.cx, size_.cy, 32, stride, SDL_PIXELFORMAT_RGB888);
    if (src) {
      SDL_BlitScaled(src, nullptr, surface, nullptr);
      SDL_FreeSurface(src);
    }
    SDL_UpdateWindowSurface(window_);
  }

  void Key(std::uint32_t key, bool down) {
    ui::InputEvent e;
    e.kind = down ? ui::InputKind::KeyDown : ui::InputKind::KeyUp;
    e.key = key;
    ui::InjectInput(e);
  }

  void Char(std::uint32_t ch) {
    ui::InputEvent e;
    e.kind = ui::InputKind::Char;
    e.key = ch;
    // ofKey tells the receiver whether this character belongs to the key just pressed (keyText_)
    // rather than to typed text alone.
    e.ofKey = keyText_;
    ui::InjectInput(e);
  }

  void Poll() {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
      switch (ev.type) {
        // Closing the desktop window posts Close to every top-level window that has no owner;
        // owned windows are not sent Close here.
        case SDL_QUIT:
          for (ui::WindowId t : ui::TopLevelWindows())
            if (!ui::Owner(t)) ui::Post(t, ui::msg::Close);
          break;
        case SDL_WINDOWEVENT:
          if (ev.window.event == SDL_WINDOWEVENT_EXPOSED) Present();
          if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) Resized(ev.window.data1, ev.window.data2);
          break;
        case SDL_MOUSEWHEEL: {
          int notches = ev.wheel.y;
          // A flipped wheel reports inverted values, so the sign is turned back.
          if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
          if (notches != 0) Wheel(notches);
          break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          // Only the left button counts, and only with a stylus; down_ records it so that motion
          // becomes PointerMove only while the button is held.
          if (ev.button.button == SDL_BUTTON_LEFT && stylus_) {
            ui::InputEvent e;
            e.kind = ev.type == SDL_MOUSEBUTTONDOWN ? ui::InputKind::PointerDown : ui::InputKind::PointerUp;
            e.x = ev.button.x / scale_;
            e.y = ev.button.y / scale_;
            down_ = ev.type == SDL_MOUSEBUTTONDOWN;
            ui::InjectInput(e);
          }
          break;
        case SDL_MOUSEMOTION:
          if (down_ && stylus_) {
            ui::InputEvent e;
            e.kind = ui::InputKind::PointerMove;
            e.x = ev.motion.x / scale_;
            e.y = ev.motion.y / scale_;
            ui::InjectInput(e);
          }
          break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
          bool down = ev.type == SDL_KEYDOWN;
          // F11 is consumed in both directions: its first press toggles full screen (repeats are
          // ignored) and neither press nor release reaches the windows.
          if (ev.key.keysym.sym == SDLK_F11) {
            if (down && !ev.key.repeat) ToggleFullScreen();
            break;
          }
          std::uint32_t k = DesktopKeyForSdl(ev.key.keysym.sym);
          // Desktop keys are checked first, so F1 becomes Help and never a device key.
          if (k == 0) k = DeviceKeyForSdl(ev.key.keysym.sym, ev.key.keysym.mod);
          // Back released after Alt: still the Back key's release.
          if (!down && ev.key.keysym.sym == SDLK_LEFT && backHeld_) k = ui::key::Back;
          // backHeld_ records a Back press so that releasing Left after Alt is already up still
          // sends Back's KeyUp instead of Left's.
          if (ev.key.keysym.sym == SDLK_LEFT) backHeld_ = down && k == ui::key::Back;
          if (k == 0) break;
          // '*' and '#' arrive as typed text on most layouts.
          if (k == ui::key::Star || k == ui::key::Hash) break;
          Key(k, down);
          // A key down leaves keyText_ true so the SDL_TEXTINPUT that follows is marked as that
          // key's text; the text case resets it.
          keyText_ = down;
          // Return and Backspace bring no text input event, so their characters are sent here.
          if (down && k == ui::key::Return) Char('\r');
          if (down && k == ui::key::Backspace) Char(8);
          break;
        }
        case SDL_TEXTINPUT: {
          const char* t = ev.text.text;
          // UTF-8 is decoded by hand: the lead byte sets the length and its payload bits, and each
          // following byte adds six bits; "é" (C3 A9) gives 0x03 << 6 | 0x29 = 0xE9.
          for (std::size_t i = 0; t[i];) {
            unsigned char c = static_cast<unsigned char>(t[i]);
            std::uint32_t cp;
            int n;
            if (c < 0x80) { cp = c; n = 1; }
            else if ((c >> 5) == 6) { cp = c & 0x1F; n = 2; }
            else if ((c >> 4) == 14) { cp = c & 0x0F; n = 3; }
            else { cp = c & 0x07; n = 4; }
            for (int k = 1; k < n && t[i + k]; ++k) cp = (cp << 6) | (static_cast<unsigned char>(t[i + k]) & 0x3F);
            i += n;
            // * and # typed as text become a full Star or Hash press around their character, since
            // the key-down case dropped them.
            if (cp == '*' || cp == '#') {
              std::uint32_t k = cp == '*' ? ui::key::Star : ui::key::Hash;
              Key(k, true);
              keyText_ = true;
              Char(cp);
              Key(k, false);
            } else if (cp >= 0x10000) {
              cp -= 0x10000;
              Char(0xD800 + (cp >> 10));
              Char(0xDC00 + (cp & 0x3FF));
            } else {
              Char(cp);
            }
          }
          // All text of this event has been sent, so characters that come later are no longer the
          // key's.
          keyText_ = false;
          break;
        }
        default:
          break;
      }
    }
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int scale_ = 1;
  bool resizable_ = false;
  bool down_ = false;
  bool stylus_ = true;
  bool backHeld_ = false;  // Alt+Left (the Back key) is down
  bool keyText_ = false;   // the text that comes next is the pressed key's
};

}  // namespace

// Both display kinds paint into ui::Screen(), so this works headless too; the lock keeps the
// pixels still while the PNG is written.
bool Display::Screenshot(const std::string& utf8Path) const {
  gdi::Bitmap* screen = ui::Screen();
  if (!screen) return false;
  auto lock = screen->Lock();
  return screen->WritePng(utf8Path);
}

// An empty variable counts as unset.
bool NoGraphicalSession() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  if (set("SDL_VIDEODRIVER")) return false;
  return !set("DISPLAY") && !set("WAYLAND_DISPLAY");
}

std::uint32_t DeviceKeyForSdl(int k, int modifiers) {
  // Alt+Left is checked before the switch, which would otherwise map it to Left.
  if (k == SDLK_LEFT && (modifiers & KMOD_ALT)) return ui::key::Back;
  switch (k) {
    case SDLK_UP: return ui::key::Up;
    case SDLK_DOWN: return ui::key::Down;
    case SDLK_LEFT: return ui::key::Left;
    case SDLK_RIGHT: return ui::key::Right;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return ui::key::Return;
    case SDLK_F9: return ui::key::SoftLeft;
    case SDLK_F10:
    case SDLK_MENU:
    case SDLK_APPLICATION: return ui::key::SoftRight;
    case SDLK_ESCAPE: return ui::key::Escape;
    case SDLK_F3: return ui::key::Talk;
    case SDLK_F4: return ui::key::HangUp;
    case SDLK_BACKSPACE: return ui::key::Backspace;
    case SDLK_DELETE: return ui::key::Delete;
    case SDLK_HOME: return ui::key::Home;
    case SDLK_END: return ui::key::End;
    case SDLK_TAB: return ui::key::Tab;
    case SDLK_SPACE: return ui::key::Space;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return ui::key::Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return ui::key::Control;
    case SDLK_ASTERISK:
    case SDLK_KP_MULTIPLY: return ui::key::Star;
    case SDLK_HASH: return ui::key::Hash;
    default: break;
  }
  if (k >= SDLK_0 && k <= SDLK_9) return ui::key::Digit0 + static_cast<std::uint32_t>(k - SDLK_0);
  // Keypad 1 to 9 form one range and KP_0 is handled on its own, because SDL places KP_0 after
  // KP_9.
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return ui::key::Digit0 + 1 + static_cast<std::uint32_t>(k - SDLK_KP_1);
  if (k == SDLK_KP_0) return ui::key::Digit0;
  // Letters map to upper-case ASCII: SDLK_c gives 'C'.
  if (k >= SDLK_a && k <= SDLK_z) return 'A' + static_cast<std::uint32_t>(k - SDLK_a);
  return 0;
}

std::uint32_t DesktopKeyForSdl(int k) {
  switch (k) {
    case SDLK_PAGEUP: return ui::key::PageUp;
    case SDLK_PAGEDOWN: return ui::key::PageDown;
    case SDLK_F1: return ui::key::Help;
    case SDLK_COMMA: return ui::key::Comma;
    default: return 0;
  }
}

gdi::Size ScreenForWindow(int windowWidth, int windowHeight, int scale) {
  constexpr int kSmallest = 120;
  // ScreenForWindow(200, 150, 2) gives max(120, 100) by max(120, 75), that is 120 x 120; a scale
  // of 0 or less counts as 1.
  const int s = scale > 0 ? scale : 1;
  return gdi::Size{std::max(kSmallest, windowWidth / s), std::max(kSmallest, windowHeight / s)};
}

bool MinimiseWindow() {
  if (!g_shownWindow) return false;
  SDL_MinimizeWindow(g_shownWindow);
  return true;
}

std::unique_ptr<Display> OpenDisplay(const DisplayOptions& options) {
  ui::SetInputThread();
  // The screen exists before either display is chosen, so windows draw into the same bitmap
  // whichever one is shown.
  ui::MakeScreen(options.width, options.height);
  if (!options.headless && !NoGraphicalSession()) {
    auto sdl = std::make_unique<SdlDisplay>();
    if (sdl->Open(options)) return sdl;
  }
  // The headless path clears the hooks so that no present or poll reaches a window that does not
  // exist.
  ui::SetDisplayHooks({});
  return std::make_unique<HeadlessDisplay>(gdi::Size{options.width, options.height});
}

}  // namespace plat::display
