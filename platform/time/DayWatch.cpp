#include "platform/time/DayWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "platform/time/Clock.h"
#include "platform/time/Time.h"

namespace plat {

namespace {

constexpr char kZoneFolder[] = "/etc";

bool IsZoneFile(const char* name) {
  return std::strcmp(name, "localtime") == 0 || std::strcmp(name, "timezone") == 0;
}

// Seconds between the file-time epoch (1601) and the Unix epoch (1970).
constexpr std::int64_t kUnixEpochInFileTimeSeconds = 11644473600;

// The next full local hour of the real clock, as seconds since the epoch.
// Local time goes through the time facility, which serialises the C
// library's zone state (mktime and localtime would race with it).
std::time_t NextRealHour() {
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  const FileTime nowFile = static_cast<FileTime>(now + kUnixEpochInFileTimeSeconds) * kFileTimePerSecond;
  LocalTime local;
  FileTime hourStart = 0;
  std::int64_t next = now - now % 3600 + 3600;  // whole-hour zones, should the conversion fail
  if (FileTimeToLocal(nowFile, local)) {
    local.minute = local.second = local.millisecond = 0;
    if (LocalToFileTime(local, hourStart))
      next = static_cast<std::int64_t>(hourStart / kFileTimePerSecond) - kUnixEpochInFileTimeSeconds + 3600;
  }
  // Across a change of the zone's offset the sum may land on or before now.
  while (next <= now) next += 3600;
  return static_cast<std::time_t>(next);
}

// Hours since the OLE epoch of a local time (the hour the clock stands in).
std::int64_t HourOf(double ole) { return static_cast<std::int64_t>(std::floor(ole * 24.0 + 1e-7)); }

}  // namespace

struct DayWatch::Impl {
  Callback callback;
  int timer = -1;
  int zones = -1;
  int stop = -1;
  std::thread thread;
  int listener = 0;
  std::mutex hourLock;
  std::int64_t lastHour = 0;

  bool ArmTimer() {
    itimerspec when{};
    when.it_value.tv_sec = NextRealHour();
    return timerfd_settime(timer, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when, nullptr) == 0;
  }

  void Run() {
    pollfd fds[3] = {{stop, POLLIN, 0}, {timer, POLLIN, 0}, {zones, POLLIN, 0}};
    const nfds_t count = zones >= 0 ? 3 : 2;
    for (;;) {
      if (poll(fds, count, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[0].revents) return;
      bool tell = false;
      if (fds[1].revents) {
        std::uint64_t expirations = 0;
        // A wall clock set while armed makes the read fail with ECANCELED.
        const ssize_t n = read(timer, &expirations, sizeof expirations);
        if (n == sizeof expirations || (n < 0 && errno == ECANCELED)) tell = true;
        ArmTimer();
      }
      if (count == 3 && fds[2].revents) {
        alignas(inotify_event) char buffer[4096];
        const ssize_t n = read(zones, buffer, sizeof buffer);
        bool zoneChanged = false;
        for (ssize_t at = 0; n > 0 && at < n;) {
          const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
          if (event->len > 0 && IsZoneFile(event->name)) zoneChanged = true;
          at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
        if (zoneChanged) {
          ReloadTimeZone();
          ArmTimer();  // the next full hour may be another moment now
          tell = true;
        }
      }
      if (tell) callback();
    }
  }

  void OnFixedClockMoved() {
    if (!Clock::IsFixed()) return;
    const std::int64_t hour = HourOf(Clock::NowOle());
    {
      std::lock_guard<std::mutex> lock(hourLock);
      if (hour == lastHour) return;
      lastHour = hour;
    }
    callback();
  }
};

DayWatch::DayWatch(Callback callback) : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  d.callback = std::move(callback);
  d.lastHour = HourOf(Clock::NowOle());
  d.listener = Clock::AddListener([&d] { d.OnFixedClockMoved(); });
  d.timer = timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK);
  d.stop = eventfd(0, EFD_CLOEXEC);
  if (d.timer < 0 || d.stop < 0 || !d.ArmTimer()) return;
  d.zones = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (d.zones >= 0 &&
      inotify_add_watch(d.zones, kZoneFolder, IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_ATTRIB) < 0) {
    close(d.zones);
    d.zones = -1;
  }
  d.thread = std::thread([&d] { d.Run(); });
}

DayWatch::~DayWatch() {
  Impl& d = *impl_;
  Clock::RemoveListener(d.listener);
  if (d.thread.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(d.stop, &one, sizeof one);
    d.thread.join();
  }
  for (int fd : {d.timer, d.zones, d.stop})
    if (fd >= 0) close(fd);
}

bool DayWatch::Watching() const { return impl_->thread.joinable(); }

}  // namespace plat
