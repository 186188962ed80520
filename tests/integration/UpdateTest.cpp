/*
 * Tests the update path from the version text to the opened package. CVersionInfo parses key lines
 * into sections, and DecideUpdate picks a section by policy and compares its version with the
 * running one. PackageUrl resolves where the package lives. CheckForUpdates then asks, fetches and
 * offers against a loopback server, with message boxes answered by RecordBox. The download runs in
 * the background, and OfferUpdateInstall handles its end message before the package is handed off.
 * Failures, cancels, changed files and odd addresses must leave no package and open nothing.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/DataFolders.h"
#include "base/Language.h"
#include "base/Message.h"
#include "base/WindowMessages.h"
#include "integration/UpdateCheck.h"
#include "integration/UpdateDownload.h"
#include "integration/VersionInfo.h"
#include "platform/controls/MessageBoxStyle.h"
#include "platform/digest/Sha256.h"
#include "platform/fs/DeviceFs.h"
#include "platform/handoff/Handoff.h"
#include "platform/locale/Locale.h"
#include "platform/registry/Registry.h"
#include "platform/resources/StringTable.h"
#include "platform/text/Utf.h"
#include "platform/threads/Thread.h"
#include "platform/time/Clock.h"
#include "platform/window/Window.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

namespace ui = plat::ui;

namespace {

// ---- The version information on its own.

CVersionInfo Parsed(const std::string& text, double today = 46000) {
  // Derive must follow LoadFromText. It turns the raw text into versions and dates, and uses today
  // for a date given only as a year.
  CVersionInfo info;
  info.LoadFromText(text);
  info.Derive(today);
  return info;
}

// Digest of the seven bytes of "package", which matches the Rel.Size=7 that Release writes, so a
// Release section is sound unless extra lines spoil it.
const std::string kHash = plat::digest::Sha256Hex("package");

std::string Release(const std::string& ver, const std::string& extra = "") {
  // Extra lines come after the defaults and a later key wins. Rel.Ena=0 appended turns the section
  // off, and Rel.Size=-5 replaces the size.
  return "Rel.Ver=" + ver + "\nRel.Ena=1\nRel.File=/pkg\nRel.Size=7\nRel.Hash=" + kHash + "\n" + extra;
}

// Versions compare as major, then minor, then build, so 1.1.12 beats 1.0.3688 and 0.9.9999 does
// not. Only a higher major sets majorUpgrade.
TEST(VersionInfo, VersionsCompareAsMajorMinorBuild) {
  const ProgramVersion current{1, 0, 3688};
  const struct {
    std::string text;
    UpdateVerdict verdict;
    bool major;
  } cases[] = {
      {Release("1.0.3700"), UpdateVerdict::kOffer, false},
      {Release("1.0.3688"), UpdateVerdict::kUpToDate, false},
      {Release("1.1.12"), UpdateVerdict::kOffer, false},      // a higher minor with a lower build is newer
      {Release("2.0.3000"), UpdateVerdict::kOffer, true},     // a higher major asks its extra question
      {Release("0.9.9999"), UpdateVerdict::kUpToDate, false}, // a higher build of an older minor is not
      {Release("1.0.3700", "Rel.Ena=0\n"), UpdateVerdict::kNotEnabled, false},
      {"Rel.Ver=garbage\nRel.Ena=0\n", UpdateVerdict::kNotEnabled, false},
      // Only a development build is newer: never offered by itself.
      {Release("1.0.3688") + "Dev.Ver=1.0.3900\nDev.Ena=1\nDev.File=/d\nDev.Size=7\nDev.Hash=" + kHash,
       UpdateVerdict::kUpToDate, false},
  };
  for (const auto& c : cases) {
    const UpdateDecision d = DecideUpdate(Parsed(c.text), true, current);
    EXPECT_EQ(d.verdict, c.verdict) << c.text;
    EXPECT_EQ(d.majorUpgrade, c.major) << c.text;
  }
}

// Each line breaks one rule: a date that is not a real day, a version without exactly three
// non-negative parts or too large, a size that is negative, zero or too large, a hash that is no
// digest, or an enabled flag that is no number. Every one gives kInvalid.
TEST(VersionInfo, AbsurdValuesMakeTheSectionUnsound) {
  const std::string absurd[] = {
      Release("1.0.3700", "Rel.Date=13252007\n"),  // month 13
      Release("1.0.3700", "Rel.Date=12402007\n"),  // day 40
      Release("1.0.3700", "Rel.Date=02302026\n"),  // 30 February
      Release("1.0.3700", "Rel.Date=1225abcd\n"),
      Release("3700"),                             // no points
      Release("1.0.99999999999"),                  // beyond a 32-bit number
      Release("1.-1.3700"),
      Release("1.0.3700.5"),
      Release("1.0.3700", "Rel.Size=-5\n"),
      Release("1.0.3700", "Rel.Size=99999999999\n"),
      Release("1.0.3700", "Rel.Size=0\n"),
      Release("1.0.3700", "Rel.Hash=not-a-digest\n"),
      Release("1.0.3700", "Rel.Ena=many\n"),
  };
  for (const auto& text : absurd) {
    const CVersionInfo info = Parsed(text);
    EXPECT_FALSE(info.Rel().Sound()) << text;
    EXPECT_EQ(DecideUpdate(info, true, {1, 0, 3688}).verdict, UpdateVerdict::kInvalid) << text;
  }
}

TEST(VersionInfo, DatesNotesAndPackages) {
  // Dates read month, day, year, so 12252007 is 25 December 2007, and "||" in a note becomes a
  // line break.
  CVersionInfo info = Parsed(Release("1.0.3700", "Rel.Date=12252007\nRel.Note=First||Second\n"));
  plat::LocalTime t;
  ASSERT_TRUE(plat::FromOleDate(info.Rel().releaseDate, t));
  EXPECT_EQ(t.year, 2007);
  EXPECT_EQ(t.month, 12);
  EXPECT_EQ(t.day, 25);
  EXPECT_EQ(info.Rel().note, u"First\nSecond");
  // A short date stands for today.
  EXPECT_EQ(Parsed(Release("1.0.3700", "Rel.Date=2007\n"), 46123).Rel().releaseDate, 46123);

  // Without a hash (or a size) nothing is offered for installation.
  const std::string noHash = "Rel.Ver=1.0.3700\nRel.Ena=1\nRel.File=/pkg\nRel.Size=7\n";
  // A hash and a size are both required before anything is offered; without either the verdict is
  // kNoPackage.
  EXPECT_EQ(DecideUpdate(Parsed(noHash), true, {1, 0, 3688}).verdict, UpdateVerdict::kNoPackage);
  const std::string noSize = "Rel.Ver=1.0.3700\nRel.Ena=1\nRel.File=/pkg\nRel.Hash=" + kHash + "\n";
  EXPECT_EQ(DecideUpdate(Parsed(noSize), true, {1, 0, 3688}).verdict, UpdateVerdict::kNoPackage);
}

TEST(VersionInfo, TheTextIsReadWithItsMarkAndLineEnds) {
  CVersionInfo info;
  // The UTF-8 byte order mark and CR LF ends are dropped, keys match in any letter case, and
  // spaces around "=" are trimmed.
  EXPECT_TRUE(info.LoadFromText("\xEF\xBB\xBFRel.Ver=1.2.3\r\nrel.ena = 1\r\n"));
  info.Derive(0);
  EXPECT_EQ(info.Rel().version, (ProgramVersion{1, 2, 3}));
  EXPECT_EQ(info.Rel().enabled, 1);
  // An error page is no version information, "=" or not.
  CVersionInfo page;
  // An HTML error page is rejected even though it holds an "=".
  EXPECT_FALSE(page.LoadFromText("<html><meta charset=\"utf-8\"><body>Not here</body></html>"));
}

TEST(VersionInfo, ThePolicyChoosesTheSection) {
  const std::string text = Release("1.0.3688") + "Usn.Ver=1.0.3800\nUsn.Ena=1\nUsn.File=/u\nUsn.Size=7\nUsn.Hash=" + kHash;
  const CVersionInfo info = Parsed(text);
  // True chooses the Usn section, whose 1.0.3800 is newer. False chooses Rel, which equals the
  // running 1.0.3688.
  EXPECT_EQ(DecideUpdate(info, true, {1, 0, 3688}).section->prefix, u"Usn");
  EXPECT_EQ(DecideUpdate(info, true, {1, 0, 3688}).verdict, UpdateVerdict::kOffer);
  EXPECT_EQ(DecideUpdate(info, false, {1, 0, 3688}).section->prefix, u"Rel");
  EXPECT_EQ(DecideUpdate(info, false, {1, 0, 3688}).verdict, UpdateVerdict::kUpToDate);
}

TEST(UpdateAddresses, PackagesAreFoundRelativeToTheInformationOrOnTheirOwn) {
  const std::string info = "http://127.0.0.1:8080/daymire/version.txt?x=1";
  // A leading "/" resolves against the host of the information page.
  EXPECT_EQ(PackageUrl(u"/pkg/DaymireUpdate.cab", info), "http://127.0.0.1:8080/pkg/DaymireUpdate.cab");
  // "./" resolves against the page's folder, and the page's query is dropped.
  EXPECT_EQ(PackageUrl(u"./DaymireUpdate.cab", info), "http://127.0.0.1:8080/daymire/DaymireUpdate.cab");
  // A bare host is given https.
  EXPECT_EQ(PackageUrl(u"downloads.daymire.example/u.cab", info), "https://downloads.daymire.example/u.cab");
  EXPECT_EQ(PackageUrl(u"http://mirror.example/u.cab", info), "http://mirror.example/u.cab");
  // Any other scheme gives an empty address, as does an empty name.
  EXPECT_EQ(PackageUrl(u"ftp://mirror.example/u.cab", info), "");
  EXPECT_EQ(PackageUrl(u"", info), "");
}

// ---- The check against a loopback server.

struct Box {
  // Message text as shown to the user.
  std::u16string text;
  unsigned style = 0;
};
// Every box shown during a test, in order.
std::vector<Box> g_boxes;
std::vector<int> g_answers;  // answers for the boxes to come; then Yes or OK

// Plays the queued answers first. Once they run out, it answers Yes to a Yes/No box and OK to
// anything else, so a test without answers agrees to every question.
int RecordBox(MessageOwner, const std::u16string& text, const std::u16string&, unsigned style) {
  g_boxes.push_back({text, style});
  if (!g_answers.empty()) {
    const int a = g_answers.front();
    g_answers.erase(g_answers.begin());
    return a;
  }
  const unsigned buttons = style & ui::mbstyle::ButtonMask;
  return buttons == ui::mbstyle::YesNo ? ui::answer::Yes : ui::answer::Ok;
}

class UpdateCheckTest : public ::testing::Test {
 protected:
  // Writes and loads the shipped language modules so Text(id) gives the same strings the code
  // shows. It builds the data folders from the program path and points the update address at the
  // loopback server. Boxes, handoffs and trace lines are recorded. A plain window is made so the
  // download can post its end message to it.
  void SetUp() override {
    plat::fs::SetRoot(dir_.str());
    plat::locale::SetCurrentLocale("en-US");
    ASSERT_TRUE(plat::fs::CreateDirectories(u"\\Program Files\\Daymire"));
    for (const auto& module : plat::resources::ShippedLanguageModules())
      ASSERT_TRUE(
          plat::fs::WriteFileAtomic(u"\\Program Files\\Daymire\\" + plat::FromUtf8(module.name), module.bytes));
    ASSERT_TRUE(LoadLanguageModule(u"\\Program Files\\Daymire\\", 0x0409));
    DataFolders().BuildPaths(u"\\Program Files\\Daymire\\Daymire.exe");
    DataFolders().CreateFolders();
    setenv(kUpdateUrlVariable, server_.Url("/version.txt").c_str(), 1);
    g_boxes.clear();
    g_answers.clear();
    SetMessagePresenter(&RecordBox);
    plat::handoff::SetSink([this](const plat::handoff::Result& r) { handed_.push_back(r); });
    SetUpdateTrace([this](const std::string& line) { trace_.push_back(line); });

    ui::ResetForTests();
    ui::DefineClass(ui::WindowClass{u"updatetest", [](ui::WindowId w, std::uint32_t m, std::uintptr_t wp,
                                                      std::intptr_t lp) { return ui::DefaultProc(w, m, wp, lp); }});
    ui::WindowParams p;
    p.className = u"updatetest";
    window_ = ui::MakeWindow(p);
    ASSERT_TRUE(window_);
  }

  void TearDown() override {
    // Any download is cancelled and awaited before the window, sink and presenter it may use are
    // taken down.
    UpdateDownloads().Cancel();
    UpdateDownloads().Wait();
    ui::Destroy(window_);
    ui::ResetForTests();
    SetUpdateTrace(nullptr);
    plat::handoff::SetSink(nullptr);
    SetMessagePresenter(nullptr);
    unsetenv(kUpdateUrlVariable);
    FreeLanguageModule();
    plat::locale::SetCurrentLocale("");
  }

  // String resource from the loaded language module, for comparing box texts.
  std::u16string Text(std::uint32_t id) { return LoadText(id).c_str(); }
  std::vector<std::u16string> BoxTexts() {
    std::vector<std::u16string> out;
    for (const Box& b : g_boxes) out.push_back(b.text);
    return out;
  }

  // Waits for the download's end and hands its message to the offer.
  bool FinishDownload() {
    // Waits for the worker, then drains the queue until the end message. Boxes are cleared first
    // so only what the offer shows remains, and the result is OfferUpdateInstall's.
    EXPECT_TRUE(UpdateDownloads().Wait(60000));
    ui::Message m;
    while (ui::PeekNext(m, true)) {
      if (m.id == kMsgInstallUpdate) {
        g_boxes.clear();
        return OfferUpdateInstall(nullptr, m.wparam, m.lparam);
      }
    }
    ADD_FAILURE() << "no end message";
    return false;
  }

  std::vector<std::u16string> UpdatesFolder() { return plat::fs::ListFolder(DataFolders().FolderPath(CDataFolders::kUpdates).c_str()); }

  void ServePackage(const std::string& package, const std::string& hash, const std::string& extra = "") {
    // The size comes from the package, but the hash is passed in separately so a case can announce
    // a digest that does not match. The date 12252026 shows as 12/25/26 in en-US.
    server_.Serve("/version.txt", "Rel.Ver=1.0.3700\nRel.Ena=1\nRel.Date=12252026\nRel.Note=Faster||Smaller\n"
                                  "Rel.File=/files/DaymireUpdate.cab\nRel.Size=" +
                                      std::to_string(package.size()) + "\nRel.Hash=" + hash + "\n" + extra);
  }

  dmtest::TempDir dir_;
  dmtest::LoopbackServer server_;
  ui::WindowId window_;
  std::vector<plat::handoff::Result> handed_;
  std::vector<std::string> trace_;
};

TEST_F(UpdateCheckTest, UpToDateSaysSoAndFetchesNothingElse) {
  server_.Serve("/version.txt", Release("1.0.3688"));
  EXPECT_EQ(CheckForUpdates(nullptr, window_), UpdateCheckEnd::kUpToDate);
  // The first box is the question, the second the up-to-date message, and only the information
  // page is requested.
  EXPECT_EQ(BoxTexts(), (std::vector<std::u16string>{u"Check for a newer version of Daymire now?", Text(19008)}));
  EXPECT_EQ(server_.RequestCount(), 1u);
  EXPECT_TRUE(UpdatesFolder().empty());
}

TEST_F(UpdateCheckTest, ANoAtTheFirstQuestionFetchesNothing) {
  g_answers = {ui::answer::No};
  EXPECT_EQ(CheckForUpdates(nullptr, window_), UpdateCheckEnd::kDeclined);
  // No request at all: the question comes before any network access.
  EXPECT_EQ(server_.RequestCount(), 0u);
}

TEST_F(UpdateCheckTest, ANewerReleaseIsDownloadedVerifiedAndOffered) {
  const std::string package(200000, 'P');
  ServePackage(package, plat::digest::Sha256Hex(package));
  server_.Serve("/files/DaymireUpdate.cab", package);
  EXPECT_EQ(CheckForUpdates(nullptr, window_), UpdateCheckEnd::kDownloadStarted);
  // The question, the offer and the last confirmation.
  ASSERT_EQ(g_boxes.size(), 3u);
  // Boxes are the question, the offer with versions, date and note, and the final confirmation.
  const std::u16string offer = g_boxes[1].text;
  EXPECT_NE(offer.find(u"Installed version: 1.0.3688"), std::u16string::npos);
  EXPECT_NE(offer.find(u"Available version: 1.0.3700 (12/25/26)"), std::u16string::npos) << plat::ToUtf8(offer);
  EXPECT_NE(offer.find(u"Faster\nSmaller"), std::u16string::npos);
  EXPECT_EQ(g_boxes[2].text, Text(19007));

  EXPECT_TRUE(FinishDownload());
  // After a verified download only the install prompt shows. The package is handed off as a file
  // by its Linux path and is the only file in the updates folder.
  EXPECT_EQ(BoxTexts(), std::vector<std::u16string>{Text(19012)});
  ASSERT_EQ(handed_.size(), 1u);
  EXPECT_EQ(handed_[0].kind, plat::handoff::Kind::File);
  EXPECT_EQ(handed_[0].uri, plat::fs::ToLinuxPath(DataFolders().UpdatePackagePath().c_str()));
  EXPECT_EQ(UpdatesFolder(), std::vector<std::u16string>{u"DaymireUpdate.cab"});
  EXPECT_EQ(plat::fs::ReadFile(DataFolders().UpdatePackagePath().c_str()), package);
  EXPECT_EQ(UpdateDownloads().State().bytesWritten, package.size());
}

TEST_F(UpdateCheckTest, AMajorUpgradeAsksFirstAndCanBeStopped) {
  server_.Serve("/version.txt", Release("2.0.100"));
  // Yes to the first question, Cancel to the major-upgrade question, so no package is requested.
  g_answers = {ui::answer::Yes, ui::answer::Cancel};
  EXPECT_EQ(CheckForUpdates(nullptr, window_), UpdateCheckEnd::kStopped);
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[1].text, Text(19006));
  EXPECT_FALSE(UpdateDownloads().IsRunning());
  EXPECT_EQ(server_.RequestCount(), 1u);
}

TEST_F(UpdateCheckTest, AMissingInformationPageIsReported) {
  // No page is served for the address, so the check ends with kNoInformation. Port 1 on the
  // loopback address has no server either.
  EXPECT_EQ(CheckForUpdates(nullptr, window_), UpdateCheckEnd::kNoInformation);
  EXPECT_EQ(BoxTexts().back(), Text(19009));
  // So is a server that is not there.
  setenv(kUpdateUrlVariable, "http://127.0.0.1:1/version.txt", 1);
  EXPECT_EQ(CheckForUpdates(nullptr, window_), UpdateCheckEnd::kNoInformation);
}

TEST_F(UpdateCheckTest, AbsurdValuesOfferNothing) {
  // Month 13 makes the section unsound, so no package is fetched.
  server_.Serve("/version.txt", Release("1.0.3700", "Rel.Date=13402026\n"));
  EXPECT_EQ(CheckForUpdates(nullptr, window_), UpdateCheckEnd::kInvalid);
  EXPECT_EQ(BoxTexts().back(), Text(19015));
  EXPECT_EQ(server_.RequestCount(), 1u);
  EXPECT_TRUE(UpdatesFolder().empty());
}

TEST_F(UpdateCheckTest, AVersionTextWithoutHashOffersNothingToInstall) {
  // With no hash nothing can be verified, so nothing is downloaded.
  server_.Serve("/version.txt", "Rel.Ver=1.0.3700\nRel.Ena=1\nRel.File=/files/x.cab\nRel.Size=7\n");
  EXPECT_EQ(CheckForUpdates(nullptr, window_), UpdateCheckEnd::kNoPackage);
  EXPECT_EQ(BoxTexts().back(), Text(19016));
  EXPECT_EQ(server_.RequestCount(), 1u);
}

TEST_F(UpdateCheckTest, ALongVersionTextSentInSmallPiecesIsReadWhole) {
  // The hash comes last, after a long note, in pieces of 100 bytes.
  const std::string package = "package";
  // The hash sits behind 20000 note bytes and arrives last in 100-byte pieces, so reading only the
  // first pieces would miss it and offer nothing.
  const std::string text = "Rel.Ver=1.0.3700\nRel.Ena=1\nRel.Note=" + std::string(20000, 'n') +
                           "\nRel.File=/files/DaymireUpdate.cab\nRel.Size=7\nRel.Hash=" + kHash + "\n";
  server_.Serve("/version.txt", dmtest::CannedReply::Body(text).InPieces(100, 0));
  server_.Serve("/files/DaymireUpdate.cab", package);
  EXPECT_EQ(CheckForUpdates(nullptr, window_), UpdateCheckEnd::kDownloadStarted);
  EXPECT_TRUE(FinishDownload());
}

TEST_F(UpdateCheckTest, ARedirectedInformationPageFindsItsPackageBesideIt) {
  server_.Redirect("/version.txt", "/moved/version.txt");
  // The package name "./" resolves against the address after the redirect, so it is fetched from
  // /moved/.
  server_.Serve("/moved/version.txt", "Rel.Ver=1.0.3700\nRel.Ena=1\nRel.File=./DaymireUpdate.cab\nRel.Size=7\nRel.Hash=" +
                                          kHash + "\n");
  server_.Serve("/moved/DaymireUpdate.cab", "package");
  EXPECT_EQ(CheckForUpdates(nullptr, window_), UpdateCheckEnd::kDownloadStarted);
  EXPECT_TRUE(FinishDownload());
  EXPECT_EQ(UpdatesFolder(), std::vector<std::u16string>{u"DaymireUpdate.cab"});
}

TEST_F(UpdateCheckTest, FailedDownloadsLeaveNothingAndOfferNothing) {
  const std::string package(5000, 'P');
  // The bad replies are an error status, 3000 of an announced 5000 bytes, a digest of other bytes,
  // 4000 bytes, 5004 bytes, and a stream with no length far past 5000 bytes.
  const struct {
    const char* name;
    dmtest::CannedReply reply;
    std::string hash;
  } cases[] = {
      {"a 404 page", dmtest::CannedReply::Body("gone").Status(404, "Not Found"), plat::digest::Sha256Hex(package)},
      {"a body cut short", dmtest::CannedReply::Body(package.substr(0, 3000)).Announce(5000),
       plat::digest::Sha256Hex(package)},
      {"a wrong hash", dmtest::CannedReply::Body(package), plat::digest::Sha256Hex("another package")},
      {"a shorter package", dmtest::CannedReply::Body(package.substr(0, 4000)), plat::digest::Sha256Hex(package)},
      {"a longer package", dmtest::CannedReply::Body(package + "tail"), plat::digest::Sha256Hex(package)},
      // Without a length the transfer ends as soon as it passes the announced size.
      {"an endless package", dmtest::CannedReply::Body(package + std::string(1 << 20, 'x')).InPieces(4096, 0),
       plat::digest::Sha256Hex(package)},
  };
  // An earlier, verified package does not survive a failed download either.
  ASSERT_TRUE(plat::fs::WriteFileAtomic(DataFolders().UpdatePackagePath().c_str(), "old"));
  // Each case must end with the failure box, no handoff, an empty updates folder and no complete
  // state. The old package written before the loop is gone too.
  for (const auto& c : cases) {
    ServePackage(package, c.hash);
    server_.Serve("/files/DaymireUpdate.cab", c.reply);
    handed_.clear();
    EXPECT_EQ(CheckForUpdates(nullptr, window_), UpdateCheckEnd::kDownloadStarted) << c.name;
    EXPECT_FALSE(FinishDownload()) << c.name;
    EXPECT_EQ(BoxTexts(), std::vector<std::u16string>{Text(19013)}) << c.name;
    EXPECT_TRUE(handed_.empty()) << c.name;
    EXPECT_TRUE(UpdatesFolder().empty()) << c.name;
    EXPECT_FALSE(UpdateDownloads().State().complete) << c.name;
  }
}

TEST_F(UpdateCheckTest, ASlowDownloadCanBeCancelledAndASecondStartIsRefused) {
  const std::string package(100000, 'S');
  ServePackage(package, plat::digest::Sha256Hex(package));
  // 1000-byte pieces keep the transfer running long enough to start again and cancel.
  server_.Serve("/files/DaymireUpdate.cab", dmtest::CannedReply::Body(package).InPieces(1000, 100));
  EXPECT_EQ(CheckForUpdates(nullptr, window_), UpdateCheckEnd::kDownloadStarted);
  EXPECT_TRUE(UpdateDownloads().IsRunning());

  // A second check while it runs starts nothing.
  EXPECT_EQ(CheckForUpdates(nullptr, window_), UpdateCheckEnd::kBusy);
  // Nor does a direct second start.
  UpdateDownloadRequest again;
  again.url = server_.Url("/files/DaymireUpdate.cab");
  again.folder = DataFolders().FolderPath(CDataFolders::kUpdates).c_str();
  again.fileName = u"other.cab";
  again.notifyWindow = window_;
  again.notifyMessage = kMsgInstallUpdate;
  again.expectedSize = package.size();
  again.expectedSha256 = plat::digest::Sha256Hex(package);
  EXPECT_EQ(UpdateDownloads().Start(again), DownloadStart::kBusy);

  // Waits for the first bytes so the cancel lands in the middle of the transfer.
  while (UpdateDownloads().BytesReceived() == 0 && UpdateDownloads().IsRunning())
    plat::Thread::SleepReal(10);
  UpdateDownloads().Cancel();
  EXPECT_FALSE(FinishDownload());
  // A cancel shows no box and leaves no file.
  EXPECT_TRUE(g_boxes.empty());  // a cancel is no failure to report
  EXPECT_TRUE(handed_.empty());
  EXPECT_TRUE(UpdatesFolder().empty());
  EXPECT_TRUE(UpdateDownloads().State().cancelRequested);
  std::size_t packageRequests = 0;
  // The package was requested once, so neither refused start reached the server.
  for (const auto& r : server_.Requests()) packageRequests += r.target.find(".cab") != std::string::npos;
  EXPECT_EQ(packageRequests, 1u);
}

TEST_F(UpdateCheckTest, APackageChangedAfterItsDownloadIsNotOpened) {
  const std::string package(3000, 'P');
  ServePackage(package, plat::digest::Sha256Hex(package));
  server_.Serve("/files/DaymireUpdate.cab", package);
  ASSERT_EQ(CheckForUpdates(nullptr, window_), UpdateCheckEnd::kDownloadStarted);
  ASSERT_TRUE(UpdateDownloads().Wait(60000));
  // The file is replaced after the download ended but before its end message is handled.
  ASSERT_TRUE(plat::fs::WriteFileAtomic(DataFolders().UpdatePackagePath().c_str(), "tampered"));
  ui::Message m;
  bool offered = true;
  while (ui::PeekNext(m, true)) {
    // The offer checks the file again, refuses the changed one and removes it.
    if (m.id == kMsgInstallUpdate) offered = OfferUpdateInstall(nullptr, m.wparam, m.lparam);
  }
  EXPECT_FALSE(offered);
  EXPECT_TRUE(handed_.empty());
  EXPECT_TRUE(UpdatesFolder().empty());
}

TEST_F(UpdateCheckTest, TheAddressComesFromTheEnvironmentTheRegistryOrTheDefault) {
  // With the variable set, its value is the address.
  EXPECT_EQ(UpdateInformationUrl(), server_.Url("/version.txt"));
  unsetenv(kUpdateUrlVariable);
  EXPECT_EQ(UpdateInformationUrl(), kDefaultUpdateUrl);
  ASSERT_TRUE(plat::registry::CreateKey(plat::registry::Hive::CurrentUser, kUpdateUrlKey));
  ASSERT_TRUE(plat::registry::SetText(plat::registry::Hive::CurrentUser, kUpdateUrlKey, kUpdateUrlValue,
                                      u"updates.example.org/v.txt"));
  // With the variable unset, a registry value wins over the default, and a bare host is given
  // https.
  EXPECT_EQ(UpdateInformationUrl(), "https://updates.example.org/v.txt");
  plat::registry::DeleteKey(plat::registry::Hive::CurrentUser, kUpdateUrlKey);
}

TEST_F(UpdateCheckTest, WebPagesOpenOnlyWithAWebScheme) {
  // A bare host is opened as http, unlike package addresses, which get https.
  EXPECT_TRUE(OpenWebPage(u"www.daymire.example"));
  // javascript, unknown and file schemes are refused and hand nothing off, so only two handoffs
  // are recorded.
  EXPECT_FALSE(OpenWebPage(u"javascript:alert(1)"));
  EXPECT_FALSE(OpenWebPage(u"htxyz:whatever"));
  EXPECT_FALSE(OpenWebPage(u"file:///etc/passwd"));
  EXPECT_TRUE(OpenWebPage(u"https://www.daymire.example/a b"));
  ASSERT_EQ(handed_.size(), 2u);
  EXPECT_EQ(handed_[0].uri, "http://www.daymire.example");
  // The space is sent percent-encoded.
  EXPECT_EQ(handed_[1].uri, "https://www.daymire.example/a%20b");
}

}  // namespace
