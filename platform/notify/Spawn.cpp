#include "platform/notify/Spawn.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

namespace plat::notify {

bool StartDetached(const std::vector<std::string>& argv, std::string* error) {
  if (argv.empty() || argv[0].empty() || argv[0][0] != '/') {
    if (error) *error = "no absolute program path";
    return false;
  }
  if (::access(argv[0].c_str(), X_OK) != 0) {
    if (error) *error = argv[0] + ": " + std::strerror(errno);
    return false;
  }
  // Everything the children need is made before fork: after it only
  // async-signal-safe calls run.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    if (error) *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    if (error) *error = std::string("fork: ") + std::strerror(errno);
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (child == 0) {
    ::close(report[0]);
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
    // A service blocks its stop signals (StopSignals); the program it starts must not.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0) ::dup2(null, 0);
    ::execv(args[0], args.data());
    const int code = errno;
    [[maybe_unused]] const ssize_t n = ::write(report[1], &code, sizeof code);
    ::_exit(127);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // The exec closes the pipe; a failed one writes its errno first.
  int code = 0;
  ssize_t got = 0;
  do {
    got = ::read(report[0], &code, sizeof code);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    if (error) *error = "fork failed";
    return false;
  }
  if (got == static_cast<ssize_t>(sizeof code)) {
    if (error) *error = argv[0] + ": " + std::strerror(code);
    return false;
  }
  return true;
}

std::string ExecutableFolder() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  std::string path(buffer, static_cast<std::size_t>(n));
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace plat::notify
