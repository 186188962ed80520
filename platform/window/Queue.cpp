// Message queues and dispatch: posting and sending across threads, the
// message loops, timers and modal loops.
#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "platform/time/Clock.h"
#include "platform/window/WindowState.h"

namespace plat::ui {
namespace detail {

// The 32-bit tick count wraps, so times are compared by signed difference.
std::uint32_t Now() { return Clock::TickCount(); }

}  // namespace detail

using namespace detail;

namespace {

enum class Got { None, Message, Quit };

// Handles the first message another thread sent to this queue (the lock is
// held on entry and on return); false when none waits.
bool HandleOneSent(ThreadQueue& q, std::unique_lock<std::mutex>& lk) {
  if (q.sent.empty()) return false;
  auto call = q.sent.front();
  q.sent.pop_front();
  // Sending on this thread, which owns the queue, calls the procedure directly, so the lock must
  // be released. The waiting sender is woken through its own queue's cv.
  lk.unlock();
  std::intptr_t r = Send(call->m.window, call->m.id, call->m.wparam, call->m.lparam);
  lk.lock();
  call->result = r;
  call->done = true;
  call->sender->cv.notify_all();
  return true;
}

// The window of the queue to paint next: parents before their children.
Win* NextToPaint(State& s, const QueuePtr& q) {
  Win* paint = nullptr;
  for (auto& [id, wp] : s.wins) {
    Win& w = *wp;
    if (w.queue != q || w.destroying || w.invalid.IsEmpty() || !VisibleChain(s, &w)) continue;
    // The lowest id value wins among this queue's live, visible windows that have an invalid area.
    if (!paint || w.id.value < paint->id.value) paint = &w;
  }
  return paint;
}

// Takes the next message for the calling thread. Sent messages are handled
// inside. With `block`, waits for one.
Got Take(Message& out, bool block, bool remove, bool removeQuit) {
  State& s = S();
  std::unique_lock lk(s.mu);
  QueuePtr q = MyQueue(s);
  for (;;) {
    // The order is: sent messages, posted messages, input (only when removing), quit, paint,
    // timers, and only then waiting. Posted messages are drained before quit is seen.
    if (HandleOneSent(*q, lk)) continue;
    if (!q->posted.empty()) {
      out = q->posted.front();
      if (remove) q->posted.pop_front();
      return Got::Message;
    }
    // A peek leaves input events queued. RouteInput runs unlocked; an event that yields nothing
    // restarts the loop.
    if (!q->input.empty() && remove) {
      InputEvent e = q->input.front();
      q->input.pop_front();
      lk.unlock();
      Message m;
      bool have = RouteInput(e, m);
      lk.lock();
      if (have) {
        out = m;
        return Got::Message;
      }
      continue;
    }
    if (q->quit) {
      out = Message{WindowId{}, msg::Quit, static_cast<std::uintptr_t>(q->quitCode), 0, Now()};
      // When removeQuit is false (PumpPending, ModalLoop), the flag stays set, so an outer loop
      // also sees the quit.
      if (removeQuit) q->quit = false;
      return Got::Quit;
    }
    if (Win* paint = NextToPaint(s, q)) {
      // Paint is generated, not stored, and repeats until the window is validated, which Dispatch
      // does after each Paint.
      out = Message{paint->id, msg::Paint, 0, 0, Now()};
      if (!remove) return Got::Message;
      return Got::Message;
    }
    std::uint32_t now = Now();
    bool anyTimer = false;
    std::uint32_t soonest = 0xFFFFFFFF;
    for (auto& [id, wp] : s.wins) {
      Win& w = *wp;
      if (w.queue != q || w.destroying) continue;
      for (auto& [tid, t] : w.timers) {
        // With due = 5 and now = 0xFFFFFFF0, left is 21, so wrap-around is handled. A due timer is
        // rescheduled from now, so missed periods are not caught up; a peek leaves due unchanged.
        std::int32_t left = static_cast<std::int32_t>(t.due - now);
        if (left <= 0) {
          out = Message{w.id, msg::Timer, tid, 0, now};
          if (remove) t.due = now + t.period;
          return Got::Message;
        }
        anyTimer = true;
        soonest = std::min<std::uint32_t>(soonest, static_cast<std::uint32_t>(left));
      }
    }
    if (!block) return Got::None;
    bool input = IsInputQueue(s, *q);
    if (input) {
      // Only the input thread presents damage and polls the display before marking itself idle for
      // WaitInputIdle.
      if (!s.damage.IsEmpty() && s.hooks.present) {
        Rect d = s.damage;
        s.damage = Rect{};
        auto present = s.hooks.present;
        lk.unlock();
        present(d);
        lk.lock();
        continue;
      }
      if (s.hooks.poll) {
        auto poll = s.hooks.poll;
        lk.unlock();
        poll(0);
        lk.lock();
        // Polling may have injected input or messages, so the queue is checked again before
        // idling.
        if (!q->input.empty() || !q->posted.empty() || !q->sent.empty()) continue;
      }
      s.inputIdle = true;
      s.idleCv.notify_all();
    }
    // Wait. A fixed clock moves only by Advance, which calls ClockMoved; the
    // real one is waited for; a display needs polling.
    int waitMs = -1;
    // A fixed clock is rechecked every 50 ms. A real clock waits for the soonest timer, capped at
    // 1000 ms. A polling input thread waits at most 10 ms, and otherwise the wait has no timeout.
    if (anyTimer) waitMs = Clock::IsFixed() ? 50 : static_cast<int>(std::min<std::uint32_t>(soonest, 1000));
    if (input && s.hooks.poll) waitMs = waitMs < 0 ? 10 : std::min(waitMs, 10);
    if (waitMs < 0)
      q->cv.wait(lk);
    else
      q->cv.wait_for(lk, std::chrono::milliseconds(waitMs));
    // Any wake-up on the input thread clears idle until the next pass.
    if (input) s.inputIdle = false;
  }
}

void HandlePrivate(const Message& m);

}  // namespace

// ---- Messages ---------------------------------------------------------------
bool Post(WindowId w, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam) {
  State& s = S();
  std::lock_guard lk(s.mu);
  Win* win = Find(s, w);
  // Posting fails for a missing window, one being destroyed, or a queue marked dead.
  if (!win || win->destroying || win->queue->dead) return false;
  win->queue->posted.push_back(Message{w, id, wparam, lparam, Now()});
  Kick(s, *win->queue);
  return true;
}

std::intptr_t CallProc(const WindowProc& proc, WindowId w, std::uint32_t id, std::uintptr_t wparam,
                       std::intptr_t lparam) {
  // An empty procedure yields 0.
  if (!proc) return 0;
  return proc(w, id, wparam, lparam);
}

std::intptr_t Send(WindowId w, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam) {
  State& s = S();
  std::unique_lock lk(s.mu);
  Win* win = Find(s, w);
  if (!win) return 0;
  // On the owning thread the procedure is called directly without the lock. The private destroy
  // and end-modal messages go to HandlePrivate instead.
  if (win->queue->thread == std::this_thread::get_id()) {
    WindowProc proc = win->proc;
    lk.unlock();
    if (id == kMsgDestroyRequest || id == kMsgEndModal) {
      HandlePrivate(Message{w, id, wparam, lparam, 0});
      return 0;
    }
    return CallProc(proc, w, id, wparam, lparam);
  }
  if (win->queue->dead) return 0;
  QueuePtr me = MyQueue(s);
  auto call = std::make_shared<SentCall>();
  call->m = Message{w, id, wparam, lparam, Now()};
  call->sender = me;
  QueuePtr target = win->queue;
  target->sent.push_back(call);
  Kick(s, *target);
  // While blocked, this thread serves messages sent to its own queue. Two threads sending to each
  // other therefore keep making progress.
  while (!call->done) {
    if (!me->sent.empty()) {
      auto in = me->sent.front();
      me->sent.pop_front();
      lk.unlock();
      std::intptr_t r = Send(in->m.window, in->m.id, in->m.wparam, in->m.lparam);
      lk.lock();
      in->result = r;
      in->done = true;
      in->sender->cv.notify_all();
      continue;
    }
    me->cv.wait(lk);
  }
  return call->result;
}

void PostQuit(int code) {
  State& s = S();
  std::lock_guard lk(s.mu);
  // Quit applies to the calling thread's queue; the code comes back in the Quit message's wparam.
  QueuePtr q = MyQueue(s);
  q->quit = true;
  q->quitCode = code;
  Kick(s, *q);
}

// Returns false on quit and consumes it.
bool NextMessage(Message& out) { return Take(out, true, true, true) == Got::Message; }

bool PeekNext(Message& out, bool remove) { return Take(out, false, remove, remove) != Got::None; }

namespace {
void HandlePrivate(const Message& m) {
  if (m.id == kMsgDestroyRequest) {
    Destroy(m.window);
  } else if (m.id == kMsgEndModal) {
    EndModal(m.window, static_cast<int>(m.lparam));
  }
}
}  // namespace

std::intptr_t Dispatch(const Message& m) {
  // A message without a window, such as Quit, is not dispatched.
  if (!m.window) return 0;
  if (m.id == kMsgDestroyRequest || m.id == kMsgEndModal) {
    HandlePrivate(m);
    return 0;
  }
  WindowProc proc = GetProc(m.window);
  if (!proc) return 0;
  std::intptr_t r = CallProc(proc, m.window, m.id, m.wparam, m.lparam);
  if (m.id == msg::Paint) {
    Validate(m.window);  // a handler that did not paint must not be asked again
    DrawScrollBars(m.window);
  }
  return r;
}

void PutBack(const Message& m) {
  State& s = S();
  std::lock_guard lk(s.mu);
  QueuePtr q = MyQueue(s);
  // Pushed to the front, so the next Take returns it before anything else posted.
  q->posted.push_front(m);
  Kick(s, *q);
}

bool PumpPending() {
  Message m;
  for (;;) {
    // Returns false on quit and leaves the flag set for the caller's loop.
    Got g = Take(m, false, true, false);
    if (g == Got::None) return true;
    if (g == Got::Quit) return false;
    Dispatch(m);
  }
}

void UpdatePending() {
  State& s = S();
  std::unique_lock lk(s.mu);
  QueuePtr q = MyQueue(s);
  const bool input = IsInputQueue(s, *q);
  if (input && s.hooks.poll) {
    auto poll = s.hooks.poll;
    lk.unlock();
    poll(0);
    lk.lock();
  }
  for (;;) {
    // Only sent messages and paints are handled here; posted messages, input and timers stay
    // queued.
    if (HandleOneSent(*q, lk)) continue;
    Win* paint = NextToPaint(s, q);
    if (!paint) break;
    const Message m{paint->id, msg::Paint, 0, 0, Now()};
    lk.unlock();
    Dispatch(m);
    lk.lock();
  }
  if (input && !s.damage.IsEmpty() && s.hooks.present) {
    const Rect d = s.damage;
    s.damage = Rect{};
    auto present = s.hooks.present;
    lk.unlock();
    present(d);
  }
}

int RunMessageLoop() {
  Message m;
  while (NextMessage(m)) Dispatch(m);
  // The exit code is the wparam of the Quit message that ended the loop.
  return static_cast<int>(m.wparam);
}

bool ScrollByKey(WindowId w, std::uint32_t vk) {
  std::uint32_t code;
  switch (vk) {
    case key::PageUp: code = scroll::PageUp; break;
    case key::PageDown: code = scroll::PageDown; break;
    case key::Home: code = scroll::Top; break;
    case key::End: code = scroll::Bottom; break;
    default: return false;
  }
  // Nothing is sent without a shown vertical bar. Each scroll is followed by EndScroll.
  if (!ScrollBarShown(w, Bar::Vertical)) return false;
  Send(w, msg::VScroll, code, 0);
  Send(w, msg::VScroll, scroll::EndScroll, 0);
  return true;
}

std::intptr_t DefaultProc(WindowId w, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam) {
  switch (id) {
    case msg::Paint: {
      PaintScope p(w);
      return 0;
    }
    case msg::EraseBackground: {
      State& s = S();
      ColorRef bg;
      {
        std::lock_guard lk(s.mu);
        Win* win = Find(s, w);
        if (!win) return 0;
        bg = win->background;
      }
      // With no background colour or no Dc, 0 reports that nothing was erased.
      if (bg == kNoBackground || wparam == 0) return 0;
      auto* dc = reinterpret_cast<gdi::Dc*>(wparam);
      dc->FillRect(ClientRect(w), bg);
      return 1;
    }
    case msg::Close:
      Destroy(w);
      return 0;
    case msg::SetText:
      SetText(w, lparam ? std::u16string(reinterpret_cast<const char16_t*>(lparam)) : std::u16string());
      return 1;
    case msg::GetText: {
      std::u16string t = Text(w);
      if (wparam == 0 || lparam == 0) return 0;
      // wparam is the buffer size including the terminator. Size 4 with text "hello" copies "hel"
      // and returns 3.
      std::size_t n = std::min<std::size_t>(t.size(), wparam - 1);
      auto* buf = reinterpret_cast<char16_t*>(lparam);
      std::copy_n(t.data(), n, buf);
      buf[n] = 0;
      return static_cast<std::intptr_t>(n);
    }
    case msg::GetTextLength:
      return static_cast<std::intptr_t>(Text(w).size());
    case msg::Activate:
      if (LowWord(wparam) != 0) {
        WindowId f = FocusedWindow();
        // On activation, focus moves to the window unless it already lies inside it.
        if (!f || !IsAncestor(w, f)) SetFocusTo(w);
      }
      return 0;
    case msg::ContextMenu: {
      WindowId p = Parent(w);
      if (p) return Send(p, id, wparam, lparam);
      return 0;
    }
    case msg::MouseWheel: {
      if (ScrollBarShown(w, Bar::Vertical)) {
        const int distance = SignedHigh(static_cast<std::intptr_t>(wparam));
        // 120 gives 3 lines, 240 gives 6, and 40 still gives 1. A positive distance scrolls up.
        const int lines = std::max(1, 3 * std::abs(distance) / kWheelNotch);
        for (int i = 0; i < lines; ++i) Send(w, msg::VScroll, distance > 0 ? scroll::LineUp : scroll::LineDown, 0);
        Send(w, msg::VScroll, scroll::EndScroll, 0);
        return 0;
      }
      WindowId p = Parent(w);
      // A window without a shown vertical bar passes the wheel to its parent.
      if (p) return Send(p, id, wparam, lparam);
      return 0;
    }
    case msg::KeyDown:
      ScrollByKey(w, static_cast<std::uint32_t>(wparam));
      return 0;
    default:
      return 0;
  }
}

WindowProc GetProc(WindowId w) {
  State& s = S();
  std::lock_guard lk(s.mu);
  Win* win = Find(s, w);
  return win ? win->proc : WindowProc{};
}

WindowProc SetProc(WindowId w, WindowProc proc) {
  State& s = S();
  std::lock_guard lk(s.mu);
  Win* win = Find(s, w);
  // An empty procedure is refused and an empty one returned. Otherwise the previous procedure is
  // returned.
  if (!win || !proc) return {};
  std::swap(win->proc, proc);
  return proc;
}

// ---- Timers -------------------------------------------------------------------------
void StartTimer(WindowId w, std::uintptr_t id, std::uint32_t milliseconds) {
  State& s = S();
  std::lock_guard lk(s.mu);
  Win* win = Find(s, w);
  if (!win || win->destroying) return;
  // A zero period becomes 1 ms, and reusing an id restarts that timer.
  std::uint32_t period = std::max<std::uint32_t>(milliseconds, 1);
  win->timers[id] = Timer{period, Now() + period};
  Kick(s, *win->queue);
}

bool StopTimer(WindowId w, std::uintptr_t id) {
  State& s = S();
  std::lock_guard lk(s.mu);
  Win* win = Find(s, w);
  return win && win->timers.erase(id) != 0;
}

void ClockMoved() {
  State& s = S();
  std::lock_guard lk(s.mu);
  // Every queue is woken, and inputIdle is cleared so WaitInputIdle waits for a new idle pass.
  for (auto& [id, q] : s.queues) Kick(s, *q);
  s.inputIdle = false;
}

// ---- Modal loops ------------------------------------------------------------------------
int ModalLoop::Run() {
  Message m;
  while (!ended_) {
    // Quit is not consumed here, so the outer loop still ends.
    Got g = Take(m, true, true, false);
    if (g == Got::Quit) return code_;
    if (g == Got::Message) Dispatch(m);
  }
  return code_;
}

void ModalLoop::End(int code) {
  // The first code wins; later calls are ignored.
  if (ended_) return;
  code_ = code;
  ended_ = true;
  ClockMoved();  // wakes the loop should it wait
}

bool ModalLoop::Ended() const { return ended_; }

namespace {
int RunModalLoop(WindowId dialog, WindowId owner, bool init, std::intptr_t initParam) {
  State& s = S();
  ModalLoop loop(0);
  {
    std::lock_guard lk(s.mu);
    Win* win = Find(s, dialog);
    if (!win || win->destroying) return 0;
    // modal points at this stack loop. RouteKey checks it for Esc and EndModal ends it. It is
    // cleared before the loop goes out of scope.
    win->modal = &loop;
  }
  bool ownerWasEnabled = owner && IsEnabled(owner);
  if (owner) Enable(owner, false);
  if (init) Send(dialog, msg::InitDialog, 0, initParam);
  // InitDialog may already have ended the loop or destroyed the dialog.
  if (!loop.Ended() && Exists(dialog)) {
    if (!IsVisible(dialog)) Show(dialog, true);
    Activate(dialog);
  }
  int code = loop.Run();
  {
    std::lock_guard lk(s.mu);
    if (Win* win = Find(s, dialog)) win->modal = nullptr;
  }
  // The owner is re-enabled only if it was enabled before. The dialog is destroyed in every case
  // after the loop.
  if (owner && ownerWasEnabled) {
    Enable(owner, true);
    if (Exists(owner)) Activate(owner);
  }
  Destroy(dialog);
  return code;
}
}  // namespace

int RunModal(WindowId dialog, WindowId owner) { return RunModalLoop(dialog, owner, false, 0); }

int RunDialog(WindowParams params, WindowId owner) {
  // The dialog is forced hidden and top-level and owned by the owner's top-level window. Returns
  // −1 if creation fails; createParam reaches InitDialog as lparam.
  params.style &= ~style::Visible;
  params.style &= ~style::Child;
  params.parent = WindowId{};
  WindowId top = owner ? TopLevelOf(owner) : WindowId{};
  params.owner = top;
  WindowId d = MakeWindow(params);
  if (!d) return -1;
  return RunModalLoop(d, top, true, params.createParam);
}

bool EndModal(WindowId dialog, int code) {
  State& s = S();
  ModalLoop* loop;
  {
    std::lock_guard lk(s.mu);
    Win* win = Find(s, dialog);
    if (!win || !win->modal) return false;
    // From another thread, a private message is posted, and Dispatch on the dialog's thread ends
    // the loop.
    if (win->queue->thread != std::this_thread::get_id()) {
      win->queue->posted.push_back(Message{dialog, kMsgEndModal, 0, code, Now()});
      Kick(s, *win->queue);
      return true;
    }
    loop = win->modal;
  }
  loop->End(code);
  return true;
}

bool IsModal(WindowId w) { DM_WIN_GET(win->modal != nullptr, false); }

std::intptr_t DialogDefaultProc(WindowId w, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam) {
  switch (id) {
    case msg::HotKey:
      // The release of a Back hot key ends the dialog with 1.
      if (HighWord(static_cast<std::uintptr_t>(lparam)) == key::Back &&
          (LowWord(static_cast<std::uintptr_t>(lparam)) & kHotKeyUp)) {
        EndModal(w, 1);
      }
      return 1;
    case msg::Command:
      if (LowWord(wparam) == kCommandOk || LowWord(wparam) == kCommandCancel) {
        EndModal(w, static_cast<int>(LowWord(wparam)));
        return 1;
      }
      return 0;
    case msg::Close:
      // A dialog with no modal loop is simply destroyed.
      if (!EndModal(w, kCommandCancel)) Destroy(w);
      return 0;
    default:
      return DefaultProc(w, id, wparam, lparam);
  }
}

void SetDisplayHooks(DisplayHooks hooks) {
  State& s = S();
  std::lock_guard lk(s.mu);
  // Take and UpdatePending copy the present and poll callbacks before calling them.
  s.hooks = std::move(hooks);
}

}  // namespace plat::ui
