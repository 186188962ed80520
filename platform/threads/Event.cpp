#include "platform/threads/Event.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

namespace plat {

// All events share one lock and one condition: a wait over several events
// then checks them all under one lock, and a set wakes the waiters to look
// again. The process has few events and few waiters, so this stays cheap.
struct Event::State {
  bool manualReset = false;
  bool set = false;  // guarded by Shared().mutex
  std::u16string name;
  ~State();
};

namespace {

struct SharedWaits {
  std::mutex mutex;
  std::condition_variable changed;
  std::mutex namesMutex;
  std::map<std::u16string, std::weak_ptr<Event::State>, std::less<>> names;
};

SharedWaits& Shared() {
  static SharedWaits* shared = new SharedWaits;  // outlives every static Event
  return *shared;
}

using Steady = std::chrono::steady_clock;

// Waits on the shared condition until ready() holds (checked under the lock)
// or the time is up.
template <typename Ready>
bool WaitUntilReady(std::unique_lock<std::mutex>& lock, std::uint32_t timeoutMs, Ready ready) {
  SharedWaits& s = Shared();
  if (timeoutMs == kInfinite) {
    s.changed.wait(lock, ready);
    return true;
  }
  return s.changed.wait_until(lock, Steady::now() + std::chrono::milliseconds(timeoutMs), ready);
}

}  // namespace

Event::State::~State() {
  if (name.empty()) return;
  SharedWaits& s = Shared();
  std::lock_guard<std::mutex> lock(s.namesMutex);
  auto it = s.names.find(name);
  // The name may already belong to a newer event made after this one's last
  // handle went; forget it only while it still points at a dead event.
  if (it != s.names.end() && it->second.expired()) s.names.erase(it);
}

Event Event::Create(bool manualReset, bool initiallySet) {
  auto state = std::make_shared<State>();
  state->manualReset = manualReset;
  state->set = initiallySet;
  return Event(std::move(state));
}

Event Event::Named(std::u16string_view name, bool manualReset, bool initiallySet, bool* alreadyExisted) {
  if (name.empty()) {
    if (alreadyExisted) *alreadyExisted = false;
    return Create(manualReset, initiallySet);
  }
  SharedWaits& s = Shared();
  std::lock_guard<std::mutex> lock(s.namesMutex);
  auto it = s.names.find(name);
  if (it != s.names.end()) {
    if (auto existing = it->second.lock()) {
      if (alreadyExisted) *alreadyExisted = true;
      return Event(std::move(existing));
    }
  }
  auto state = std::make_shared<State>();
  state->manualReset = manualReset;
  state->set = initiallySet;
  state->name = std::u16string(name);
  s.names[state->name] = state;
  if (alreadyExisted) *alreadyExisted = false;
  return Event(std::move(state));
}

bool Event::Set() const {
  if (!state_) return false;
  SharedWaits& s = Shared();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    state_->set = true;
  }
  s.changed.notify_all();
  return true;
}

bool Event::Reset() const {
  if (!state_) return false;
  std::lock_guard<std::mutex> lock(Shared().mutex);
  state_->set = false;
  return true;
}

bool Event::IsSet() const {
  if (!state_) return false;
  std::lock_guard<std::mutex> lock(Shared().mutex);
  return state_->set;
}

bool Event::IsManualReset() const { return state_ && state_->manualReset; }

WaitResult Event::Wait(std::uint32_t timeoutMs) const {
  if (!state_) return WaitResult::Failed;
  return WaitAll({*this}, timeoutMs);
}

int WaitAny(const std::vector<Event>& events, std::uint32_t timeoutMs) {
  if (events.empty()) return kWaitFailed;
  for (const Event& e : events) {
    if (!e.state_) return kWaitFailed;
  }
  int index = kWaitTimeout;
  std::unique_lock<std::mutex> lock(Shared().mutex);
  WaitUntilReady(lock, timeoutMs, [&] {
    for (std::size_t i = 0; i < events.size(); ++i) {
      Event::State& st = *events[i].state_;
      if (st.set) {
        if (!st.manualReset) st.set = false;
        index = static_cast<int>(i);
        return true;
      }
    }
    return false;
  });
  return index;
}

WaitResult WaitAll(const std::vector<Event>& events, std::uint32_t timeoutMs) {
  if (events.empty()) return WaitResult::Failed;
  for (const Event& e : events) {
    if (!e.state_) return WaitResult::Failed;
  }
  std::unique_lock<std::mutex> lock(Shared().mutex);
  const bool ready = WaitUntilReady(lock, timeoutMs, [&] {
    for (const Event& e : events) {
      if (!e.state_->set) return false;
    }
    for (const Event& e : events) {
      if (!e.state_->manualReset) e.state_->set = false;
    }
    return true;
  });
  return ready ? WaitResult::Signalled : WaitResult::Timeout;
}

}  // namespace plat
