/*
 * Drives the About page of a device edition through its soft-key menu, once for each device
 * profile given as the test parameter. SetUp selects the profile, roots the device file system in
 * a temporary folder, installs the shipped language modules, builds the data folders and creates
 * an owner window on a UI thread, sized to the screen minus the soft-key bar. Open shows the page
 * asynchronously on that thread, so the test thread can send keys through the driver and read the
 * page's state back. TearDown stops any download before destroying the window, then restores the
 * global device, locale, DPI and handoff settings.
 */
#include "integration/dialogs/AboutDialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "base/DataFolders.h"
#include "base/Language.h"
#include "base/WindowMessages.h"
#include "integration/UpdateDownload.h"
#include "platform/controls/Controls.h"
#include "platform/controls/SoftKeyBar.h"
#include "platform/device/Device.h"
#include "platform/digest/Sha256.h"
#include "platform/fs/DeviceFs.h"
#include "platform/handoff/Handoff.h"
#include "platform/locale/Locale.h"
#include "platform/resources/StringTable.h"
#include "platform/testkit/Driver.h"
#include "platform/threads/Thread.h"
#include "platform/text/Utf.h"
#include "platform/window/Window.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

namespace ui = plat::ui;
namespace tk = plat::testkit;

namespace {

// The About page on a device edition: a device root with the shipped texts,
// a UI thread with the device's screen and an owner window.
class AboutDialogTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // Select fails for a profile name it does not know; a fatal assertion in SetUp makes gtest
    // skip the test body.
    ASSERT_TRUE(plat::device::Select(GetParam()));
    plat::fs::SetRoot(dir_.str());
    plat::locale::SetCurrentLocale("en-US");
    ASSERT_TRUE(plat::fs::CreateDirectories(u"\\Program Files\\Daymire"));
    // Each shipped module is written into the program folder so that LoadLanguageModule below
    // finds it there; the folder has to exist first, hence CreateDirectories before the loop.
    for (const auto& module : plat::resources::ShippedLanguageModules())
      ASSERT_TRUE(
          plat::fs::WriteFileAtomic(u"\\Program Files\\Daymire\\" + plat::FromUtf8(module.name), module.bytes));
    ASSERT_TRUE(LoadLanguageModule(u"\\Program Files\\Daymire\\", 0x0409));
    DataFolders().BuildPaths(u"\\Program Files\\Daymire\\Daymire.exe");
    DataFolders().CreateFolders();
    plat::handoff::SetHeadless(true);
    const plat::device::Profile& profile = plat::device::Current();
    // The controls' DPI is taken from the profile before any window exists; TearDown sets it back
    // to 96.
    ui::SetControlsDpi(profile.dpiX);
    ui::ResetForTests();
    thread_ = std::make_unique<tk::UiThread>();
    // The window is made on the UI thread; capturing profile by reference relies on Call returning
    // only after the lambda has run, which TimerRunning also relies on.
    thread_->Call([&] {
      ui::MakeScreen(profile.screenWidth, profile.screenHeight);
      ui::DefineClass(ui::WindowClass{u"aboutowner",
                                      [](ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
                                        return ui::DefaultProc(w, m, wp, lp);
                                      },
                                      0xFFFFFF});
      ui::WindowParams p;
      p.className = u"aboutowner";
      p.style = ui::style::Visible;
      // The owner leaves the soft-key bar's height free at the bottom of the screen.
      p.rect = ui::Rect{0, 0, profile.screenWidth, profile.screenHeight - ui::SoftKeyBarHeight()};
      owner_ = ui::MakeWindow(p);
    });
  }

  void TearDown() override {
    // A download a test started is cancelled and awaited before its notify window, owner_, is
    // destroyed.
    UpdateDownloads().Cancel();
    UpdateDownloads().Wait();
    // thread_ is null when SetUp failed before creating it.
    if (thread_) thread_->Call([&] {
      if (ui::Exists(owner_)) ui::Destroy(owner_);
    });
    thread_.reset();
    ui::ResetForTests();
    plat::handoff::SetHeadless(false);
    plat::handoff::SetOutbox("");
    FreeLanguageModule();
    plat::locale::SetCurrentLocale("");
    ui::SetControlsDpi(96);
    // The device goes back to the first profile in the parameter list, whichever one the test
    // used.
    plat::device::Select("ppc-480x640");
  }

  void Open() {
    AboutServices services;
    services.notifyWindow = owner_;
    // Fixed counts that the support report has to list as 12 appointments, 3 tasks and 7 contacts.
    services.itemCounts = [](int& a, int& t, int& c) {
      a = 12;
      t = 3;
      c = 7;
    };
    // Counts each save and writes a minimal settings file, which is the data file the support mail
    // attaches.
    services.saveSettings = [this] {
      ++saved_;
      plat::fs::WriteFileAtomic(DataFolders().DataFile(CDataFolders::kSettingsFile).c_str(), "[Settings]\r\n");
    };
    page_ = std::make_unique<CAboutDialog>(services);
    // Show runs on the UI thread and stores its return in result_, which stays -100 until the page
    // closes; WaitIdle lets the page settle before the first key.
    thread_->Async([this] { result_ = page_->Show(owner_); });
    driver_.WaitIdle();
  }

  void Key(const char* name) { ASSERT_TRUE(driver_.Key(tk::KeyByName(name))); }

  // The text of the open menu ("item|item|..."), empty when none is open.
  std::string OpenMenu() {
    const std::string tree = tk::DumpWindowTree();
    const std::size_t at = tree.find("plat.Menu \"");
    if (at == std::string::npos) return {};
    // 11 is the length of the prefix: "plat.Menu" is 9 characters, plus a blank and a quote. So
    // start is the first character of the menu text, and the text ends at the next quote.
    const std::size_t start = at + 11;
    return tree.substr(start, tree.find('"', start) - start);
  }

  bool TimerRunning() {
    bool running = false;
    // The flag is read on the UI thread, where the page lives.
    thread_->Call([&] { running = page_->TimerRunning(); });
    return running;
  }

  dmtest::TempDir dir_;
  std::unique_ptr<tk::UiThread> thread_;
  tk::Driver driver_;
  ui::WindowId owner_;
  std::unique_ptr<CAboutDialog> page_;
  std::atomic<int> result_{-100};
  std::atomic<int> saved_{0};
};

TEST_P(AboutDialogTest, TheMenuChecksForUpdatesAndTheSupportMailLandsInTheOutbox) {
  Open();
  EXPECT_TRUE(TimerRunning());
  // softright opens the menu and stops the page's timer; back closes the menu and starts the timer
  // again.
  Key("softright");
  EXPECT_EQ(OpenMenu(), "Web Page|Support E-mail|Tell a Friend|Check for Updates");
  EXPECT_FALSE(TimerRunning());  // no ticks while a menu is open
  Key("back");
  EXPECT_EQ(OpenMenu(), "");
  EXPECT_TRUE(TimerRunning());

  // Support E-mail: the settings are written first and both files go along.
  Key("softright");
  // Down from the first item selects Support E-mail.
  Key("down");
  Key("enter");
  // The settings are saved exactly once by the time the mail exists, so the attached data file is
  // current.
  EXPECT_EQ(saved_.load(), 1);
  const auto mails = plat::fs::ListFiles(u"\\Outbox", u"*.eml");
  ASSERT_EQ(mails.size(), 1u);
  const std::string mail = plat::fs::ReadFile(u"\\Outbox\\" + mails[0]).value_or("");
  EXPECT_NE(mail.find("To: support@daymire.example\r\n"), std::string::npos);
  EXPECT_NE(mail.find("Subject: Daymire Support Request\r\n"), std::string::npos);
  EXPECT_NE(mail.find("filename=\"supportreport.txt\""), std::string::npos);
  EXPECT_NE(mail.find("filename=\"daymire.dat\""), std::string::npos);
  const std::string report = plat::fs::ReadFile(u"\\Program Files\\Daymire\\supportreport.txt").value_or("");
  // The counts come from the itemCounts callback set in Open.
  EXPECT_NE(report.find("Appointments: 12\r\nTasks: 3\r\nContacts: 7\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Version: 1.00.3688 (QV)"), std::string::npos) << report;
  EXPECT_NE(report.find("Package Policy: 1"), std::string::npos) << report;

  // Tell a Friend: a second mail, without a recipient.
  Key("softright");
  Key("down");
  Key("down");
  Key("enter");
  EXPECT_EQ(plat::fs::ListFiles(u"\\Outbox", u"*.eml").size(), 2u);

  // softleft closes the page, and Show returns 1.
  Key("softleft");
  driver_.WaitIdle();
  EXPECT_EQ(result_.load(), 1);
}

TEST_P(AboutDialogTest, WhileADownloadRunsThePageShowsItAndItsMenuCancelsIt) {
  dmtest::LoopbackServer server;
  const std::string package(50000, 'p');
  // The 50000-byte body is served in pieces, so the download is still running when the page opens.
  server.Serve("/pkg", dmtest::CannedReply::Body(package).InPieces(500, 100));
  UpdateDownloadRequest request;
  request.url = server.Url("/pkg");
  request.folder = DataFolders().FolderPath(CDataFolders::kUpdates).c_str();
  request.fileName = CDataFolders::UpdatePackageName();
  request.notifyWindow = owner_;
  request.notifyMessage = kMsgInstallUpdate;
  request.expectedSize = package.size();
  request.expectedSha256 = plat::digest::Sha256Hex(package);
  ASSERT_EQ(UpdateDownloads().Start(request), DownloadStart::kStarted);
  while (UpdateDownloads().BytesReceived() == 0 && UpdateDownloads().IsRunning()) plat::Thread::SleepReal(10);
  // The loop above ends at the first received byte or when the download stops; the download has to
  // be running still for the page to show it.
  ASSERT_TRUE(UpdateDownloads().IsRunning());

  Open();
  std::u16string status;
  thread_->Call([&] { status = page_->StatusText(); });
  EXPECT_NE(status.find(u"Downloading... "), std::u16string::npos) << plat::ToUtf8(status);
  Key("softright");
  EXPECT_EQ(OpenMenu(), "Web Page|Support E-mail|Tell a Friend|Cancel Download");
  // Up from the first item reaches the last one, Cancel Download.
  Key("up");
  Key("enter");
  // Wait gives up after 60000 ms. A cancelled download leaves no file in the updates folder.
  ASSERT_TRUE(UpdateDownloads().Wait(60000));
  EXPECT_TRUE(UpdateDownloads().State().cancelRequested);
  EXPECT_FALSE(UpdateDownloads().State().complete);
  EXPECT_TRUE(plat::fs::ListFiles(DataFolders().FolderPath(CDataFolders::kUpdates).c_str()).empty());
  // With the download over, the last item checks again.
  Key("softright");
  EXPECT_EQ(OpenMenu(), "Web Page|Support E-mail|Tell a Friend|Check for Updates");
  Key("back");
  Key("softleft");
  driver_.WaitIdle();
  EXPECT_EQ(result_.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(Editions, AboutDialogTest, ::testing::Values("ppc-480x640", "sp-240x320"));

}  // namespace
