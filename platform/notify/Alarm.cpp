/*
 * Waits with poll on up to four descriptors: an eventfd for Wake, an eventfd signalled by the
 * clock listener and the day watch, a realtime timerfd armed at the due moment, and an inotify
 * descriptor for watched folders. Wait returns at once when the due time has come; otherwise it
 * arms or disarms the timer and reports the first ready descriptor, checked in a fixed order. File
 * events are gathered into a set of changed paths, which TakeChangedFiles hands over and empties.
 */
#include "platform/notify/Alarm.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>

#include "platform/time/Clock.h"
#include "platform/time/DayWatch.h"

namespace plat::notify {

namespace {

// Subtracted from a count of file-time seconds to give the Unix seconds that the realtime timer
// takes.
constexpr std::int64_t kUnixEpochInFileTimeSeconds = 11644473600;

void Signal(int fd) {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
}

// Reading an eventfd resets its whole counter, so several signals before one wait end it only
// once.
void Drain(int fd) {
  std::uint64_t value = 0;
  [[maybe_unused]] const ssize_t n = ::read(fd, &value, sizeof value);
}

}  // namespace

struct Alarm::Impl {
  int wake = -1;
  int clock = -1;
  int notify = -1;
  int timer = -1;
  int listener = 0;
  std::unique_ptr<DayWatch> dayWatch;
  std::map<int, std::pair<std::string, std::vector<std::string>>> watches;  // inotify watch -> folder, names
  std::set<std::string> changed;

  // Reads the inotify events; true when one of the watched names was touched.
  bool ReadFileEvents() {
    bool ours = false;
    alignas(inotify_event) char buffer[4096];
    // Reads until the non-blocking descriptor has nothing left, so every queued event is consumed
    // before the next poll.
    for (;;) {
      const ssize_t n = ::read(notify, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        const auto watch = watches.find(event->wd);
        if (watch == watches.end()) continue;
        if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
          changed.insert(watch->second.first);
          ours = true;
        }
        // Events with no name concern the folder itself; only named events can match a watched
        // file, and the match is on the whole name.
        if (event->len == 0) continue;
        for (const std::string& name : watch->second.second) {
          if (name == event->name) {
            changed.insert(watch->second.first + "/" + name);
            ours = true;
          }
        }
      }
    }
    return ours;
  }

  // Arms the timer at a local time of the real clock; false when it cannot.
  bool Arm(OleDate due) {
    LocalTime local;
    FileTime utc = 0;
    if (!FromOleDate(due, local) || !LocalToFileTime(local, utc)) return false;
    // One millisecond late rather than early: the clock then reads the time as come.
    const std::int64_t ticks = static_cast<std::int64_t>(utc) + static_cast<std::int64_t>(kFileTimePerMs);
    const std::int64_t seconds = ticks / static_cast<std::int64_t>(kFileTimePerSecond);
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(seconds - kUnixEpochInFileTimeSeconds);
    // The remainder is in file-time ticks, each counted as 100 ns: a remainder of 5,000,000 gives
    // 500,000,000 ns, half a second.
    when.it_value.tv_nsec = static_cast<long>((ticks % static_cast<std::int64_t>(kFileTimePerSecond)) * 100);
    // An all-zero value would disarm the timer, while one second after the epoch is long past and
    // fires at once.
    if (when.it_value.tv_sec <= 0) when.it_value.tv_sec = 1;
    // With TFD_TIMER_CANCEL_ON_SET, a later setting of the wall clock makes the read fail with
    // ECANCELED, which Wait reports as kClock.
    return ::timerfd_settime(timer, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when, nullptr) == 0;
  }

  void Disarm() {
    itimerspec off{};
    ::timerfd_settime(timer, TFD_TIMER_ABSTIME, &off, nullptr);
  }
};

Alarm::Alarm() : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  // A descriptor may be -1 here; Wait then returns kFailed, except that a missing inotify
  // descriptor only leaves the files unwatched.
  d.wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  d.clock = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  d.notify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  d.timer = ::timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK);
  const int clockFd = d.clock;
  // A test clock wakes us at every move; the real one through the timer and
  // the day watch (clock set, zone changed, the hour turned).
  d.listener = Clock::AddListener([clockFd] { Signal(clockFd); });
  d.dayWatch = std::make_unique<DayWatch>([clockFd] { Signal(clockFd); });
}

Alarm::~Alarm() {
  Impl& d = *impl_;
  d.dayWatch.reset();
  Clock::RemoveListener(d.listener);
  for (int fd : {d.wake, d.clock, d.notify, d.timer})
    if (fd >= 0) ::close(fd);
}

bool Alarm::WatchFiles(const std::string& folder, const std::vector<std::string>& names) {
  Impl& d = *impl_;
  if (d.notify < 0) return false;
  const int wd = ::inotify_add_watch(d.notify, folder.c_str(),
                                     IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_CREATE | IN_DELETE |
                                         IN_DELETE_SELF | IN_MOVE_SELF);
  if (wd < 0) return false;
  // Watching one folder again returns the same watch descriptor, so the names are added to its
  // entry.
  auto& entry = d.watches[wd];
  entry.first = folder;
  entry.second.insert(entry.second.end(), names.begin(), names.end());
  return true;
}

Alarm::Reason Alarm::Wait(OleDate due, int realTimeoutMs) {
  Impl& d = *impl_;
  if (d.wake < 0 || d.clock < 0 || d.timer < 0) return Reason::kFailed;
  const bool timed = due < kNoDue && !std::isnan(due);
  // Dates of the same moment may differ in their last bits.
  constexpr double kHalfMs = 0.0005 / 86400.0;
  // kHalfMs is half a millisecond in days, about 5.8e-9, so a due date a few bits off the clock's
  // reading still counts as come.
  if (timed && Clock::NowOle() >= due - kHalfMs) return Reason::kDue;
  bool armed = false;
  if (timed && !Clock::IsFixed()) armed = d.Arm(due);
  if (!armed) d.Disarm();
  for (;;) {
    // When several are ready, the earlier one in this order decides the reason and the others stay
    // pending for the next Wait.
    pollfd fds[4] = {{d.wake, POLLIN, 0}, {d.clock, POLLIN, 0}, {d.timer, POLLIN, 0}, {d.notify, POLLIN, 0}};
    const nfds_t count = d.notify >= 0 ? 4 : 3;
    const int ready = ::poll(fds, count, realTimeoutMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return Reason::kFailed;
    }
    if (ready == 0) return Reason::kTimeout;
    if (fds[0].revents) {
      Drain(d.wake);
      return Reason::kWoken;
    }
    if (fds[1].revents) {
      Drain(d.clock);
      return Reason::kClock;
    }
    if (fds[2].revents) {
      std::uint64_t expirations = 0;
      const ssize_t n = ::read(d.timer, &expirations, sizeof expirations);
      if (n < 0 && errno == ECANCELED) return Reason::kClock;  // the wall clock was set
      if (n > 0) return Reason::kDue;
    }
    if (count == 4 && fds[3].revents && d.ReadFileEvents()) return Reason::kFiles;
  }
}

std::set<std::string> Alarm::TakeChangedFiles() {
  std::set<std::string> out;
  out.swap(impl_->changed);
  return out;
}

// The counter stays set until a Wait drains it, so a Wake with no Wait running ends the next one
// at once.
void Alarm::Wake() { Signal(impl_->wake); }

}  // namespace plat::notify
