// A Radicale CalDAV/CardDAV server on the loopback for the sync tests and
// benchmarks: a scratch folder (storage, plain htpasswd users; each test
// takes a user of its own, so one server serves a whole suite), started once
// and stopped (and its folder removed) at the end.
#pragma once

#include <string>

namespace dmtools {

class RadicaleServer {
 public:
  static bool Installed();
  // Starts the server with users "user1".."user20", each with password "secret".
  // False with a reason when it does not answer within a generous limit.
  bool Start(std::string& error);
  ~RadicaleServer();

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  int port() const { return port_; }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  int port_ = 0;
  int pid_ = 0;
};

}  // namespace dmtools
