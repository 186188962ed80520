#include "tools/support/RadicaleServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace dmtools {
namespace {

constexpr const char* kRadicale = "/usr/bin/radicale";

int FreePort() {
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

bool Answers(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

bool RadicaleServer::Installed() { return std::filesystem::exists(kRadicale); }

bool RadicaleServer::Start(std::string& error) {
  char scratch[] = "/tmp/dm-radicale-XXXXXX";
  if (!::mkdtemp(scratch)) {
    error = "no scratch folder";
    return false;
  }
  dir_ = scratch;
  port_ = FreePort();
  std::string users;
  for (int i = 1; i <= 20; ++i) users += "user" + std::to_string(i) + ":secret\n";
  WriteText(dir_ + "/users", users);
  WriteText(dir_ + "/config",
            "[server]\nhosts = 127.0.0.1:" + std::to_string(port_) +
                "\n[auth]\ntype = htpasswd\nhtpasswd_filename = " + dir_ +
                "/users\nhtpasswd_encryption = plain\ndelay = 0\n"
                "[storage]\nfilesystem_folder = " +
                dir_ +
                "/collections\n"
                "[rights]\ntype = owner_only\n[logging]\nlevel = warning\nmask_passwords = True\n");
  const std::string config = dir_ + "/config";
  const std::string log = dir_ + "/radicale.log";
  pid_ = ::fork();
  if (pid_ == 0) {
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) {
      ::dup2(out, 1);
      ::dup2(out, 2);
    }
    ::execl(kRadicale, kRadicale, "--config", config.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid_ < 0) {
    error = "fork failed";
    return false;
  }
  // Generous: a loaded machine starts Python slowly.
  for (int i = 0; i < 600; ++i) {
    if (Answers(port_)) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = 0;
      error = "radicale ended: " + ReadText(dir_ + "/radicale.log");
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  error = "radicale did not answer within 60 s";
  return false;
}

RadicaleServer::~RadicaleServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
  }
  std::error_code ignored;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

}  // namespace dmtools
