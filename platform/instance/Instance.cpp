/*
 * Keeps one running instance per root with an exclusive flock on a lock file, and lets a second
 * process hand it a small batch of fixed-size requests over a Unix stream socket. The holder calls
 * TryAcquire or Acquire, then Listen, which binds the socket and starts a Listener thread that
 * serves one connection at a time. Serve checks the peer's uid, reads a header and up to
 * kMaxRequests records, validates all of them, delivers them, then writes one acknowledgement
 * byte. Forward is the client side, and both sides derive the address through AddressOf.
 */
#include "platform/instance/Instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <thread>

namespace plat::instance {

namespace {

constexpr std::uint32_t kMagic = 0x31494D44;  // "DMI1"
constexpr std::uint32_t kMaxRequests = 16;
constexpr int kConnectionTimeoutMs = 2000;
constexpr char kAck = 'A';

#pragma pack(push, 1)
// Packed, so the header is 8 bytes and each request 24 (4+4+8+8), with no padding that could
// differ between the two processes.
struct WireHeader {
  std::uint32_t magic;
  std::uint32_t count;
};
struct WireRequest {
  std::uint32_t kind;
  std::uint32_t message;
  std::uint64_t wparam;
  std::int64_t lparam;
};
#pragma pack(pop)

std::string Canonical(const std::string& root) {
  char buffer[PATH_MAX];
  if (::realpath(root.c_str(), buffer) != nullptr) return buffer;
  return root;
}

// The socket address of a root: the path in the root when it fits, else an
// abstract name made from the root's canonical path.
socklen_t AddressOf(const std::string& root, sockaddr_un& addr, const std::string& base = kProgramName) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  const std::string path = SocketPath(root, base);
  // The socket file is used when the path and its terminator fit in sun_path; the returned length
  // counts the terminator.
  if (path.size() < sizeof addr.sun_path) {
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  }
  // Otherwise a 64-bit hash of the canonical root, folded byte by byte (xor, then multiply), plus
  // the uid, forms a fixed-size name that differs per root and per user.
  std::uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : Canonical(root)) hash = (hash ^ c) * 1099511628211ull;
  char name[64];
  int n = std::snprintf(name, sizeof name, "%s-%016llx-%u", base.c_str(), static_cast<unsigned long long>(hash),
                        static_cast<unsigned>(::getuid()));
  if (n < 0) n = 0;
  if (n >= static_cast<int>(sizeof name)) n = static_cast<int>(sizeof name) - 1;
  // A leading zero byte makes a Linux abstract name: no file exists, and the name is exactly the
  // counted bytes after it, with no terminator.
  addr.sun_path[0] = '\0';
  std::memcpy(addr.sun_path + 1, name, static_cast<std::size_t>(n));
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
}

bool IsAbstract(const sockaddr_un& addr) { return addr.sun_path[0] == '\0'; }

// Post needs a listed message; Front and Close must carry message 0; any other kind value fails
// the whole batch.
bool ValidRequest(const WireRequest& r) {
  switch (r.kind) {
    case static_cast<std::uint32_t>(Request::Kind::Post): return IsForwardable(r.message);
    case static_cast<std::uint32_t>(Request::Kind::Front):
    case static_cast<std::uint32_t>(Request::Kind::Close): return r.message == 0;
    default: return false;
  }
}

// Reads exactly size bytes before the deadline.
bool ReadAll(int fd, void* data, std::size_t size, std::chrono::steady_clock::time_point deadline) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd pfd{fd, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t got = ::recv(fd, p, size, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t sent = ::send(fd, p, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    p += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

int Connect(const std::string& root) {
  sockaddr_un addr;
  // Always uses the default program name, so Forward and IsListening reach only an instance
  // listening under kProgramName.
  const socklen_t len = AddressOf(root, addr);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), len) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool IsForwardable(std::uint32_t message) {
  switch (message) {
    case 0x801E: case 0x801F: case 0x8020: case 0x80C8: case 0x80C9: case 0x80CA:
    case 0x81F1: case 0x81F2:  // the edit and new verbs
    case 0x81F3:               // files queued for import
      return true;
    default:
      return false;
  }
}

std::string LockPath(const std::string& root, const std::string& name) { return root + "/" + name + ".lock"; }
std::string SocketPath(const std::string& root, const std::string& name) { return root + "/" + name + ".sock"; }

struct Instance::Listener {
  int socketFd = -1;
  int wakeRead = -1;
  int wakeWrite = -1;
  std::string boundPath;  // empty for an abstract name
  std::function<void(const Request&)> receiver;
  std::thread thread;

  ~Listener() { Stop(); }

  // Wakes Run through the pipe and joins before closing descriptors, so the thread never polls a
  // closed one; a second call finds every field already reset.
  void Stop() {
    if (thread.joinable()) {
      const char c = 'q';
      [[maybe_unused]] ssize_t ignored = ::write(wakeWrite, &c, 1);
      thread.join();
    }
    for (int* fd : {&socketFd, &wakeRead, &wakeWrite}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
    if (!boundPath.empty()) ::unlink(boundPath.c_str());
    boundPath.clear();
  }

  void Serve(int fd) {
    // Only processes of the same user may talk to us.
    ucred cred{};
    socklen_t credLen = sizeof cred;
    // Peers of another user, or a credential that cannot be read, are dropped before any byte is
    // read.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &credLen) != 0 || cred.uid != ::getuid()) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectionTimeoutMs);
    WireHeader header{};
    if (!ReadAll(fd, &header, sizeof header, deadline)) return;
    if (header.magic != kMagic || header.count == 0 || header.count > kMaxRequests) return;
    // Records are collected and delivered only after the whole batch has been read and checked, so
    // a batch is taken whole or not at all.
    std::vector<Request> requests;
    for (std::uint32_t i = 0; i < header.count; ++i) {
      WireRequest w{};
      if (!ReadAll(fd, &w, sizeof w, deadline)) return;
      if (!ValidRequest(w)) return;  // nothing of a bad batch is taken
      requests.push_back(Request{static_cast<Request::Kind>(w.kind), w.message, w.wparam, w.lparam});
    }
    // Delivery precedes the acknowledgement, so when Forward returns true the receiver has run for
    // every request; connections are served one at a time, so a slow receiver holds up the next
    // client.
    for (const Request& r : requests) receiver(r);
    WriteAll(fd, &kAck, 1);
  }

  void Run() {
    for (;;) {
      pollfd fds[2] = {{socketFd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
      const int ready = ::poll(fds, 2, -1);
      if (ready < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Any activity on the wake pipe, a poll failure other than EINTR, or an error on the
      // listening socket ends the thread.
      if (fds[1].revents != 0) return;
      if (fds[0].revents & POLLIN) {
        const int fd = ::accept4(socketFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
          Serve(fd);
          ::close(fd);
        }
      } else if (fds[0].revents != 0) {
        return;
      }
    }
  }
};

Instance::Instance(std::string root, std::string name) : root_(std::move(root)), name_(std::move(name)) {}

Instance::~Instance() {
  StopListening();
  if (lockFd_ >= 0) ::close(lockFd_);  // releases the lock
}

bool Instance::TryAcquire() {
  if (lockFd_ >= 0) return true;
  // The file stays after use; the flock, not the file, marks the running instance, and the kernel
  // drops it when the descriptor closes, even when the process dies.
  const int fd = ::open(LockPath(root_, name_).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    error_ = "cannot open " + LockPath(root_, name_) + ": " + std::strerror(errno);
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error_ = errno == EWOULDBLOCK ? "another instance holds the lock" : std::string("flock: ") + std::strerror(errno);
    ::close(fd);
    return false;
  }
  lockFd_ = fd;
  error_.clear();
  return true;
}

// At least one attempt is made, so a timeout of 0 acts like TryAcquire; later attempts come every
// 20 ms until the steady-clock deadline.
bool Instance::Acquire(std::uint32_t timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (TryAcquire()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool Instance::Holds() const { return lockFd_ >= 0; }

// On any failure below, l is destroyed on return and its destructor closes what was opened, so
// listener_ stays null. A second call while listening keeps the first receiver.
bool Instance::Listen(std::function<void(const Request&)> receiver) {
  if (lockFd_ < 0) {
    error_ = "not the running instance";
    return false;
  }
  if (listener_) return true;
  auto l = std::make_unique<Listener>();
  l->receiver = std::move(receiver);
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    error_ = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  l->wakeRead = pipeFds[0];
  l->wakeWrite = pipeFds[1];
  l->socketFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (l->socketFd < 0) {
    error_ = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  sockaddr_un addr;
  const socklen_t len = AddressOf(root_, addr, name_);
  // We hold the lock, so a socket file left behind is a dead instance's.
  if (!IsAbstract(addr)) ::unlink(addr.sun_path);
  if (::bind(l->socketFd, reinterpret_cast<const sockaddr*>(&addr), len) != 0) {
    error_ = std::string("bind: ") + std::strerror(errno);
    return false;
  }
  if (!IsAbstract(addr)) {
    l->boundPath = addr.sun_path;
    ::chmod(addr.sun_path, 0600);
  }
  if (::listen(l->socketFd, 8) != 0) {
    error_ = std::string("listen: ") + std::strerror(errno);
    return false;
  }
  Listener* raw = l.get();
  // The thread keeps a raw pointer; moving the unique_ptr afterwards keeps the same object, which
  // lives until StopListening joins the thread.
  l->thread = std::thread([raw] { raw->Run(); });
  listener_ = std::move(l);
  return true;
}

void Instance::StopListening() {
  if (listener_) listener_->Stop();
  listener_.reset();
}

bool Instance::Listening() const { return listener_ != nullptr; }

bool IsLocked(const std::string& root, const std::string& name) {
  const int fd = ::open(LockPath(root, name).c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  // The probe tries the lock itself, and only EWOULDBLOCK counts as held. flock locks on separate
  // opens conflict, so the holding process is also reported as locked.
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // also releases a lock this probe took
  return locked;
}

bool Forward(const std::string& root, const std::vector<Request>& requests, std::uint32_t timeoutMs) {
  // The batch is checked in full before connecting, so nothing is sent if any request is refused;
  // timeoutMs bounds only the wait for the acknowledgement.
  if (requests.empty() || requests.size() > kMaxRequests) return false;
  std::vector<WireRequest> wire;
  for (const Request& r : requests) {
    WireRequest w{static_cast<std::uint32_t>(r.kind), r.message, r.wparam, r.lparam};
    if (!ValidRequest(w)) return false;
    wire.push_back(w);
  }
  const int fd = Connect(root);
  if (fd < 0) return false;
  const WireHeader header{kMagic, static_cast<std::uint32_t>(wire.size())};
  bool ok = WriteAll(fd, &header, sizeof header) && WriteAll(fd, wire.data(), wire.size() * sizeof(WireRequest));
  char ack = 0;
  ok = ok && ReadAll(fd, &ack, 1, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs)) &&
       ack == kAck;
  ::close(fd);
  return ok;
}

bool IsListening(const std::string& root) {
  // Connecting is the whole test; closing at once without a header makes the listener's first read
  // fail and drop the connection.
  const int fd = Connect(root);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace plat::instance
