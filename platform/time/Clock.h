// The device clock. Real by default; tests and the command line (--clock) fix it
// at a moment, after which it moves only when advanced. Sleeps, tick counts and
// window timers all read this clock, so tests never wait in real time.
#pragma once

#include <cstdint>

#include "platform/time/Time.h"

namespace plat {

class Clock {
 public:
  // The current local time.
  static LocalTime Now();
  static OleDate NowOle();
  static FileTime NowFileTime();  // UTC
  // Milliseconds since the process started (advances with a fixed clock too).
  static std::uint32_t TickCount();

  // Fixes the clock at a local time; it then moves only by Advance or Sleep.
  static void Fix(const LocalTime& local);
  // Back to the real clock.
  static void UseRealTime();
  static bool IsFixed();
  // Moves a fixed clock forward; no effect on the real clock.
  static void Advance(std::uint32_t milliseconds);

  // Real clock: sleeps. Fixed clock: advances the clock and yields at once.
  static void Sleep(std::uint32_t milliseconds);
};

}  // namespace plat
