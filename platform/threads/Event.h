// Events and waits, for threads of one process.
//
// An Event is a handle: copies refer to the same event, which lives while any
// handle does. A manual-reset event stays set until Reset and releases every
// waiter; an auto-reset event releases exactly one waiter (or one successful
// wait) and resets itself. A default-constructed handle is empty: setting it
// fails and waiting on it answers WaitResult::Failed.
//
// Named events are shared within the process: opening a name that is open
// already gives the same event (its kind and state stay as they are); the
// name is forgotten when its last handle closes. Names compare exactly.
//
// Waits run on real time (they synchronise threads; the device clock does not
// drive them). Timeouts are in milliseconds; kInfinite waits for ever.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/threads/Thread.h"

namespace plat {

enum class WaitResult { Signalled, Timeout, Failed };

// WaitAny's answers besides an index.
constexpr int kWaitTimeout = -1;
constexpr int kWaitFailed = -2;

class Event {
 public:
  Event() = default;  // empty
  static Event Create(bool manualReset, bool initiallySet);
  // alreadyExisted (optional) tells whether the name was open before.
  static Event Named(std::u16string_view name, bool manualReset, bool initiallySet,
                     bool* alreadyExisted = nullptr);

  bool Set() const;
  bool Reset() const;
  bool IsSet() const;  // a look only: it does not reset an auto-reset event
  bool IsManualReset() const;
  explicit operator bool() const { return state_ != nullptr; }
  // Whether two handles refer to the same event.
  bool SameAs(const Event& other) const { return state_ == other.state_; }

  WaitResult Wait(std::uint32_t timeoutMs = kInfinite) const;

  struct State;

 private:
  explicit Event(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
  friend int WaitAny(const std::vector<Event>&, std::uint32_t);
  friend WaitResult WaitAll(const std::vector<Event>&, std::uint32_t);
};

// Waits until one of the events is set; returns the index of the first set
// one (resetting it when it is auto-reset), kWaitTimeout or kWaitFailed (no
// events, or an empty handle among them).
int WaitAny(const std::vector<Event>& events, std::uint32_t timeoutMs = kInfinite);
// Waits until all the events are set at once, then resets the auto-reset ones
// together.
WaitResult WaitAll(const std::vector<Event>& events, std::uint32_t timeoutMs = kInfinite);

}  // namespace plat
