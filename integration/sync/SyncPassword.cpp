/*
 * Looks an account's password up in the secret service under the redacted address and the user
 * name, falling back to the first line of a named password file, and stores it in the secret
 * service under the same key.
 */
#include "integration/sync/SyncPassword.h"

#include "integration/sync/DavClient.h"
#include "integration/sync/SyncState.h"
#include "platform/net/WebClient.h"
#include "platform/secret/Keyring.h"

namespace {

// Find and Keep both build the key here, so a password kept by one is found by the other.
plat::secret::AccountKey KeyOf(const std::string& url, const std::string& user) {
  return {AccountKey(plat::net::RedactUrl(url)), user};
}

}  // namespace

CSyncPassword::From CSyncPassword::Find(const std::string& url, const std::string& user,
                                        const std::string& passwordFile, std::string& password,
                                        std::string& why) {
  password.clear();
  std::string service;
  // On kFailed, service keeps whatever Lookup wrote into it and becomes the reason.
  switch (plat::secret::Keyring::Lookup(KeyOf(url, user), password, service)) {
    case plat::secret::Found::kYes:
      return From::kSecretService;
    case plat::secret::Found::kNo:
      service = "the secret service keeps no password for " + user + " at " + plat::net::RedactUrl(url);
      break;
    case plat::secret::Found::kFailed:
      break;
  }
  // The secret service's reason is set even when the file then supplies the password.
  why = service;
  if (passwordFile.empty()) return From::kNone;
  std::string file;
  if (CSyncState::ReadPassword(passwordFile, password, file)) return From::kFile;
  // Both reasons are joined, the secret service's first: "REASON; the password file P cannot be
  // read".
  why += "; " + file;
  return From::kNone;
}

bool CSyncPassword::Keep(const std::string& url, const std::string& user, const std::string& password,
                         std::string& why) {
  return plat::secret::Keyring::Store(KeyOf(url, user),
                                      "Daymire: " + user + " at " + plat::net::RedactUrl(url), password, why);
}
