// A secret service for tests: gnome-keyring-daemon (its secrets component
// alone) on the session bus this process uses, which must be a private one
// (PrivateSessionBus), with its keyrings in a folder of its own and its
// login keyring made and unlocked without a prompt. The user's own keyring
// is never touched.
#pragma once

#include <sys/types.h>

#include <string>

#include "support/TempDir.h"

namespace dmtest {

class KeyringTestService {
 public:
  // Where the daemon is looked for; a test without it skips with that reason.
  static bool Installed();

  // Starts the daemon and waits until it owns org.freedesktop.secrets.
  KeyringTestService();
  ~KeyringTestService();  // stops the daemon
  KeyringTestService(const KeyringTestService&) = delete;
  KeyringTestService& operator=(const KeyringTestService&) = delete;
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  TempDir home_;
  pid_t pid_ = -1;
  std::string error_;
};

}  // namespace dmtest
