// Passwords kept in the desktop's Secret Service (org.freedesktop.secrets on
// the user's session bus, through libsecret): one password for each account,
// named by the account's address (in the normal form the caller gives) and
// user name. Nothing is written anywhere else: without a session bus or a
// secret service, Available says why and the caller falls back to what the
// user gives it (a password file, a password typed for one run).
//
// The calls block until the service answers (at most kTimeoutMs: a locked
// keyring that shows the desktop's unlock prompt may take that long), so
// they are made off the window thread. GLib keeps one connection to the
// session bus for the process: the bus of the first call is the bus of all.
//
// Threads: any thread; the calls of the process are serialised.
#pragma once

#include <string>

namespace plat::secret {

// The attributes that name a password.
struct AccountKey {
  std::string address;  // the account's address in its normal form
  std::string user;
};

enum class Found { kYes, kNo, kFailed };

class Keyring {
 public:
  static constexpr int kTimeoutMs = 30000;

  // Whether a secret service answers (or can be started) on the session bus;
  // false with the reason ("no session bus ...", "no secret service ...").
  static bool Available(std::string& why);
  // Keeps `password` for the account (replacing the one kept), under a label
  // the desktop's password manager shows. False with a reason.
  static bool Store(const AccountKey& key, const std::string& label, const std::string& password,
                    std::string& error);
  // The account's password: kYes (in `password`), kNo, or kFailed with a
  // reason (no service, a locked keyring not unlocked, ...).
  static Found Lookup(const AccountKey& key, std::string& password, std::string& error);
  // Forgets the account's password (none kept is no error).
  static bool Clear(const AccountKey& key, std::string& error);
};

}  // namespace plat::secret
