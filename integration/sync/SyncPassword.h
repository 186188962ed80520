// Where an account's password comes from and where it is kept: the desktop's
// secret service (plat::secret::Keyring), under the account's address in the
// normal form of AccountKey (another spelling of the same address finds the
// same password) and its user name; else the first line of the password file
// the account names. The password is never written anywhere else: not in
// the sync state, the settings or the log.
//
// The calls may wait for the secret service: make them off the window thread.
#pragma once

#include <string>

class CSyncPassword {
 public:
  enum class From { kNone, kSecretService, kFile };

  // The account's password: the secret service's, else the password file's
  // (when one is named). kNone with the reasons, one for each place looked at.
  static From Find(const std::string& url, const std::string& user, const std::string& passwordFile,
                   std::string& password, std::string& why);
  // Keeps the password in the secret service; false with the reason (no
  // session bus, no secret service, a refusal).
  static bool Keep(const std::string& url, const std::string& user, const std::string& password,
                   std::string& why);
};
