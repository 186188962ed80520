// One running instance per device root, and a way for a second process to
// hand its command line to it.
//
// The running instance holds an exclusive lock on "<root>/daymire.lock" (it
// goes with the process, however it ends) and listens on a local socket,
// "<root>/daymire.sock" (or, when that path is too long for a socket, an
// abstract name derived from the root). A second process connects, sends a
// few requests and waits for the running instance to acknowledge them.
//
// Only these requests cross: a message from the allowed list (the switch,
// next/previous, view-selection and settings messages), a request to come to
// the front, and a request to close. Anything else on the socket is refused
// and the connection dropped; no pointer or text crosses.
//
// The receiver is called on the listener's own thread; it should only post
// to the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat::instance {

struct Request {
  enum class Kind : std::uint32_t { Post = 1, Front = 2, Close = 3 };
  Kind kind = Kind::Post;
  std::uint32_t message = 0;
  std::uint64_t wparam = 0;
  std::int64_t lparam = 0;
  friend bool operator==(const Request&, const Request&) = default;
};

// The messages that may cross (0x801E, 0x801F, 0x8020, 0x80C8, 0x80C9, 0x80CA,
// the edit and new verbs 0x81F1, 0x81F2, and the import queue 0x81F3).
bool IsForwardable(std::uint32_t message);

// The program's instance name; a helper beside it (the reminder service)
// keeps one instance per root under a name of its own.
inline constexpr char kProgramName[] = "daymire";

// The lock file and socket of a root (a Linux folder): "<root>/<name>.lock"
// and "<root>/<name>.sock".
std::string LockPath(const std::string& root, const std::string& name = kProgramName);
std::string SocketPath(const std::string& root, const std::string& name = kProgramName);

class Instance {
 public:
  explicit Instance(std::string root, std::string name = kProgramName);
  ~Instance();  // stops listening, removes the socket, releases the lock
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // Takes the lock without waiting. True when this process is now the running
  // instance (also when it already was). False when another process holds it
  // or the lock file cannot be made (error() then says why).
  bool TryAcquire();
  // Waits up to timeoutMs (real time) for the lock.
  bool Acquire(std::uint32_t timeoutMs);
  bool Holds() const;

  // Starts listening (only while holding the lock). The receiver gets every
  // valid request in arrival order.
  bool Listen(std::function<void(const Request&)> receiver);
  void StopListening();
  bool Listening() const;

  const std::string& error() const { return error_; }

 private:
  struct Listener;
  std::string root_;
  std::string name_;
  int lockFd_ = -1;
  std::unique_ptr<Listener> listener_;
  std::string error_;
};

// Whether some process holds the lock of the root.
bool IsLocked(const std::string& root, const std::string& name = kProgramName);

// Sends requests to the running instance of the root and waits (at most
// timeoutMs) until it has taken them all. False when nobody listens, a
// request is not allowed (nothing is sent then), or no acknowledgement came.
bool Forward(const std::string& root, const std::vector<Request>& requests, std::uint32_t timeoutMs = 3000);

// Whether a running instance answers on the root's socket.
bool IsListening(const std::string& root);

}  // namespace plat::instance
