// Sync from the program's menu: the account asked in the program's dialog,
// the password kept in the secret service (a second Sync asks nothing), a
// refused password asked again, and without a secret service a password
// that serves one run only.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "../AppRunFixture.h"
#include "integration/sync/DavClient.h"
#include "pim/PimConnection.h"
#include "pim/PimItem.h"
#include "platform/controls/MessageBox.h"
#include "platform/secret/Keyring.h"
#include "platform/testkit/Driver.h"
#include "platform/text/Utf.h"
#include "support/KeyringTestService.h"
#include "support/NotifyTestServer.h"
#include "tools/support/RadicaleServer.h"
#include "views/View.h"

namespace ui = plat::ui;

namespace {

dmtest::PrivateSessionBus* g_bus = nullptr;
dmtools::RadicaleServer* g_server = nullptr;
std::string g_serverError;
int g_nextUser = 0;

class SyncFromMenuTest : public AppRunFixture {
 protected:
  static void SetUpTestSuite() {
    g_bus = new dmtest::PrivateSessionBus();
    if (!dmtools::RadicaleServer::Installed()) return;
    g_server = new dmtools::RadicaleServer;
    if (!g_server->Start(g_serverError)) {
      delete g_server;
      g_server = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete g_server;
    g_server = nullptr;
    delete g_bus;
    g_bus = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(g_bus->ok()) << g_bus->error();
    if (!dmtools::RadicaleServer::Installed()) GTEST_SKIP() << "radicale is not installed";
    ASSERT_NE(g_server, nullptr) << g_serverError;
    AppRunFixture::SetUp();
    user_ = "user" + std::to_string(++g_nextUser);
    SetAppTrace([this](const std::string& line) {
      std::lock_guard<std::mutex> hold(lock_);
      trace_.push_back(line);
      changed_.notify_all();
    });
  }
  void TearDown() override {
    SetAppTrace(nullptr);
    AppRunFixture::TearDown();
  }

  // Waits until `count` trace lines start with `prefix`.
  bool WaitTrace(const std::string& prefix, std::size_t count = 1) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, std::chrono::seconds(60), [&] { return Traced(prefix) >= count; });
  }
  std::size_t Traced(const std::string& prefix) const {
    std::size_t n = 0;
    for (const std::string& line : trace_) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
  std::size_t TracedNow(const std::string& prefix) {
    std::lock_guard<std::mutex> hold(lock_);
    return Traced(prefix);
  }

  static void ChooseSync(CApplication& app) { ui::Post(app.MainWindow(), ui::msg::Command, kCmdSync, 0); }
  // Types into the open dialog from its focused box on, Enter after each.
  void TypeFields(const std::vector<std::u16string>& texts) {
    driver_.WaitIdle();
    for (const std::u16string& t : texts) {
      driver_.Type(t);
      driver_.Key(ui::key::Return);
    }
  }
  // The report's message box, answered; its text. `status` is what the
  // status line under it shows.
  std::u16string TakeReport(std::string* status = nullptr) {
    EXPECT_TRUE(driver_.WaitForBox(60));
    if (status) {
      const std::string tree = plat::testkit::DumpWindowTree();
      const std::size_t at = tree.find("DM:SyncStatus \"");
      *status = at == std::string::npos ? "" : tree.substr(at + 15, tree.find('"', at + 15) - at - 15);
    }
    const std::u16string text = ui::MessageBoxLog().empty() ? u"" : ui::MessageBoxLog().back().text;
    ui::AnswerMessageBox(ui::answer::Ok);
    driver_.WaitIdle();
    return text;
  }
  static void AddAppointment() {
    CPimConnection c;
    ASSERT_TRUE(c.Logon(nullptr, false, nullptr, 0, nullptr));
    COutlookMobileAppointment a;
    a.SetSubject(u"Dentist");
    a.start = 46100.5;
    a.end = 46100.55;
    ASSERT_EQ(a.Save(&c, nullptr, false), PimSaveResult::kSaved);
  }
  std::string SyncState() const { return dir_.Read("Program Files/Daymire/sync.dat"); }

  std::string user_;
  plat::testkit::Driver driver_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> trace_;
};

TEST_F(SyncFromMenuTest, TheTypedPasswordIsKeptInTheSecretServiceAndAskedAgainOnlyWhenRefused) {
  if (!dmtest::KeyringTestService::Installed()) GTEST_SKIP() << "gnome-keyring-daemon is not installed";
  dmtest::KeyringTestService keyring;
  ASSERT_TRUE(keyring.ok()) << keyring.error();
  AddAppointment();
  const std::string url = g_server->Url();
  RunApp(u"goto agenda", [&](CApplication& app) {
    ASSERT_TRUE(WaitTrace("loaded 0x8003"));
    // No account yet: the dialog asks for it; a wrong password is refused and asked again.
    ChooseSync(app);
    ASSERT_TRUE(WaitTrace("sync: account asked"));
    TypeFields({plat::FromUtf8(url), plat::FromUtf8(user_), u"not-the-password"});
    ASSERT_TRUE(WaitTrace("sync: password asked: refused"));
    ASSERT_TRUE(WaitTrace("sync: account asked", 2));
    TypeFields({u"secret"});  // address and user are there; the password box has the focus
    ASSERT_TRUE(WaitTrace("sync: ended"));
    std::string status;
    const std::u16string report = TakeReport(&status);
    EXPECT_NE(report.find(u"1 sent"), std::u16string::npos) << plat::ToUtf8(report);
    EXPECT_EQ(status, "Sync: 0 received, 1 sent of 1") << "the last progress under the report";
    EXPECT_EQ(report.find(u"not kept"), std::u16string::npos) << plat::ToUtf8(report);
    EXPECT_GE(TracedNow("sync: progress 0 1 1"), 1u) << "the item sent shows in the progress";

    // The second Sync takes the kept password: nothing is asked.
    ChooseSync(app);
    ASSERT_TRUE(WaitTrace("sync: ended", 2));
    EXPECT_NE(TakeReport().find(u"0 sent"), std::u16string::npos);
    EXPECT_EQ(TracedNow("sync: account asked"), 2u);
  });
  std::string kept, why;
  ASSERT_EQ(plat::secret::Keyring::Lookup({AccountKey(url), user_}, kept, why), plat::secret::Found::kYes)
      << why;
  EXPECT_EQ(kept, "secret");
  const std::string state = SyncState();
  EXPECT_NE(state.find("user\t" + user_), std::string::npos) << state;
  EXPECT_EQ(state.find("secret"), std::string::npos) << "the password is never in the sync state";
}

TEST_F(SyncFromMenuTest, WithoutASecretServiceTheTypedPasswordServesOneRunAndTheUserIsTold) {
  std::string why;
  ASSERT_FALSE(plat::secret::Keyring::Available(why)) << "no secret service runs for this case";
  RunApp(u"goto agenda", [&](CApplication& app) {
    ASSERT_TRUE(WaitTrace("loaded 0x8003"));
    ChooseSync(app);
    ASSERT_TRUE(WaitTrace("sync: account asked"));
    TypeFields({plat::FromUtf8(g_server->Url()), plat::FromUtf8(user_), u"secret"});
    ASSERT_TRUE(WaitTrace("sync: ended"));
    EXPECT_NE(TakeReport().find(u"not kept"), std::u16string::npos);
    // Next time the password is asked again, with the account filled in; Esc gives up.
    ChooseSync(app);
    ASSERT_TRUE(WaitTrace("sync: password asked: none kept"));
    ASSERT_TRUE(WaitTrace("sync: account asked", 2));
    driver_.WaitIdle();
    driver_.Key(ui::key::Escape);
    ASSERT_TRUE(WaitTrace("sync: not started: the account was not given"));
  });
  EXPECT_EQ(SyncState().find("secret"), std::string::npos);
}

}  // namespace
