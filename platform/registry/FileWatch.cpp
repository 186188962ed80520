// The registry's watch on other processes' writes of its file.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>

#include "platform/fs/DeviceFs.h"
#include "platform/registry/Registry.h"

namespace plat::registry {

namespace {
constexpr char kFileName[] = "registry.dat";
}

struct FileWatch::Impl {
  int notify = -1;
  int stop = -1;
  std::string root;
  std::thread thread;

  void Run() {
    pollfd fds[2] = {{stop, POLLIN, 0}, {notify, POLLIN, 0}};
    for (;;) {
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[0].revents) return;
      alignas(inotify_event) char buffer[4096];
      const ssize_t n = read(notify, buffer, sizeof buffer);
      bool ours = false;
      for (ssize_t at = 0; n > 0 && at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && std::strcmp(event->name, kFileName) == 0) ours = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
      // Only while the process still works in the root watched.
      if (ours && fs::Root() == root) RefreshFromFile();
    }
  }
};

FileWatch::FileWatch() : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  d.root = fs::Root();
  d.notify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  d.stop = eventfd(0, EFD_CLOEXEC);
  if (d.notify < 0 || d.stop < 0 || d.root.empty()) return;
  // The file is replaced by a rename (written whole), or written in place by older tools.
  if (inotify_add_watch(d.notify, d.root.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) return;
  d.thread = std::thread([&d] { d.Run(); });
}

FileWatch::~FileWatch() {
  Impl& d = *impl_;
  if (d.thread.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(d.stop, &one, sizeof one);
    d.thread.join();
  }
  for (int fd : {d.notify, d.stop})
    if (fd >= 0) close(fd);
}

bool FileWatch::Watching() const { return impl_->thread.joinable(); }

}  // namespace plat::registry
