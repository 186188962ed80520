#include "support/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace dmtest {

namespace {

// Lowers ASCII letters only; used to match header names without regard to case.
std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Strips spaces and tabs at both ends and a trailing CR: "  text/html\r" gives "text/html".
std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

// Waits up to 100 ms for fd to become readable.
bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  // Gives false on timeout as well as on error, so callers loop and recheck stop_.
  return ::poll(&p, 1, 100) > 0;
}

}  // namespace

// Linear search where the first match wins: Header("content-length") finds a header sent as
// "Content-Length".
std::string ReceivedRequest::Header(const std::string& name) const {
  for (const auto& [k, v] : headers) {
    if (Lower(k) == Lower(name)) return v;
  }
  return {};
}

LoopbackServer::LoopbackServer() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::runtime_error("loopback server: no socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose; getsockname below reads the chosen port back.
  addr.sin_port = 0;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 16) != 0) {
    ::close(listenFd_);
    throw std::runtime_error("loopback server: cannot listen");
  }
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

// stop_ is set before the join so the accept loop ends on its next check; once it has ended no new
// workers can be added, and the rest are swapped out under the lock and joined.
LoopbackServer::~LoopbackServer() {
  stop_ = true;
  acceptThread_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(lock_);
    workers.swap(workers_);
  }
  for (auto& t : workers) t.join();
  ::close(listenFd_);
}

std::string LoopbackServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// A later call for the same path replaces the earlier reply for requests looked up afterwards.
void LoopbackServer::Serve(const std::string& path, CannedReply reply) {
  std::lock_guard lock(lock_);
  replies_[path] = std::move(reply);
}

void LoopbackServer::Redirect(const std::string& path, const std::string& location, int status) {
  CannedReply reply;
  reply.status = status;
  reply.reason = "Found";
  reply.headers.emplace_back("Location", location);
  Serve(path, std::move(reply));
}

// Returns a copy, so the caller can inspect it while workers keep appending.
std::vector<ReceivedRequest> LoopbackServer::Requests() const {
  std::lock_guard lock(lock_);
  return received_;
}

std::size_t LoopbackServer::RequestCount() const {
  std::lock_guard lock(lock_);
  return received_.size();
}

// accept4 is called only after poll reports a waiting connection, so the loop keeps seeing stop_;
// a failed accept is skipped.
void LoopbackServer::AcceptLoop() {
  while (!stop_) {
    if (!Readable(listenFd_)) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(lock_);
    workers_.emplace_back([this, fd] { ServeConnection(fd); });
  }
}

// Loops over partial sends; MSG_NOSIGNAL turns a closed peer into an error return instead of
// SIGPIPE, and EINTR is retried.
bool LoopbackServer::SendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void LoopbackServer::ServeConnection(int fd) {
  // Read the head, then the body its Content-Length announces.
  std::string in;
  std::size_t headEnd = std::string::npos;
  char buf[4096];
  // Reads until the blank line ending the head; a peer closing first, or stop_, ends the
  // connection without a record or a reply.
  while (!stop_ && (headEnd = in.find("\r\n\r\n")) == std::string::npos) {
    if (!Readable(fd)) continue;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) {
      ::close(fd);
      return;
    }
    in.append(buf, static_cast<std::size_t>(n));
  }
  // Reached when stop_ ended the read before a full head arrived.
  if (headEnd == std::string::npos) {
    ::close(fd);
    return;
  }
  ReceivedRequest req;
  const std::string head = in.substr(0, headEnd);
  std::size_t lineEnd = head.find("\r\n");
  const std::string first = head.substr(0, lineEnd);
  // For "GET /a?b=1 HTTP/1.1" the method is "GET" and the target "/a?b=1".
  const std::size_t sp1 = first.find(' ');
  const std::size_t sp2 = first.find(' ', sp1 + 1);
  req.method = first.substr(0, sp1);
  req.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
  // Header lines follow the first line; a line without a colon is skipped.
  std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
  while (pos < head.size()) {
    std::size_t e = head.find("\r\n", pos);
    if (e == std::string::npos) e = head.size();
    const std::string line = head.substr(pos, e - pos);
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) req.headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    pos = e + 2;
  }
  // With no Content-Length header the body is only what came with the head.
  std::size_t want = 0;
  const std::string length = req.Header("Content-Length");
  if (!length.empty()) want = std::stoul(length);
  // Bytes read past the blank line start the body; reading stops early if the peer closes or stop_
  // is set.
  req.body = in.substr(headEnd + 4);
  while (!stop_ && req.body.size() < want) {
    if (!Readable(fd)) continue;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    req.body.append(buf, static_cast<std::size_t>(n));
  }

  CannedReply reply;
  bool found = false;
  // The query is dropped for the lookup: "/a?b=1" looks up "/a".
  const std::string path = req.target.substr(0, req.target.find('?'));
  {
    std::lock_guard lock(lock_);
    // Recorded before the lookup and authorization check, so RequestCount also counts requests
    // answered 401 or 404.
    received_.push_back(req);
    auto it = replies_.find(path);
    if (it != replies_.end()) {
      reply = it->second;
      found = true;
    }
  }
  // The whole header value must match exactly; a missing header is empty and never equals a
  // required value.
  if (found && !reply.authorization.empty() && req.Header("Authorization") != reply.authorization) {
    reply = CannedReply().Status(401, "Unauthorized").Header("WWW-Authenticate", "Basic realm=\"test\"");
  }
  if (!found) {
    reply.status = 404;
    reply.reason = "Not Found";
    reply.body = "<html><body>Not Found</body></html>";
  }
  // Example: a 10-byte body with Announce(100) sends "Content-Length: 100" and closes after 10
  // bytes, so the client sees a body cut short.
  const long long announced = reply.announcedLength >= 0 ? reply.announcedLength
                                                          : static_cast<long long>(reply.body.size());
  std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
  for (const auto& [k, v] : reply.headers) out += k + ": " + v + "\r\n";
  out += "Content-Length: " + std::to_string(announced) + "\r\nConnection: close\r\n\r\n";
  // HEAD gets the status line and headers, including the body's length, but no body.
  const bool head_only = req.method == "HEAD";
  if (!head_only && reply.pieceBytes == 0) out += reply.body;
  bool ok = SendAll(fd, out.data(), out.size());
  if (!head_only && reply.pieceBytes > 0) {
    // Example: a 10-byte body with pieceBytes 4 goes out as 4, 4 and 2 bytes, each followed by
    // pauseMs of sleeping in 10 ms steps.
    for (std::size_t at = 0; ok && at < reply.body.size() && !stop_; at += reply.pieceBytes) {
      const std::size_t n = std::min(reply.pieceBytes, reply.body.size() - at);
      ok = SendAll(fd, reply.body.data() + at, n);
      // Sleep in short steps so the server stops quickly at the end of a test.
      for (int waited = 0; ok && waited < reply.pauseMs && !stop_; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ::shutdown(fd, SHUT_WR);
  // Let the client read everything before the socket goes.
  while (ok && !stop_ && Readable(fd)) {
    if (::recv(fd, buf, sizeof buf, 0) <= 0) break;
  }
  ::close(fd);
}

}  // namespace dmtest
