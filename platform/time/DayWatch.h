// Tells its owner when the local time moves in a way the calendar must follow:
// the hour (and with it the day) turns over, the wall clock is set, or the
// system's time zone changes.
//
// Real clock: a thread waits on a timer for the next full local hour, armed so
// that the kernel cancels it when the wall clock is set, and on the system's
// zone files (/etc/localtime, /etc/timezone); a changed zone is read again
// (ReloadTimeZone) before the owner is told. Fixed clock (tests, --clock):
// every move of the clock that changes the local hour, or moves it back,
// tells the owner too, on the thread that moved the clock.
//
// The callback runs on one of those threads: keep it short (post a message).
// It may run for a moment that changed nothing the owner sees; the owner
// compares. Once the destructor returns it does not run again.
#pragma once

#include <functional>
#include <memory>

namespace plat {

class DayWatch {
 public:
  using Callback = std::function<void()>;
  explicit DayWatch(Callback callback);
  ~DayWatch();
  DayWatch(const DayWatch&) = delete;
  DayWatch& operator=(const DayWatch&) = delete;

  // False when the real-clock watching could not start (no timer); the
  // fixed-clock part works regardless.
  bool Watching() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat
