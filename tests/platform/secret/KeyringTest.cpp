/*
 * Tests the password store reached over the session bus. Available says whether a secret service
 * can be used, and why not. Store, Lookup and Clear keep one password for each account key, made
 * of a server URL and a user name, and Lookup answers kYes, kNo or kFailed. The last case starts a
 * keyring daemon on the fixture's bus and skips when that daemon is not installed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/secret/Keyring.h"
#include "support/KeyringTestService.h"
#include "support/NotifyTestServer.h"

namespace {

using plat::secret::AccountKey;
using plat::secret::Found;
using plat::secret::Keyring;

// The cases without a service run before the one that starts it.
class KeyringTest : public dmtest::PrivateBusTest {};

TEST_F(KeyringTest, WithoutASessionBusNothingIsKeptAndTheReasonSaysSo) {
  // The address is saved and restored so the later cases get the fixture's bus back; a socket path
  // that does not exist makes every call fail to connect.
  const std::string saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/daymire-test-bus", 1);
  std::string why, password;
  EXPECT_FALSE(Keyring::Available(why));
  EXPECT_NE(why.find("no session bus"), std::string::npos) << why;
  EXPECT_FALSE(Keyring::Store({"http://127.0.0.1:5232/anna/", "anna"}, "label", "pw", why));
  // An unreachable store gives kFailed rather than kNo, so a caller can tell it apart from a
  // missing password.
  EXPECT_EQ(Keyring::Lookup({"http://127.0.0.1:5232/anna/", "anna"}, password, why), Found::kFailed);
  EXPECT_TRUE(password.empty());
  setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
}

// Here the bus is reachable but no secret service answers on it, so the reason differs from the
// case above.
TEST_F(KeyringTest, ABusWithoutASecretServiceSaysSo) {
  std::string why, password;
  EXPECT_FALSE(Keyring::Available(why));
  EXPECT_NE(why.find("no secret service"), std::string::npos) << why;
  EXPECT_EQ(Keyring::Lookup({"http://127.0.0.1:5232/anna/", "anna"}, password, why), Found::kFailed);
}

TEST_F(KeyringTest, PasswordsAreKeptForEachAccountReplacedAndCleared) {
  if (!dmtest::KeyringTestService::Installed()) GTEST_SKIP() << "gnome-keyring-daemon is not installed";
  dmtest::KeyringTestService service;
  ASSERT_TRUE(service.ok()) << service.error();
  std::string why, password;
  ASSERT_TRUE(Keyring::Available(why)) << why;

  const AccountKey anna{"http://127.0.0.1:5232/anna/", "anna"};
  // Each of these keys differs from anna in one field only: the port in the URL, or the user name.
  const AccountKey annaElsewhere{"http://127.0.0.1:5233/anna/", "anna"};
  const AccountKey bert{"http://127.0.0.1:5232/anna/", "bert"};
  EXPECT_EQ(Keyring::Lookup(anna, password, why), Found::kNo) << why;

  // The password holds non-ASCII UTF-8 bytes and must come back byte for byte.
  ASSERT_TRUE(Keyring::Store(anna, "Daymire: anna", "first \xc3\xa9 secret", why)) << why;
  ASSERT_TRUE(Keyring::Store(bert, "Daymire: bert", "bert's", why)) << why;
  ASSERT_EQ(Keyring::Lookup(anna, password, why), Found::kYes) << why;
  EXPECT_EQ(password, "first \xc3\xa9 secret");
  EXPECT_EQ(Keyring::Lookup(annaElsewhere, password, why), Found::kNo) << "another server, another password";
  // On kNo the output is emptied, even though it still held anna's password from the lookup
  // before.
  EXPECT_TRUE(password.empty());

  ASSERT_TRUE(Keyring::Store(anna, "Daymire: anna", "second", why)) << why;
  ASSERT_EQ(Keyring::Lookup(anna, password, why), Found::kYes) << why;
  EXPECT_EQ(password, "second") << "a new password replaces the one kept";

  ASSERT_TRUE(Keyring::Clear(anna, why)) << why;
  EXPECT_EQ(Keyring::Lookup(anna, password, why), Found::kNo);
  ASSERT_EQ(Keyring::Lookup(bert, password, why), Found::kYes) << "only that account's password goes";
  EXPECT_EQ(password, "bert's");
  // Clearing a key a second time still returns true.
  EXPECT_TRUE(Keyring::Clear(anna, why)) << "clearing what is not kept is no error: " << why;
}

}  // namespace
