// The device clock. Real by default; tests and the command line (--clock) fix it
// at a moment, after which it moves only when advanced. Sleeps, tick counts and
// window timers all read this clock, so tests never wait in real time.
//
// Every function is thread-safe.
//
// Waking on advances: each change of a fixed clock (Fix, Advance, Sleep,
// UseRealTime) raises Generation() by one, wakes every WaitForChange and calls
// the listeners. Code that runs timers off this clock (the window layer) either
// waits with WaitForChange or registers a listener:
//
//   std::uint64_t seen = plat::Clock::Generation();
//   ... work out the next due timer ...
//   plat::Clock::WaitForChange(seen, realMs);  // true when the clock moved
#pragma once

#include <cstdint>
#include <functional>

#include "platform/time/Time.h"

namespace plat {

class Clock {
 public:
  // The current local time.
  static LocalTime Now();
  static OleDate NowOle();
  static FileTime NowFileTime();  // UTC
  // Milliseconds since the process started (advances with a fixed clock too;
  // wraps after 49.7 days like the device's).
  static std::uint32_t TickCount();

  // Fixes the clock at a local time; it then moves only by Advance or Sleep.
  // The fixed moment is kept in UTC, so Now follows the zone across a summer
  // time change. Returns false (clock unchanged) for an invalid time.
  static bool Fix(const LocalTime& local);
  static void FixFileTime(FileTime utc);
  // Back to the real clock. The tick count carries on from where it stood.
  static void UseRealTime();
  static bool IsFixed();
  // Moves a fixed clock (and its tick count) forward; no effect on the real clock.
  static void Advance(std::uint32_t milliseconds);

  // Real clock: sleeps. Fixed clock: advances the clock and yields at once.
  // So a pause that waits for another thread must not use this (see
  // plat::Thread::SleepReal): on a fixed clock it would not wait at all.
  static void Sleep(std::uint32_t milliseconds);

  // Raised by one at every change of a fixed clock (see above).
  static std::uint64_t Generation();
  // Blocks until Generation() differs from seen or realMilliseconds of real
  // time have passed. Returns whether the generation changed.
  static bool WaitForChange(std::uint64_t seen, std::uint32_t realMilliseconds);

  // Listeners are called on the thread that changed the clock, after the
  // change, with no clock lock held (they may read and even advance the
  // clock). Once RemoveListener returns the listener is not called again.
  // Notifications are serialised: a change made on another thread while
  // listeners run waits for them, and so does RemoveListener, so keep
  // listeners short (set a flag, signal a condition) and do not remove a
  // listener while holding a lock the listener takes.
  using Listener = std::function<void()>;
  static int AddListener(Listener listener);  // returns an id > 0
  static void RemoveListener(int id);
};

}  // namespace plat
