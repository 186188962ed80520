// A small HTTP server on 127.0.0.1 for tests of web access: canned replies by
// path, redirects, bodies sent slowly in pieces and bodies cut short. Each
// connection is served on a thread of its own and closed after one reply.
// Paths without a reply get "404 Not Found".
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace dmtest {

struct CannedReply {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The Content-Length sent; -1: the body's size. A larger value, with the
  // connection closed after the body, makes a body cut short.
  long long announcedLength = -1;
  // Slow bodies: send pieceBytes at a time with pauseMs between the pieces.
  std::size_t pieceBytes = 0;
  int pauseMs = 0;
  // When set, a request whose Authorization header differs gets
  // "401 Unauthorized" with a basic challenge instead.
  std::string authorization;

  static CannedReply Body(std::string body) {
    CannedReply r;
    r.body = std::move(body);
    return r;
  }
  CannedReply& Status(int code, std::string text) {
    status = code;
    reason = std::move(text);
    return *this;
  }
  CannedReply& Header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
  }
  CannedReply& Announce(long long length) {
    announcedLength = length;
    return *this;
  }
  CannedReply& InPieces(std::size_t bytes, int pause) {
    pieceBytes = bytes;
    pauseMs = pause;
    return *this;
  }
  CannedReply& RequireAuthorization(std::string value) {
    authorization = std::move(value);
    return *this;
  }
};

struct ReceivedRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string Header(const std::string& name) const;  // first of that name, without case; empty when none
};

class LoopbackServer {
 public:
  LoopbackServer();  // listens on an ephemeral port of 127.0.0.1
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by path.
  std::string Url(const std::string& path) const;

  // Serves reply for the path (the target without its query).
  void Serve(const std::string& path, CannedReply reply);
  void Serve(const std::string& path, std::string body) { Serve(path, CannedReply::Body(std::move(body))); }
  void Redirect(const std::string& path, const std::string& location, int status = 302);

  std::vector<ReceivedRequest> Requests() const;
  std::size_t RequestCount() const;

 private:
  void AcceptLoop();
  void ServeConnection(int fd);
  bool SendAll(int fd, const char* data, std::size_t size);

  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex lock_;
  std::map<std::string, CannedReply> replies_;
  std::vector<ReceivedRequest> received_;
  std::vector<std::thread> workers_;
  std::thread acceptThread_;
};

}  // namespace dmtest
