/*
 * Starts and stops a server program on the loopback for tests. FreePort asks the system for an
 * unused port. Start forks and runs the program with its output sent to a log, then polls the port
 * until it accepts a connection, the child ends or the limit runs out. Stop signals the child and
 * reaps it. The child's pid is the only state; Start sets it and Stop resets it, and the
 * destructor calls Stop, so one object runs one program at a time.
 */
#include "tools/support/ServerProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/threads/Thread.h"

namespace dmtools {
namespace {

bool Answers(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  // A successful connect means something is listening on the port; the socket is closed again
  // straight away.
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

// Binding to port 0 lets the system pick a free port, and getsockname reads back which one. The
// result is 0 when bind or getsockname fails. The socket is closed before returning, so the server
// can bind the port itself.
int ServerProcess::FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

bool ServerProcess::Start(const std::vector<std::string>& argv, int port, const std::string& log,
                          std::string& error) {
  // The pointers point into argv's strings, which outlive the call, and execv needs the final null
  // entry.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    // In the child the log is truncated and takes both stdout and stderr.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) {
      ::dup2(out, 1);
      ::dup2(out, 2);
    }
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  if (pid_ < 0) {
    pid_ = 0;
    error = "fork failed";
    return false;
  }
  // Generous: a loaded machine starts Python slowly.
  for (int i = 0; i < 600; ++i) {
    if (Answers(port)) return true;
    int status = 0;
    // WNOHANG returns the pid only when the child has ended; the call also reaps it, so pid_ is
    // cleared and the log explains why it ended.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = 0;
      error = argv[0] + " ended: " + ReadText(log);
      return false;
    }
    plat::Thread::SleepReal(100);
  }
  error = argv[0] + " did not answer within 60 s";
  return false;
}

void ServerProcess::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  // Waits up to 100 × 50 ms = 5 s for the child to end after SIGTERM.
  for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) plat::Thread::SleepReal(50);
  // A child that is still running gets SIGKILL and a blocking wait so it is reaped.
  if (::waitpid(pid_, &status, WNOHANG) == 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
  }
  // With pid_ cleared, a second Stop or the destructor does nothing.
  pid_ = 0;
}

}  // namespace dmtools
