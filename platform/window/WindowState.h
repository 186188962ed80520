// The window system's internal state, shared by its parts (Queue.cpp,
// Tree.cpp, Paint.cpp, Input.cpp, ScrollBars.cpp). Not for use outside
// platform/window. See Window.h for the contract.
//
// Lock discipline: one mutex (State::mu) guards every window, class, queue and
// the focus/active/capture fields. It is never held while a window procedure
// runs, nor while the screen bitmap's own lock is taken; the screen lock may be
// held while taking State::mu (a Dc on the screen adds its damage that way).
// Functions below marked "Needs s.mu" are called with it held.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/window/Window.h"

namespace plat::ui::detail {

// Private messages that never reach a window procedure.
constexpr std::uint32_t kMsgDestroyRequest = 0x0391;
constexpr std::uint32_t kMsgEndModal = 0x0392;

struct ThreadQueue;
using QueuePtr = std::shared_ptr<ThreadQueue>;

struct SentCall {
  Message m;
  std::intptr_t result = 0;
  bool done = false;
  QueuePtr sender;
};

struct ThreadQueue {
  std::thread::id thread;
  std::deque<Message> posted;
  std::deque<std::shared_ptr<SentCall>> sent;
  std::deque<InputEvent> input;
  bool quit = false;
  int quitCode = 0;
  bool dead = false;
  std::condition_variable cv;
};

struct Timer {
  std::uint32_t period = 0;
  std::uint32_t due = 0;
};

struct Win {
  WindowId id;
  std::u16string cls;
  std::u16string text;
  std::uint32_t style = 0;
  std::uint32_t ex = 0;
  Rect rect;  // window rectangle in the parent's client area (screen for top-level)
  WindowId parent;
  WindowId owner;
  int controlId = 0;
  QueuePtr queue;
  WindowProc proc;
  std::intptr_t userData = 0;
  bool visible = false;
  bool enabled = true;
  bool destroying = false;
  ColorRef background = kNoBackground;
  std::vector<WindowId> children;  // bottom first
  Rect invalid;
  bool erase = false;
  ScrollState scroll[2];
  bool barShown[2] = {false, false};
  std::map<std::uintptr_t, Timer> timers;
  std::set<std::uint32_t> overrides;
  WindowId softKeys;
  ModalLoop* modal = nullptr;
};

struct ScrollDrag {
  WindowId window;
  Bar bar = Bar::Vertical;
  int grab = 0;  // offset of the stylus inside the thumb
};

struct State {
  std::mutex mu;
  std::map<std::u16string, WindowClass> classes;
  std::unordered_map<std::uint32_t, std::unique_ptr<Win>> wins;
  std::vector<WindowId> tops;  // bottom first
  std::uint32_t next = 1;
  std::map<std::thread::id, QueuePtr> queues;
  std::thread::id inputThread;
  bool inputThreadSet = false;
  WindowId focus, active, capture;
  std::unique_ptr<gdi::Bitmap> screen;
  // Screens replaced by ResizeScreen: a thread may still hold a Dc on one
  // (taken before the change), so they live until the next reset.
  std::vector<std::unique_ptr<gdi::Bitmap>> retiredScreens;
  ColorRef desktop = 0x404040;
  Rect damage;
  DisplayHooks hooks;
  std::condition_variable idleCv;
  bool inputIdle = false;
  ScrollDrag drag;
  std::set<std::uint32_t> ignoreRelease;
  std::set<std::uint32_t> keysDown;  // device keys pressed and not yet released
  WindowId keyFocus;                 // where the last key press went (its text goes there only)
  KeyFilter keyFilter;
};

State& S();
Win* Find(State& s, WindowId w);

// ---- Queues (WindowState.cpp) ----------------------------------------------
// The calling thread's queue, made on first use. Needs s.mu.
QueuePtr MyQueue(State& s);
bool IsInputQueue(State& s, const ThreadQueue& q);
// New work for a queue: wake its thread. Needs s.mu.
void Kick(State& s, ThreadQueue& q);
void KickInput(State& s);

// ---- Tree and geometry (Tree.cpp); all need s.mu ----------------------------
Size ClientSizeOf(const Win& w);
// Screen position of a window's top-left corner.
Point OriginOf(State& s, const Win& w);
Rect ScreenRectOf(State& s, const Win& w);
Rect ScreenClientOf(State& s, const Win& w);
bool VisibleChain(State& s, const Win* w);
bool EnabledChain(State& s, const Win* w);
WindowId TopOf(State& s, WindowId w);
std::vector<WindowId>& SiblingsOf(State& s, const Win& w);
void InsertTop(State& s, std::vector<WindowId>& list, Win& w);
// The deepest visible window of the list under a screen point.
WindowId HitLocked(State& s, const std::vector<WindowId>& list, Point p);

// ---- Painting (Paint.cpp) ------------------------------------------------------
// Where a window's pixels show: the client area (clipped by its ancestors'
// client areas) less its visible children and whatever lies above it.
struct Visibility {
  Point origin;  // screen position of the client's (0,0)
  Rect area;     // screen
  std::vector<Rect> excluded;  // screen
};

Visibility VisibilityOf(State& s, const Win& w, bool wholeWindow = false);
// A Dc on the screen for a visibility (s.mu must NOT be held).
std::unique_ptr<gdi::Dc> MakeScreenDc(gdi::Bitmap* screen, const Visibility& v);
// Needs s.mu.
void AddDamage(State& s, const Rect& r);
// Marks a screen area for repainting by every visible window over it. Needs s.mu.
void InvalidateScreenArea(State& s, const Rect& area);
// Fills an uncovered screen area with the desktop and has the windows over it
// repaint. Call without s.mu.
void Expose(const Rect& area);
// Needs s.mu.
void InvalidateTreeLocked(State& s, Win& w);

// ---- Messages (Queue.cpp) ------------------------------------------------------
// The device clock's tick count, the time a message is stamped with.
std::uint32_t Now();

// ---- Input (Input.cpp) -----------------------------------------------------------
// Turns an input event into the message it becomes; false when it becomes none.
bool RouteInput(const InputEvent& e, Message& out);

// ---- Scroll bars (ScrollBars.cpp) ---------------------------------------------
// Draws a window's shown scroll bars with the installed painter. Call without s.mu.
void DrawScrollBars(WindowId id);
// A stylus event on a window's scroll bar (client coordinates).
void ScrollTap(WindowId w, Bar bar, Point client, InputKind kind);

}  // namespace plat::ui::detail

// The body of a property getter: `win` is the window, `fallback` the answer
// when it does not exist.
#define DM_WIN_GET(expr, fallback)    \
  State& s = S();                     \
  std::lock_guard lk(s.mu);           \
  Win* win = Find(s, w);              \
  if (!win) return fallback;          \
  return expr

