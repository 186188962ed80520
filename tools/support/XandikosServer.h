// A Xandikos CalDAV/CardDAV server on the loopback for the sync tests: a
// scratch folder with the server's default calendar (for events and tasks
// alike) and address book. It asks for no password and serves one principal
// ("/user/"), so a test that wants an account of its own starts a server of
// its own. Stopped (and its folder removed) at the end.
#pragma once

#include <string>

#include "tools/support/ServerProcess.h"

namespace dmtools {

class XandikosServer {
 public:
  static bool Installed();
  bool Start(std::string& error);
  ~XandikosServer();

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  int port() const { return port_; }

 private:
  std::string dir_;
  int port_ = 0;
  ServerProcess process_;
};

}  // namespace dmtools
