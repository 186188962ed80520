// A wait that ends at the first of: a local time on the device clock, a write
// to one of some watched files, a move of the clock (set, zone change, a test
// clock moved), or Wake from another thread. Nothing polls: the real clock is
// waited on with a timer that the kernel cancels when the wall clock is set,
// the files with inotify, the test clock through its listeners, the zone
// through plat::DayWatch.
//
// One thread waits (Wait); any thread may Wake.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/time/Time.h"

namespace plat::notify {

class Alarm {
 public:
  Alarm();
  ~Alarm();
  Alarm(const Alarm&) = delete;
  Alarm& operator=(const Alarm&) = delete;

  // Watches files of a folder (by name; each may not exist yet): creating,
  // writing, replacing or removing one of them ends a wait. False when the
  // folder cannot be watched. Removing or moving the folder itself ends a
  // wait too; TakeChangedFiles then lists the folder's own path.
  bool WatchFiles(const std::string& folder, const std::vector<std::string>& names);

  enum class Reason { kDue, kFiles, kClock, kWoken, kTimeout, kFailed };
  // Waits until the local time `due` has come (kNoDue: no time), or one of the
  // other events. A due time already past (or less than a millisecond ahead)
  // ends it at once. With realTimeoutMs >= 0 the wait also ends after that
  // much real time (kTimeout), whatever the clock does.
  Reason Wait(OleDate due, int realTimeoutMs = -1);
  // The watched names written since the last call (folder + "/" + name).
  std::set<std::string> TakeChangedFiles();
  // Ends the current (or the next) wait with kWoken.
  void Wake();

  static constexpr OleDate kNoDue = 2958465.0;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat::notify
