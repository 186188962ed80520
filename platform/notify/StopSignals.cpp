/*
 * Turns SIGINT, SIGTERM and SIGHUP into reads from a signalfd. The constructor blocks them and
 * opens the descriptor; Wait polls it, along with standard input when a line handler is given.
 */
#include "platform/notify/StopSignals.h"

#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace plat::notify {

namespace {
sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}
}  // namespace

StopSignals::StopSignals() {
  const sigset_t set = StopSet();
  // Blocked before the signalfd is opened, so these signals stay pending for the descriptor
  // instead of ending the process; threads started later inherit the mask.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  fd_ = ::signalfd(-1, &set, SFD_CLOEXEC);
}

StopSignals::~StopSignals() {
  if (fd_ >= 0) ::close(fd_);
}

int StopSignals::Wait(const std::function<bool(const std::string&)>& onLine) {
  std::string pending;
  bool input = static_cast<bool>(onLine);
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {0, POLLIN, 0}};
    if (::poll(fds, input ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    if (fds[0].revents) {
      signalfd_siginfo info{};
      if (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        return static_cast<int>(info.ssi_signo);
    }
    if (input && fds[1].revents) {
      char buffer[512];
      const ssize_t n = ::read(0, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return 0;
      pending.append(buffer, static_cast<std::size_t>(n));
      // A partial line waits in pending for more input, and a trailing carriage return is dropped:
      // "ok\r\n" reaches onLine as "ok".
      for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!onLine(line)) return 0;
      }
    }
  }
}

// Every thread blocks the signal, so it stays pending until Wait reads it.
void StopSignals::StopProcess() { ::kill(::getpid(), SIGTERM); }

}  // namespace plat::notify
