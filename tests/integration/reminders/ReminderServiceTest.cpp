// The reminder service against a notification service on a private session
// bus, on the test clock.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>

#include "base/Language.h"
#include "base/Log.h"
#include "integration/reminders/ReminderService.h"
#include "integration/reminders/StoreItems.h"
#include "platform/fs/DeviceFs.h"
#include "platform/resources/StringTable.h"
#include "platform/threads/Thread.h"
#include "platform/time/Clock.h"
#include "settings/SettingsStore.h"
#include "support/NotifyTestServer.h"
#include "support/TempDir.h"

namespace {

using namespace reminders_test;
namespace store = plat::store;
using Received = dmtest::NotifyTestServer::Received;

// One private session bus serves the whole suite; it is created in SetUpTestSuite and deleted in
// TearDownTestSuite, and each test asserts that it came up.
dmtest::PrivateSessionBus* g_bus = nullptr;

// Real time a test waits at most for something that should happen at once.
constexpr int kPatienceMs = 20000;

// Converts an OLE date to local time for Clock::Fix; a failed conversion is a non-fatal failure
// and returns t as default-built.
plat::LocalTime Local(plat::OleDate date) {
  plat::LocalTime t;
  EXPECT_TRUE(plat::FromOleDate(date, t));
  return t;
}

class ReminderServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { g_bus = new dmtest::PrivateSessionBus(); }
  static void TearDownTestSuite() {
    delete g_bus;
    g_bus = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(g_bus->ok()) << g_bus->error();
    plat::fs::SetRoot(dir_.str());
    // The test clock is fixed at 09:00 before the store and the service exist, so every time the
    // service reads comes from it.
    ASSERT_TRUE(plat::Clock::Fix(Local(At(2026, 12, 13, 9, 0))));
    store::Status st;
    store_ = store::Store::Open(dir_.str() + "/pim.vol", &st, {.startWatcher = false});
    ASSERT_TRUE(store_) << st.message;
    server_ = std::make_unique<dmtest::NotifyTestServer>();
    ASSERT_TRUE(server_->ok()) << server_->error();
  }

  void TearDown() override {
    // The service goes first because it uses both the notification server and the store; the real
    // clock is restored last.
    service_.reset();
    server_.reset();
    store_.reset();
    plat::Clock::UseRealTime();
  }

  void StartService(bool desktop = true, std::vector<std::string> openCommand = {},
                    std::u16string settingsPath = u"") {
    CReminderService::Config config;
    config.root = dir_.str();
    config.settingsPath = settingsPath;
    config.useDesktop = desktop;
    config.openCommand = std::move(openCommand);
    // The trace callback can run on a thread other than the test's, so lines are appended under
    // traceLock_, and Trace returns a copy.
    config.trace = [this](const std::string& line) {
      std::lock_guard g(traceLock_);
      trace_.push_back(line);
    };
    service_ = std::make_unique<CReminderService>(config);
    ASSERT_TRUE(service_->Start()) << service_->error();
    ASSERT_EQ(service_->OnDesktop(), desktop);
    // Waits for the service's first pass, so each test starts once the start time has been
    // handled.
    Settle();
  }

  // Waits until the service has looked at the clock as it stands now.
  void Settle() {
    const double now = plat::Clock::NowOle();
    // handled is compared with the clock read before the wait. The slack of 1e-9 of a day, under a
    // tenth of a millisecond, absorbs rounding in the date value.
    ASSERT_TRUE(WaitUntil([&] { return service_->GetStats().handled >= now - 1e-9; }))
        << "the service did not wake";
  }

  // Moves the test clock and waits until the service has followed.
  void Advance(int minutes) {
    // Minutes are turned into milliseconds; for example, 44 becomes 2,640,000.
    plat::Clock::Advance(static_cast<std::uint32_t>(minutes) * 60000u);
    Settle();
  }

  template <typename Condition>
  static bool WaitUntil(Condition condition) {
    // Polls every 5 ms of real time for up to kPatienceMs, then checks once more, so a condition
    // met at the last moment still counts.
    for (int waited = 0; waited < kPatienceMs; waited += 5) {
      if (condition()) return true;
      plat::Thread::SleepReal(5);
    }
    return condition();
  }

  // Waits until the service has built its schedule again after a store change.
  void WaitForRebuild(std::uint64_t buildsBefore) {
    // builds rises each time the service rebuilds its schedule, so a count above the earlier value
    // means the change was seen.
    ASSERT_TRUE(WaitUntil([&] { return service_->GetStats().builds > buildsBefore; })) << "no rebuild";
  }

  std::vector<std::string> Trace() {
    std::lock_guard g(traceLock_);
    return trace_;
  }

  std::vector<std::string> Summaries() {
    std::vector<std::string> out;
    for (const Received& r : server_->Notices()) out.push_back(r.summary);
    return out;
  }

  dmtest::TempDir dir_;
  std::shared_ptr<store::Store> store_;
  std::unique_ptr<dmtest::NotifyTestServer> server_;
  std::unique_ptr<CReminderService> service_;
  std::mutex traceLock_;
  std::vector<std::string> trace_;
};

TEST_F(ReminderServiceTest, AReminderIsShownAtItsMomentWithTimePlaceAndActions) {
  AddAppointment(*store_, u"Design review", At(2026, 12, 13, 10, 0), 15, 0, false, u"Room <4>");
  StartService(true, {"/bin/true"});
  EXPECT_TRUE(server_->Notices().empty());

  // The reminder is due at 09:45 (10:00 less 15), so nothing is shown at 09:44.
  Advance(44);  // 09:44
  EXPECT_TRUE(server_->Notices().empty());
  Advance(1);  // 09:45
  ASSERT_TRUE(server_->WaitForCount(1, kPatienceMs));
  const Received notice = server_->Notices()[0];
  EXPECT_EQ(notice.summary, "Design review");
  EXPECT_NE(notice.body.find("2026-12-13 10:00"), std::string::npos) << notice.body;
  // The place is escaped for markup: the angle brackets become entities.
  EXPECT_NE(notice.body.find("Room &lt;4&gt;"), std::string::npos) << notice.body;
  EXPECT_EQ(notice.appName, "Daymire");
  // A timeout of 0 asks the notification server not to expire the notice.
  EXPECT_EQ(notice.timeoutMs, 0);
  for (const char* key : {"default", "open", "snooze-5", "snooze-10", "snooze-15"})
    EXPECT_TRUE(notice.HasAction(key)) << key;

  // Thirty more minutes bring no second notice for the same reminder.
  Advance(30);
  EXPECT_EQ(server_->Notices().size(), 1u);  // once
}

TEST_F(ReminderServiceTest, EachOccurrenceOfASeriesRemindsOnItsDay) {
  AddAppointment(*store_, u"Stand-up", At(2026, 12, 13, 9, 30), 10, 3);
  StartService();
  for (int day = 0; day < 3; ++day) {
    // On each day the reminder falls due at 09:20 (09:30 less 10) and the count rises by one;
    // advancing the rest of the day lands on the next day's 09:00.
    Advance(20);  // 09:20 of the day
    ASSERT_TRUE(server_->WaitForCount(day + 1u, kPatienceMs)) << "day " << day;
    Advance(24 * 60 - 20);
  }
  // A fourth day adds nothing, because the series has only three occurrences.
  Advance(24 * 60);
  EXPECT_EQ(Summaries(), (std::vector<std::string>{"Stand-up", "Stand-up", "Stand-up"}));
}

TEST_F(ReminderServiceTest, ADeletedItemDoesNotRemindAndAChangedOneRemindsAtItsNewTime) {
  const auto gone = AddAppointment(*store_, u"Cancelled", At(2026, 12, 13, 10, 0), 15);
  const auto moved = AddAppointment(*store_, u"Moved", At(2026, 12, 13, 10, 0), 15);
  StartService();
  const std::uint64_t builds = service_->GetStats().builds;
  // Deleting one item and moving the other to 11:00 must lead to a rebuild that leaves a single
  // entry, due at 10:45.
  ASSERT_TRUE(store_->DeleteItem(gone));
  ASSERT_TRUE(store_->SetProps(moved, {store::PropValue::Date(store::tag::kStart, At(2026, 12, 13, 11, 0)),
                                       store::PropValue::Date(store::tag::kEnd, At(2026, 12, 13, 12, 0))}));
  WaitForRebuild(builds);
  ASSERT_TRUE(WaitUntil([&] {
    const auto stats = service_->GetStats();
    return stats.scheduled == 1 && std::abs(stats.nextDue - At(2026, 12, 13, 10, 45)) < 1e-6;
  }));
  // At 09:50, past the old due time of 09:45, nothing fires.
  Advance(50);  // 09:50
  EXPECT_TRUE(server_->Notices().empty());
  // 09:50 plus 55 minutes is 10:45, the moved item's new due time.
  Advance(55);  // 10:45
  ASSERT_TRUE(server_->WaitForCount(1, kPatienceMs));
  EXPECT_EQ(Summaries(), std::vector<std::string>{"Moved"});
}

TEST_F(ReminderServiceTest, AnItemAddedWhileItRunsIsPickedUp) {
  StartService();
  const std::uint64_t builds = service_->GetStats().builds;
  // A task reminder at 09:05 is added after the service started; the service notices the store
  // change, rebuilds and schedules it.
  AddTask(*store_, u"Call the bank", At(2026, 12, 13), At(2026, 12, 13, 9, 5));
  WaitForRebuild(builds);
  ASSERT_TRUE(WaitUntil([&] { return service_->GetStats().scheduled == 1; }));
  Advance(5);
  ASSERT_TRUE(server_->WaitForCount(1, kPatienceMs));
  EXPECT_EQ(server_->Notices()[0].summary, "Call the bank");
  EXPECT_NE(server_->Notices()[0].body.find("Task due 2026-12-13"), std::string::npos);
}

TEST_F(ReminderServiceTest, SnoozeBringsTheReminderBackAfterTheChosenMinutes) {
  AddAppointment(*store_, u"Dentist", At(2026, 12, 13, 9, 15), 15);
  StartService();
  // The reminder is due at 09:00, the clock's value at start, so the notice comes at once.
  ASSERT_TRUE(server_->WaitForCount(1, kPatienceMs));
  const std::uint32_t first = server_->Notices()[0].id;
  server_->InvokeAction(first, "snooze-10");
  ASSERT_TRUE(server_->WaitForClosed(first, kPatienceMs));  // the snoozed notice goes away
  ASSERT_TRUE(WaitUntil([&] { return service_->GetStats().scheduled == 1; }));

  // After snooze-10 at 09:00, nothing appears at 09:09; at 09:10 a second notice arrives.
  Advance(9);
  EXPECT_EQ(server_->Notices().size(), 1u);
  Advance(1);
  ASSERT_TRUE(server_->WaitForCount(2, kPatienceMs));
  EXPECT_EQ(server_->Notices()[1].summary, "Dentist");

  // Dismissed now: not again, also not after a restart.
  server_->Dismiss(server_->Notices()[1].id);
  // With the reminder dismissed, neither more time nor a restart brings it back.
  Advance(30);
  service_.reset();
  StartService();
  Advance(30);
  EXPECT_EQ(server_->Notices().size(), 2u);
}

TEST_F(ReminderServiceTest, ASnoozeOutlastsARestart) {
  AddAppointment(*store_, u"Train", At(2026, 12, 13, 9, 5), 5);
  StartService();
  ASSERT_TRUE(server_->WaitForCount(1, kPatienceMs));
  // Snoozed at 09:00 for five minutes, the reminder survives the restart and comes back at 09:05.
  server_->InvokeAction(server_->Notices()[0].id, "snooze-5");
  ASSERT_TRUE(server_->WaitForClosed(server_->Notices()[0].id, kPatienceMs));
  service_.reset();
  StartService();
  Advance(5);
  ASSERT_TRUE(server_->WaitForCount(2, kPatienceMs));
  EXPECT_EQ(server_->Notices()[1].summary, "Train");
}

TEST_F(ReminderServiceTest, AClockJumpForwardShowsWhatWasMissedOnce) {
  AddAppointment(*store_, u"One", At(2026, 12, 13, 10, 0), 0);
  AddAppointment(*store_, u"Two", At(2026, 12, 13, 11, 0), 0);
  AddAppointment(*store_, u"Later", At(2026, 12, 13, 15, 0), 0);
  StartService();
  // A jump of four hours passes 10:00 and 11:00, which each get a notice marked as missed, while
  // 15:00 is still ahead and is shown on time.
  Advance(4 * 60);  // 13:00, as after a night's sleep
  ASSERT_TRUE(server_->WaitForCount(2, kPatienceMs));
  EXPECT_EQ(Summaries(), (std::vector<std::string>{"Missed: One", "Missed: Two"}));
  EXPECT_NE(server_->Notices()[0].body.find("Missed reminder, due 2026-12-13 10:00"), std::string::npos);
  Advance(60);
  // Two steps of an hour reach 15:00, when Later falls due in the normal way.
  Advance(60);  // 15:00
  ASSERT_TRUE(server_->WaitForCount(3, kPatienceMs));
  Advance(60);
  EXPECT_EQ(Summaries(), (std::vector<std::string>{"Missed: One", "Missed: Two", "Later"}));
}

TEST_F(ReminderServiceTest, NoticesSpeakTheLanguageOfTheDevice) {
  for (const auto& module : plat::resources::ShippedLanguageModules())
    dir_.Write("Program Files/Daymire/" + module.name, module.bytes);
  // The modules are written into the temporary root first, so that the module load can find them
  // there.
  ASSERT_TRUE(LoadLanguageModule(CeString(u"\\Program Files\\Daymire\\"), 0x0407));
  // The module goes only once the service has stopped reading it.
  struct Unload {
    std::unique_ptr<CReminderService>& service;
    // The destructor runs at the end of the test body, before TearDown, so the service stops
    // before the module it reads is freed.
    ~Unload() {
      service.reset();
      FreeLanguageModule();
    }
  } unload{service_};
  // An empty subject makes the notice show the module's placeholder text.
  AddTask(*store_, u"", At(2026, 12, 14), At(2026, 12, 13, 10, 0));
  StartService(true, {"/bin/true"});
  // 09:00 plus two hours is 11:00, past the 10:00 reminder, so it arrives as missed.
  Advance(2 * 60);  // 11:00: missed
  ASSERT_TRUE(server_->WaitForCount(1, kPatienceMs));
  const Received notice = server_->Notices()[0];
  EXPECT_EQ(notice.summary, "Verpasst: (Kein Betreff)");
  EXPECT_NE(notice.body.find("Aufgabe fällig am 2026-12-14, Erinnerung um 2026-12-13 10:00"), std::string::npos)
      << notice.body;
  EXPECT_NE(notice.body.find("Verpasste Erinnerung, fällig am 2026-12-13 10:00"), std::string::npos) << notice.body;
  std::vector<std::string> labels;
  // actions alternate key and label, so the odd indexes hold the labels; the default and open
  // actions carry the same label.
  for (std::size_t i = 1; i < notice.actions.size(); i += 2) labels.push_back(notice.actions[i]);
  EXPECT_EQ(labels, (std::vector<std::string>{"Öffnen", "Öffnen", "5 Min. später erinnern", "10 Min. später erinnern",
                                              "15 Min. später erinnern"}));
}

TEST_F(ReminderServiceTest, ManyMissedRemindersEndInOneNoticeThatCountsTheRest) {
  // Eight appointments five minutes apart from 10:00 all fall due within the three hours.
  // kMissedShownEach of them get notices of their own, and one more notice counts the rest, here
  // 3.
  for (int i = 0; i < 8; ++i) AddAppointment(*store_, u"Slot", At(2026, 12, 13, 10, 0) + i * 5 * kMinute, 0);
  StartService();
  Advance(3 * 60);
  ASSERT_TRUE(server_->WaitForCount(CReminderService::kMissedShownEach + 1, kPatienceMs));
  const auto notices = server_->Notices();
  ASSERT_EQ(notices.size(), CReminderService::kMissedShownEach + 1);
  EXPECT_EQ(notices.back().summary, "Missed reminders");
  EXPECT_NE(notices.back().body.find("3 more"), std::string::npos);
}

TEST_F(ReminderServiceTest, WhatWasShownBeforeARestartIsNotShownAgainButWhatFellDueMeanwhileIs) {
  // Shown falls due at 09:05 while the service runs; While away falls due at 09:35 while it is
  // stopped.
  AddAppointment(*store_, u"Shown", At(2026, 12, 13, 9, 10), 5);
  AddAppointment(*store_, u"While away", At(2026, 12, 13, 9, 40), 5);
  StartService();
  Advance(5);
  ASSERT_TRUE(server_->WaitForCount(1, kPatienceMs));
  service_.reset();
  // The clock moves without Settle, since no service is running to follow it.
  plat::Clock::Advance(60 * 60000);  // 10:05: the service was not running
  StartService();
  ASSERT_TRUE(server_->WaitForCount(2, kPatienceMs));
  // Only the reminder that fell due during the stop comes back, marked as missed; the one shown
  // before the restart is remembered.
  EXPECT_EQ(Summaries(), (std::vector<std::string>{"Shown", "Missed: While away"}));
}

TEST_F(ReminderServiceTest, OpenStartsTheProgramOnTheItemAndItsDay) {
  const auto series = AddAppointment(*store_, u"Yoga", At(2026, 12, 13, 9, 10), 10, 2);
  const std::string out = dir_.str() + "/opened.txt";
  // The shell writes its arguments to a .part file and then renames it onto the path in $0, so the
  // polled file only ever appears complete.
  StartService(true, {"/bin/sh", "-c", "echo \"$@\" > \"$0.part\" && mv \"$0.part\" \"$0\"", out});
  ASSERT_TRUE(server_->WaitForCount(1, kPatienceMs));
  server_->InvokeAction(server_->Notices()[0].id, "default");
  ASSERT_TRUE(WaitUntil([&] { return std::ifstream(out).good(); }));
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  // The open command receives the series id and the occurrence's day as the whole-number part of
  // its date value.
  EXPECT_EQ(line, "open " + std::to_string(series) + " " +
                      std::to_string(static_cast<long long>(At(2026, 12, 13))));
}

TEST_F(ReminderServiceTest, WithoutTheDesktopRemindersGoToTheLogAndTheTrace) {
  AddAppointment(*store_, u"Quiet", At(2026, 12, 13, 9, 30), 15, 0, false, u"Library");
  ASSERT_TRUE(plat::fs::CreateDirectories(u"\\Program Files\\Daymire"));
  StartService(false);
  Advance(15);
  // shown counts reminders delivered, here through the log path instead of a notice.
  ASSERT_TRUE(WaitUntil([&] { return service_->GetStats().shown == 1; }));
  const auto trace = Trace();
  bool traced = false;
  for (const std::string& line : trace)
    traced = traced || (line.find("reminder shown") == 0 && line.find("Quiet (log)") != std::string::npos);
  EXPECT_TRUE(traced);
  EXPECT_TRUE(server_->Notices().empty());
  const auto log = plat::fs::ReadFile(CLogFile::DefaultPath());
  ASSERT_TRUE(log.has_value());
  // One line: the place follows the time.
  EXPECT_NE(log->find("Reminder: Quiet -- 2026-12-13 09:30-10:30, Library\r\n"), std::string::npos) << *log;
}

TEST_F(ReminderServiceTest, ChangedReminderOptionsTakeEffectWhileItRuns) {
  AddAppointment(*store_, u"Timed", At(2026, 12, 13, 10, 0), 15);
  AddTask(*store_, u"Task", At(2026, 12, 13), At(2026, 12, 13, 9, 50));
  // Passing the settings path lets the service follow changes to that file while it runs.
  StartService(true, {}, u"\\daymire.dat");
  // Both reminders are scheduled: the appointment at 09:45 and the task at 09:50.
  ASSERT_EQ(service_->GetStats().scheduled, 2u);
  const std::uint64_t builds = service_->GetStats().builds;
  {
    CSettingsStore settings;
    settings.SetTextSource([](int) { return std::u16string(); });
    settings.SetUp(u"\\daymire.dat", u"1.0", CSettingsEnvironment{});
    ASSERT_TRUE(settings.SetFromText(u"Rmd.ApptOn", u"0"));
    ASSERT_TRUE(settings.Save());
  }
  // Saving the settings file with appointments switched off must cause a rebuild that leaves only
  // the task.
  WaitForRebuild(builds);
  ASSERT_TRUE(WaitUntil([&] { return service_->GetStats().scheduled == 1; }));
  Advance(50);  // 09:50
  ASSERT_TRUE(server_->WaitForCount(1, kPatienceMs));
  // Advancing 60 more minutes reaches 10:50, past the appointment's due time, and still only the
  // task was shown.
  Advance(60);  // past the appointment's 09:45
  EXPECT_EQ(Summaries(), std::vector<std::string>{"Task"});
}

TEST_F(ReminderServiceTest, TheClockGoingBackBringsBackOnlyWhatWasNotShown) {
  AddAppointment(*store_, u"Morning", At(2026, 12, 13, 9, 20), 10);
  StartService();
  Advance(10);
  ASSERT_TRUE(server_->WaitForCount(1, kPatienceMs));
  // Added starts at 09:25 with a 10-minute lead, so it falls due at 09:15, still ahead of the
  // 09:10 clock.
  AddAppointment(*store_, u"Added", At(2026, 12, 13, 9, 25), 10);  // due 09:15
  // The clock is set back to 09:00. When it passes 09:10 again, Morning, already shown, must not
  // return, while Added still fires at 09:15.
  ASSERT_TRUE(plat::Clock::Fix(Local(At(2026, 12, 13, 9, 0))));
  Settle();
  Advance(15);  // 09:15, past Morning's reminder again
  ASSERT_TRUE(server_->WaitForCount(2, kPatienceMs));
  Advance(30);
  EXPECT_EQ(Summaries(), (std::vector<std::string>{"Morning", "Added"}));
}

}  // namespace
