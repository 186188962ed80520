// The window system: window classes and windows, one message queue per
// thread, posting and sending (across threads too), timers on the device
// clock, invalidation and paint, scroll bars, focus, capture, key overrides
// (hot keys) and modal loops.
//
// Threads. Every window belongs to the thread that made it and its procedure
// runs only there. Post works from any thread. Send from the owning thread
// calls the procedure at once; from another thread it queues the call and
// waits, and while it waits the sender handles messages sent to its own
// windows, so two threads that send to each other do not lock up. One thread,
// the input thread (the thread of the first top-level window, or the one named
// by SetInputThread), receives the display's keys and stylus.
//
// All state is kept under one internal lock that is never held while a window
// procedure runs; every function here may be called from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/Dc.h"
#include "platform/gdi/Types.h"
#include "platform/window/Messages.h"

namespace plat::ui {

using gdi::ColorRef;
using gdi::Point;
using gdi::Rect;
using gdi::Size;

// A window's identity. Identities are never reused, so a stale one is simply
// a window that no longer exists.
struct WindowId {
  std::uint32_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(WindowId, WindowId) = default;
};

using WindowProc =
    std::function<std::intptr_t(WindowId, std::uint32_t, std::uintptr_t, std::intptr_t)>;

struct Message {
  WindowId window;
  std::uint32_t id = 0;
  std::uintptr_t wparam = 0;
  std::intptr_t lparam = 0;
  std::uint32_t time = 0;  // tick count when it was queued
};

// No background: the erase step leaves the area as it is.
inline constexpr ColorRef kNoBackground = 0xFFFFFFFFu;

// Extended styles of our own.
namespace exstyle {
inline constexpr std::uint32_t Topmost = 0x00000008u;     // stays above ordinary top-level windows
inline constexpr std::uint32_t NoActivate = 0x08000000u;  // never becomes the active window
}  // namespace exstyle

struct WindowClass {
  std::u16string name;
  WindowProc proc;
  ColorRef background = kNoBackground;
};

// Registers a class; false when the name is taken or the procedure is empty.
bool DefineClass(const WindowClass& params);
bool IsClassDefined(const std::u16string& name);
// The class's procedure, empty when there is no such class.
WindowProc ClassProc(const std::u16string& name);

struct WindowParams {
  std::u16string className;
  std::u16string text;
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  Rect rect;                  // in the parent's client area; on the screen for top-level windows
  WindowId parent;            // child windows (style::Child)
  WindowId owner;             // top-level windows: the window they belong to
  int controlId = 0;
  std::intptr_t createParam = 0;
};

// Makes a window: the class procedure receives msg::Create with the parameters'
// address as the second parameter (a result of -1 refuses the window), then
// msg::Size. Visible top-level windows become active unless NoActivate.
// Returns the new window, or none when the class is unknown, the parent does
// not exist or creation was refused.
WindowId MakeWindow(const WindowParams& params);
// Destroys the window with its children and the top-level windows it owns:
// msg::Destroy reaches the window before its children. From a thread other
// than the owner's, the owner is asked to do it.
void Destroy(WindowId w);
bool Exists(WindowId w);

// ---- Messages -------------------------------------------------------------
bool Post(WindowId w, std::uint32_t id, std::uintptr_t wparam = 0, std::intptr_t lparam = 0);
std::intptr_t Send(WindowId w, std::uint32_t id, std::uintptr_t wparam = 0, std::intptr_t lparam = 0);
// Posts the quit message to the calling thread's queue.
void PostQuit(int code);
// Blocks until a message is available; false for the quit message (its code
// in wparam). Sent messages are handled inside, never returned.
bool NextMessage(Message& out);
// Like NextMessage without blocking; false when nothing is waiting.
bool PeekNext(Message& out, bool remove = true);
std::intptr_t Dispatch(const Message& m);
// Puts a taken message back at the head of the calling thread's queue.
void PutBack(const Message& m);
// Handles everything waiting for the calling thread (sent and posted messages,
// input, paints and due timers) without blocking. Returns false when a quit
// message was taken (it is left queued for the caller's loop).
bool PumpPending();
// For a thread that waits on something outside the program (a desktop
// dialog): takes the window system's events (exposures, size changes),
// handles sent messages, paints what is invalid and shows it. Posted
// messages, timers and input wait in the queue until the loop runs again.
void UpdatePending();
// The classic loop: NextMessage/Dispatch until quit; returns the quit code.
int RunMessageLoop();
// The desktop's page keys on a window with a shown vertical scroll bar:
// PageUp and PageDown scroll it a page, Home and End to its top and bottom
// (msg::VScroll). False, and nothing happens, for other keys or without the bar.
bool ScrollByKey(WindowId w, std::uint32_t vk);
// What a window does with a message it does not handle.
std::intptr_t DefaultProc(WindowId w, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam);
// Calls a procedure (the previous one of a subclassed window, say).
std::intptr_t CallProc(const WindowProc& proc, WindowId w, std::uint32_t id, std::uintptr_t wparam,
                       std::intptr_t lparam);

// The procedure of a window; SetProc installs another and returns the old one.
WindowProc GetProc(WindowId w);
WindowProc SetProc(WindowId w, WindowProc proc);

// ---- Properties -----------------------------------------------------------
std::u16string ClassName(WindowId w);
std::u16string Text(WindowId w);
void SetText(WindowId w, const std::u16string& text);
std::intptr_t UserData(WindowId w);
void SetUserData(WindowId w, std::intptr_t data);
std::uint32_t Style(WindowId w);
void SetStyle(WindowId w, std::uint32_t style);
std::uint32_t ExStyle(WindowId w);
int ControlId(WindowId w);
WindowId Parent(WindowId w);
WindowId Owner(WindowId w);
// Direct children, bottom of the z-order first.
std::vector<WindowId> Children(WindowId w);
WindowId ChildById(WindowId parent, int controlId);
// Top-level windows, bottom of the z-order first.
std::vector<WindowId> TopLevelWindows();
// The first top-level window of the class (and title, when given).
WindowId FindTopLevel(const std::u16string& className, const std::u16string* title = nullptr);
// The top-level window a window sits in.
WindowId TopLevelOf(WindowId w);
bool IsAncestor(WindowId ancestor, WindowId w);  // true for w itself too

void Show(WindowId w, bool show);
bool IsVisible(WindowId w);  // the window and all its parents are shown
void Enable(WindowId w, bool enable);
bool IsEnabled(WindowId w);
// Moves a window (rect as in WindowParams); sends msg::Move and msg::Size when they change.
void Place(WindowId w, const Rect& rect);
Rect WindowRect(WindowId w);  // on the screen, scroll bars included
Rect ClientRect(WindowId w);  // (0, 0, width, height) of the client area
Point ToScreen(WindowId w, Point client);
Point FromScreen(WindowId w, Point screen);
// Raises a window to the top of its siblings.
void BringToTop(WindowId w);
// The deepest visible window under a screen point (disabled ones included).
WindowId WindowAt(Point screen);

// ---- Focus, activation, capture -------------------------------------------
// Gives a window the keyboard focus (msg::KillFocus, then msg::SetFocus);
// returns the window that had it.
WindowId SetFocusTo(WindowId w);
WindowId FocusedWindow();
void Activate(WindowId w);
WindowId ActiveWindow();
void CapturePointer(WindowId w);
void ReleasePointer();
WindowId PointerCapture();

// ---- Painting --------------------------------------------------------------
// Marks part of the client area (all of it when rect is null) for repainting;
// all marks coalesce into one msg::Paint.
void Invalidate(WindowId w, const Rect* rect = nullptr, bool erase = true);
void Validate(WindowId w);
Rect InvalidRect(WindowId w);
// Paints now when something is invalid.
void UpdateNow(WindowId w);

// Between the two steps of a paint: made in the msg::Paint handler, it takes
// the invalid area (validating it) and runs the erase step (msg::EraseBackground
// with the Dc's address; the default fills the class background); the Dc draws
// on the window's visible part only, in client coordinates.
class PaintScope {
 public:
  explicit PaintScope(WindowId w);
  ~PaintScope();
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  gdi::Dc& dc() { return *dc_; }
  const Rect& rect() const { return rect_; }  // the area to paint, client coordinates
  bool erased() const { return erased_; }

 private:
  WindowId window_;
  Rect rect_;
  bool erased_ = false;
  std::unique_ptr<gdi::Dc> dc_;
};

// A Dc on a window's visible client area, usable from any thread (the screen
// lock is held while it lives). Invalid when there is no screen or no window.
// A thread holds at most one screen Dc (this or a PaintScope's) at a time,
// and sends nothing to another thread while it does: the screen lock is not
// re-entrant and other threads' paints wait for it.
std::unique_ptr<gdi::Dc> WindowDc(WindowId w);

// The screen: the bitmap all windows draw on. MakeScreen is called by the
// display (or by tests) with the device's screen size.
void MakeScreen(int width, int height, ColorRef desktop = 0x404040);
Size ScreenSize();
// The display changed size (a resized window, a rotated screen): the screen
// takes the new size and every top-level window keeps to the screen edges it
// touches (one that spans the screen stretches with it, one at the bottom edge
// moves with that edge, any other keeps its centre), which sends it msg::Size
// when its size changed; then each top-level window is posted
// msg::SettingChange with kSettingScreenSize. Nothing happens for the current
// size or a size that cannot be made. Any thread.
inline constexpr std::uintptr_t kSettingScreenSize = 0x3002;
void ResizeScreen(int width, int height);
gdi::Bitmap* Screen();
// The part of the screen changed since the last call (empty when none).
Rect TakeScreenDamage();

// ---- Scroll bars -------------------------------------------------------------
enum class Bar { Vertical, Horizontal };
struct ScrollState {
  int min = 0;
  int max = 0;
  int page = 0;
  int pos = 0;
  int trackPos = 0;
  friend bool operator==(const ScrollState&, const ScrollState&) = default;
};
inline constexpr int kScrollBarWidth = 8;
// Sets the range, page and position (the position is clamped to
// min..max-page+1). The bar shows while the range exceeds the page and the
// window has the bar's style; showing or hiding it resizes the client area.
void SetScroll(WindowId w, Bar bar, const ScrollState& state, bool redraw = true);
ScrollState GetScroll(WindowId w, Bar bar);
bool ScrollBarShown(WindowId w, Bar bar);
// A shown bar's parts in its window's coordinates (the bar lies beside the
// client area).
struct ScrollBarParts {
  Bar bar = Bar::Vertical;
  Rect track;
  Rect thumb;
};
// Draws a bar. It is called after the window's paint and when SetScroll
// redraws, on that thread, with a screen Dc of the window and no lock of the
// window system held. The controls install theirs (platform/controls/
// ScrollBar.h); until one is installed the bars keep their room undrawn.
using ScrollBarPainter = void (*)(gdi::Dc& dc, const ScrollBarParts& parts);
void SetScrollBarPainter(ScrollBarPainter painter);

// ---- Timers (device clock) ----------------------------------------------------
// msg::Timer with the id every `milliseconds` of the device clock; restarting
// an id replaces it. Overdue periods coalesce into one message.
void StartTimer(WindowId w, std::uintptr_t id, std::uint32_t milliseconds);
bool StopTimer(WindowId w, std::uintptr_t id);
// Tells waiting loops that the device clock moved (a fixed clock advanced).
void ClockMoved();

// ---- Keys ----------------------------------------------------------------------
// Hands a key to a window as msg::HotKey (first parameter the key, second
// MakeParam(modifiers, key), modifiers kHotKeyUp on release) instead of
// the key messages, while the focus is in that window or below it.
void OverrideKey(WindowId w, std::uint32_t vk, std::uint32_t flags = kOverrideNoDefault | kOverrideNotify);
void RemoveKeyOverride(WindowId w, std::uint32_t vk);
bool HasKeyOverride(WindowId w, std::uint32_t vk);
// Drops the next release of a key: a menu or box that closes on a key press
// keeps the release from reaching the window below.
void IgnoreKeyRelease(std::uint32_t vk);
// The soft-key bar that receives the soft keys while a top-level window is
// active (set by the soft-key bar itself).
void SetSoftKeyTarget(WindowId topLevel, WindowId bar);
WindowId SoftKeyTarget(WindowId topLevel);
// Whether a device key (key::Shift, key::Control ...) is held: pressed on the
// display and not yet released.
bool IsKeyDown(std::uint32_t vk);

// ---- Input (from the display and the scripted driver; any thread) --------------
enum class InputKind { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, Char, Wheel };
struct InputEvent {
  InputKind kind = InputKind::PointerDown;
  int x = 0, y = 0;         // screen
  std::uint32_t key = 0;    // device key for KeyDown/KeyUp, the character for Char
  // Char: the text of the key pressed just before (as a keyboard types). It
  // reaches the window that had the key only while that window still has the
  // focus: a key that closed a dialog or moved on does not type as well.
  bool ofKey = false;
  int wheel = 0;            // Wheel: the distance (kWheelNotch a notch, positive up)
};
// Wheel input goes as msg::MouseWheel to the enabled window under the pointer
// (the focused window when the pointer is on none).
void InjectInput(const InputEvent& e);
// Looks at every key message (KeyDown, KeyUp, Char) routed from the input
// before its window gets it, on the input thread with no lock held; a true
// answer takes the message away. Empty: none.
using KeyFilter = std::function<bool(const Message& m)>;
void SetKeyFilter(KeyFilter filter);
// Names the input thread (the calling thread when none is given).
void SetInputThread();
// Whether the calling thread is the input thread.
bool IsInputThread();
// Waits until the input thread has nothing left to do (queue empty, no paint,
// no due timer) or `timeoutMs` of real time passed; false on time-out. Call
// it from a thread other than the input thread.
bool WaitInputIdle(int timeoutMs = 10000);

// ---- Modal loops ----------------------------------------------------------------
// A loop nested in the current one. Run returns the code given to End, or
// `quitCode` when a quit message arrives (the quit stays queued for the outer loops).
class ModalLoop {
 public:
  explicit ModalLoop(int quitCode = 0) : code_(quitCode) {}
  int Run();
  void End(int code);
  bool Ended() const;

 private:
  int code_;
  bool ended_ = false;
};

// Runs a dialog window modally: the owner (when given) is disabled, the dialog
// shown and activated, and the loop runs until EndModal; then the owner is
// enabled and activated again and the dialog destroyed. Returns the code.
int RunModal(WindowId dialog, WindowId owner);
// Makes a dialog from the parameters (hidden; owned by the owner's top-level
// window), sends it msg::InitDialog (second parameter the parameters' createParam)
// and runs it as RunModal does. EndModal may already be called while it
// initialises; the dialog then never shows. Returns -1 when it cannot be made.
int RunDialog(WindowParams params, WindowId owner);
// Ends a dialog's modal loop with a code; false when it is not running modally.
bool EndModal(WindowId dialog, int code);
bool IsModal(WindowId dialog);
// A procedure for dialog windows' unhandled messages: the release of the
// Back key as a hot key ends the dialog with 1, a Command 1 or 2 with that code.
std::intptr_t DialogDefaultProc(WindowId w, std::uint32_t id, std::uintptr_t wparam,
                                std::intptr_t lparam);

// ---- Observers -----------------------------------------------------------------
// Called on the input thread whenever the screen changed and the input thread
// became idle (the display presents), and while a loop waits with nothing to
// do (the display polls its events; the argument is how long it may block).
struct DisplayHooks {
  std::function<void(const Rect& damage)> present;
  std::function<void(int waitMs)> poll;
};
void SetDisplayHooks(DisplayHooks hooks);

// Forgets every window, class, queue and the screen (tests).
void ResetForTests();

}  // namespace plat::ui
