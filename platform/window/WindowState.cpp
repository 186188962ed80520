// The window system's state and the threads' queues.
#include "platform/window/WindowState.h"

namespace plat::ui {
namespace detail {

// Made on first call and never deleted, so its lock is still usable when thread-exit guards run.
State& S() {
  static State* s = new State;  // lives for the whole process: threads may outlive main
  return *s;
}

// Null for a zero or stale id; the map keeps ownership of the window.
Win* Find(State& s, WindowId w) {
  auto it = s.wins.find(w.value);
  return it == s.wins.end() ? nullptr : it->second.get();
}

namespace {

void DetachQueue(std::thread::id id);

struct QueueGuard {
  bool armed = false;
  ~QueueGuard() {
    // Runs at thread exit only if MyQueue armed it, so threads that never made a queue do not take
    // the lock.
    if (armed) DetachQueue(std::this_thread::get_id());
  }
};
thread_local QueueGuard t_guard;

}  // namespace

// The calling thread's queue, made on first use. Needs s.mu.
QueuePtr MyQueue(State& s) {
  auto id = std::this_thread::get_id();
  auto it = s.queues.find(id);
  if (it != s.queues.end()) return it->second;
  auto q = std::make_shared<ThreadQueue>();
  q->thread = id;
  s.queues[id] = q;
  // Arms this thread's guard so its queue is detached when the thread ends.
  t_guard.armed = true;
  return q;
}

bool IsInputQueue(State& s, const ThreadQueue& q) {
  return s.inputThreadSet && q.thread == s.inputThread;
}

// New work for a queue: wake its thread. Needs s.mu.
void Kick(State& s, ThreadQueue& q) {
  // Clearing inputIdle before waking is how WaitInputIdle learns the input thread has work.
  if (IsInputQueue(s, q)) s.inputIdle = false;
  q.cv.notify_all();
}

void KickInput(State& s) {
  s.inputIdle = false;
  if (!s.inputThreadSet) return;
  auto it = s.queues.find(s.inputThread);
  if (it != s.queues.end()) it->second->cv.notify_all();
}

namespace {

void DetachQueue(std::thread::id id) {
  State& s = S();
  std::lock_guard lk(s.mu);
  auto it = s.queues.find(id);
  if (it == s.queues.end()) return;
  QueuePtr q = it->second;
  // Senders waiting on calls to this thread are marked done and woken, so they stop waiting once
  // the thread is gone.
  q->dead = true;
  for (auto& call : q->sent) {
    call->done = true;
    call->sender->cv.notify_all();
  }
  q->sent.clear();
  s.queues.erase(it);
}

}  // namespace

}  // namespace detail

using namespace detail;

void ResetForTests() {
  State& s = S();
  std::lock_guard lk(s.mu);
  // Each queue stays registered with its thread but is emptied, and its waiting senders are
  // released.
  for (auto& [id, q] : s.queues) {
    for (auto& call : q->sent) {
      call->done = true;
      call->sender->cv.notify_all();
    }
    q->sent.clear();
    q->posted.clear();
    q->input.clear();
    q->quit = false;
  }
  s.wins.clear();
  s.tops.clear();
  s.classes.clear();
  s.focus = s.active = s.capture = WindowId{};
  s.screen.reset();
  s.retiredScreens.clear();
  s.damage = Rect{};
  s.hooks = DisplayHooks{};
  s.keyFilter = nullptr;
  s.inputThreadSet = false;
  s.inputIdle = false;
  s.drag = ScrollDrag{};
  s.ignoreRelease.clear();
  s.keysDown.clear();
}

}  // namespace plat::ui
