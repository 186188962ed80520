// Input routing: focus, activation and capture, key overrides, and the
// display's keys and stylus turned into messages for the input thread.
#include <chrono>

#include "platform/window/WindowState.h"

namespace plat::ui {

using namespace detail;

// ---- Focus, activation, capture --------------------------------------------------
WindowId SetFocusTo(WindowId w) {
  // A nonzero id that names no window leaves focus as it is and returns the current focus.
  // Otherwise the previous focus is returned. Focus changes under the lock, but the messages are
  // sent only after the lock is released. Send takes s.mu itself, and that mutex does not allow
  // recursive locking.
  State& s = S();
  WindowId old;
  {
    std::lock_guard lk(s.mu);
    if (w && !Find(s, w)) return s.focus;
    old = s.focus;
    if (old == w) return old;
    s.focus = w;
  }
  // The window losing focus is told first, with the new id in wparam. Then the window gaining
  // focus is told, with the old id. SetFocusTo(WindowId{}) clears focus and sends only KillFocus.
  if (old) Send(old, msg::KillFocus, w.value, 0);
  if (w) Send(w, msg::SetFocus, old.value, 0);
  return old;
}

WindowId FocusedWindow() {
  State& s = S();
  std::lock_guard lk(s.mu);
  return s.focus;
}

void Activate(WindowId w) {
  State& s = S();
  WindowId old;
  {
    std::lock_guard lk(s.mu);
    // Any window is replaced by its top-level, so activating a child activates the window that
    // contains it. A missing window or one being destroyed changes nothing.
    WindowId top = TopOf(s, w);
    Win* win = Find(s, top);
    if (!win || win->destroying) return;
    w = top;
    old = s.active;
    // Activating the window that is already active sends no messages.
    if (old == w) return;
    s.active = w;
  }
  // The window is raised before either message goes out. The old window gets wparam 0 and the new
  // id in lparam. The new window gets wparam 1 and the old id, which is zero when nothing was
  // active.
  BringToTop(w);
  if (old) Send(old, msg::Activate, 0, static_cast<std::intptr_t>(w.value));
  Send(w, msg::Activate, 1, static_cast<std::intptr_t>(old.value));
}

WindowId ActiveWindow() {
  State& s = S();
  std::lock_guard lk(s.mu);
  return s.active;
}

void CapturePointer(WindowId w) {
  WindowId old;
  {
    State& s = S();
    std::lock_guard lk(s.mu);
    // The id is stored without checking that it exists. Only a previous holder that differs from
    // the new one is told; the new holder gets no message.
    old = s.capture;
    s.capture = w;
  }
  if (old && old != w) Send(old, msg::CaptureChanged, 0, static_cast<std::intptr_t>(w.value));
}

void ReleasePointer() { CapturePointer(WindowId{}); }

WindowId PointerCapture() {
  State& s = S();
  std::lock_guard lk(s.mu);
  return s.capture;
}

// ---- Keys ------------------------------------------------------------------------------
void OverrideKey(WindowId w, std::uint32_t vk, std::uint32_t flags) {
  State& s = S();
  std::lock_guard lk(s.mu);
  Win* win = Find(s, w);
  if (!win) return;
  // Only kOverrideNotify matters here. Flags without it, for example kOverrideNoDefault alone,
  // remove the override. RouteKey looks the key up in these sets, walking up the parent chain.
  if (flags & kOverrideNotify) win->overrides.insert(vk);
  else win->overrides.erase(vk);
}

void RemoveKeyOverride(WindowId w, std::uint32_t vk) {
  State& s = S();
  std::lock_guard lk(s.mu);
  if (Win* win = Find(s, w)) win->overrides.erase(vk);
}

bool HasKeyOverride(WindowId w, std::uint32_t vk) { DM_WIN_GET(win->overrides.count(vk) != 0, false); }

void IgnoreKeyRelease(std::uint32_t vk) {
  State& s = S();
  std::lock_guard lk(s.mu);
  // RouteKey swallows the next KeyUp of this key once. A KeyDown of the same key in between
  // cancels the request.
  s.ignoreRelease.insert(vk);
}

void SetSoftKeyTarget(WindowId topLevel, WindowId bar) {
  State& s = S();
  std::lock_guard lk(s.mu);
  if (Win* win = Find(s, topLevel)) win->softKeys = bar;
}

WindowId SoftKeyTarget(WindowId w) { DM_WIN_GET(win->softKeys, WindowId{}); }

bool IsKeyDown(std::uint32_t vk) {
  State& s = S();
  std::lock_guard lk(s.mu);
  // keysDown is updated by RouteKey as events are routed on the input thread, not when they are
  // injected.
  return s.keysDown.count(vk) != 0;
}

// ---- Input -----------------------------------------------------------------------------
void InjectInput(const InputEvent& e) {
  State& s = S();
  std::lock_guard lk(s.mu);
  // The event is dropped silently when no input thread is set or when that thread's queue is gone.
  // Routing happens later, in Take on the input thread.
  if (!s.inputThreadSet) return;
  auto it = s.queues.find(s.inputThread);
  if (it == s.queues.end()) return;
  it->second->input.push_back(e);
  Kick(s, *it->second);
}

void SetInputThread() {
  State& s = S();
  std::lock_guard lk(s.mu);
  // MyQueue makes sure the calling thread has a queue for InjectInput to find. A later call from
  // another thread replaces the input thread.
  MyQueue(s);
  s.inputThread = std::this_thread::get_id();
  s.inputThreadSet = true;
}

bool IsInputThread() {
  State& s = S();
  std::lock_guard lk(s.mu);
  return s.inputThreadSet && s.inputThread == std::this_thread::get_id();
}

bool WaitInputIdle(int timeoutMs) {
  State& s = S();
  std::unique_lock lk(s.mu);
  // The thread counts as busy until Take has set inputIdle, which happens after it has presented
  // damage and polled. It also counts as busy while posted, sent or input items wait. If the input
  // thread has no queue, an idle flag is enough.
  auto busy = [&] {
    if (!s.inputIdle) return true;
    auto it = s.queues.find(s.inputThread);
    if (it == s.queues.end()) return false;
    const ThreadQueue& q = *it->second;
    return !q.posted.empty() || !q.sent.empty() || !q.input.empty();
  };
  // Returns false on timeout. The predicate is checked again on each idleCv notification.
  // ClockMoved clears inputIdle, so a wait that starts after it needs a fresh idle pass.
  return s.idleCv.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] { return !busy(); });
}

namespace {

// Key routing: the focus (else the active window); a key that a window on the
// way up from there overrides becomes its hot key; the soft keys go to the
// top-level window's soft-key bar.
bool RouteKey(const InputEvent& e, Message& out) {
  State& s = S();
  std::unique_lock lk(s.mu);
  // keysDown changes before the target check, so it tracks keys even when no window receives them.
  if (e.kind == InputKind::KeyDown) s.keysDown.insert(e.key);
  if (e.kind == InputKind::KeyUp) s.keysDown.erase(e.key);
  WindowId target = s.focus ? s.focus : s.active;
  Win* t = Find(s, target);
  if (!t) return false;
  bool up = e.kind == InputKind::KeyUp;
  // A pending ignored release is used up here and nothing is delivered.
  if (up && s.ignoreRelease.erase(e.key)) return false;
  if (e.kind == InputKind::KeyDown) s.ignoreRelease.erase(e.key);
  // A Char produced by a key (ofKey) is delivered only if focus is still where the last KeyDown
  // went. A character from a key pressed in one window therefore never lands in another after
  // focus moves.
  if (e.kind == InputKind::KeyDown) s.keyFocus = target;
  if (e.kind == InputKind::Char) {
    if (e.ofKey && target != s.keyFocus) return false;
    out = Message{target, msg::Char, e.key, 1, Now()};
    return true;
  }
  // The nearest overriding window on the way up gets a HotKey. For a release of Back (0x1B),
  // lparam is MakeParam(4096, 0x1B) = 0x001B1000; a press has low word 0.
  for (Win* n = t; n; n = Find(s, n->parent)) {
    if (n->overrides.count(e.key)) {
      out = Message{n->id, msg::HotKey, e.key,
                    MakeParam(up ? static_cast<int>(kHotKeyUp) : 0, static_cast<int>(e.key)), Now()};
      return true;
    }
  }
  if (e.key == key::Escape) {
    // Esc no window claimed: the modal dialog it reaches is cancelled on its
    // release; elsewhere (a view, a menu) it is the Back key.
    Win* top = Find(s, TopOf(s, target));
    // Under a modal top-level, the press is swallowed and the release becomes Command with
    // kCommandCancel. DialogDefaultProc ends the loop with that code.
    if (top && top->modal) {
      if (!up) return false;
      out = Message{top->id, msg::Command, kCommandCancel, 0, Now()};
      return true;
    }
    InputEvent back = e;
    back.key = key::Back;
    // The lock is released because the recursive call locks s.mu again. That call also records
    // Back in keysDown and can turn it into a hot key for a window that overrides Back.
    lk.unlock();
    return RouteKey(back, out);
  }
  if (e.key == key::SoftLeft || e.key == key::SoftRight) {
    Win* top = Find(s, TopOf(s, target));
    // A popup without a bar of its own (a menu) leaves the soft keys to its owner's bar.
    while (top && !top->softKeys && top->owner) top = Find(s, top->owner);
    if (top && top->softKeys && Find(s, top->softKeys)) target = top->softKeys;
  }
  std::intptr_t data = up ? static_cast<std::intptr_t>(0xC0000001u) : 1;
  // The key code goes in wparam for both press and release.
  out = Message{target, up ? msg::KeyUp : msg::KeyDown, e.key, data, Now()};
  return true;
}

bool RoutePointer(const InputEvent& e, Message& out) {
  State& s = S();
  Point p{e.x, e.y};
  WindowId target;
  ScrollDrag drag;
  {
    std::lock_guard lk(s.mu);
    drag = s.drag;
    // A captured pointer sends every event to the capturing window, wherever it is. The enabled
    // checks below apply only without capture.
    target = s.capture ? s.capture : HitLocked(s, s.tops, p);
    Win* t = Find(s, target);
    if (!t) return false;
    if (!s.capture && !EnabledChain(s, t)) return false;
    if (!s.capture) {
      Win* top = Find(s, TopOf(s, target));
      if (top && !top->enabled) return false;
    }
  }
  // The drag was copied under the lock. While a scroll-bar drag is in progress on the target,
  // events go to ScrollTap and no message is produced.
  if (drag.window && drag.window == target) {
    ScrollTap(target, drag.bar, FromScreen(target, p), e.kind);
    return false;
  }
  if (e.kind == InputKind::PointerDown) {
    WindowId top = TopLevelOf(target);
    // A press activates the target's top-level unless it has the NoActivate extended style. A
    // press outside the client area but on a shown bar (right of or below it) goes to ScrollTap.
    if (top != ActiveWindow() && !(ExStyle(top) & exstyle::NoActivate)) Activate(top);
    // The window's own scroll bars.
    Point c = FromScreen(target, p);
    Rect client = ClientRect(target);
    if (!client.Contains(c)) {
      if (ScrollBarShown(target, Bar::Vertical) && c.x >= client.right) {
        ScrollTap(target, Bar::Vertical, c, e.kind);
        return false;
      }
      if (ScrollBarShown(target, Bar::Horizontal) && c.y >= client.bottom) {
        ScrollTap(target, Bar::Horizontal, c, e.kind);
        return false;
      }
    }
  }
  Point c = FromScreen(target, p);
  // Any kind that is neither press nor release becomes MouseMove. Client coordinates are packed as
  // 16-bit halves; negative ones are read back with SignedLow and SignedHigh.
  std::uint32_t id = e.kind == InputKind::PointerDown ? msg::LButtonDown
                     : e.kind == InputKind::PointerUp ? msg::LButtonUp
                                                      : msg::MouseMove;
  std::uintptr_t wp = e.kind == InputKind::PointerUp ? 0 : kStylusDown;
  out = Message{target, id, wp, MakeParam(c.x, c.y), Now()};
  return true;
}

bool RouteWheel(const InputEvent& e, Message& out) {
  State& s = S();
  std::lock_guard lk(s.mu);
  // Wheel events ignore capture and hit-test the screen position. A missing or disabled hit falls
  // back to the focus, else the active window.
  WindowId target = HitLocked(s, s.tops, Point{e.x, e.y});
  Win* t = Find(s, target);
  Win* top = t ? Find(s, TopOf(s, target)) : nullptr;
  if (!t || !EnabledChain(s, t) || !top || !top->enabled) {
    target = s.focus ? s.focus : s.active;
    if (!Find(s, target)) return false;
  }
  // The mask stops a negative distance from sign-extending into the upper bits of wparam. For
  // example, wheel −120 gives 0xFF880000, and WheelNotches reads it back as −1.
  out = Message{target, msg::MouseWheel, static_cast<std::uintptr_t>(MakeParam(0, e.wheel)) & 0xFFFFFFFFu,
                MakeParam(e.x, e.y), Now()};
  return true;
}

}  // namespace

void SetKeyFilter(KeyFilter filter) {
  State& s = S();
  std::lock_guard lk(s.mu);
  // An empty filter turns filtering off.
  s.keyFilter = std::move(filter);
}

namespace detail {

bool FilterTakes(const Message& m) {
  // Only KeyDown, KeyUp and Char are offered to the filter; HotKey and Command results from
  // RouteKey bypass it. The filter is copied under the lock and called without it, so it may call
  // back into these functions.
  if (m.id != msg::KeyDown && m.id != msg::KeyUp && m.id != msg::Char) return false;
  KeyFilter filter;
  {
    State& s = S();
    std::lock_guard lk(s.mu);
    filter = s.keyFilter;
  }
  return filter && filter(m);
}

bool RouteInput(const InputEvent& e, Message& out) {
  // False means the event produced no message. Take calls this without holding s.mu.
  switch (e.kind) {
    case InputKind::KeyDown:
    case InputKind::KeyUp:
    case InputKind::Char:
      return RouteKey(e, out) && !FilterTakes(out);
    case InputKind::Wheel:
      return RouteWheel(e, out);
    default:
      return RoutePointer(e, out);
  }
}

}  // namespace detail

}  // namespace plat::ui
