// A Radicale CalDAV/CardDAV server on the loopback for the sync tests and
// benchmarks: a scratch folder (storage, plain htpasswd users; each test
// takes a user of its own, so one server serves a whole suite), started once
// and stopped (and its folder removed) at the end.
#pragma once

#include <string>

#include "tools/support/ServerProcess.h"

namespace dmtools {

class RadicaleServer {
 public:
  static constexpr int kUsers = 40;

  static bool Installed();
  // Starts the server with users "user1".."user40", each with password "secret",
  // taking requests of at most maxRequestBytes (0: the server's default).
  // False with a reason when it does not answer within a generous limit.
  bool Start(std::string& error, long maxRequestBytes = 0);
  ~RadicaleServer();

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  int port() const { return port_; }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  int port_ = 0;
  ServerProcess process_;
};

}  // namespace dmtools
