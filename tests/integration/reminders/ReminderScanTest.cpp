/*
 * Checks ScanReminders and ReadReminder against a store opened in a temporary folder, and
 * LoadReminderOptions against a settings file written by CSettingsStore. Items are added with the
 * StoreItems helpers. A scan returns the reminders that fall due in a window, sorted by due time,
 * where the due time is the start minus the item's lead minutes. The cases cover lead times, the
 * window's bounds, series occurrences and their keys, the per-kind switches, the default task
 * time, and how setting names map to option fields.
 */
#include <gtest/gtest.h>

#include "integration/reminders/ReminderScan.h"
#include "integration/reminders/StoreItems.h"
#include "platform/fs/DeviceFs.h"
#include "settings/SettingsStore.h"
#include "support/TempDir.h"

namespace {

using namespace reminders_test;
namespace store = plat::store;

class ReminderScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store::Status st;
    // The store's watcher stays off; no test here waits on change notices.
    store_ = store::Store::Open(dir_.str() + "/pim.vol", &st, {.startWatcher = false});
    ASSERT_TRUE(store_) << st.message;
  }
  std::vector<Reminder> Scan(const CReminderOptions& options, plat::OleDate from, plat::OleDate to) {
    std::vector<Reminder> out;
    const store::Status st = ScanReminders(*store_, options, from, to, out);
    // A failed scan is a non-fatal failure, and the caller still gets whatever out holds.
    EXPECT_TRUE(st) << st.message;
    return out;
  }
  dmtest::TempDir dir_;
  std::shared_ptr<store::Store> store_;
};

TEST_F(ReminderScanTest, AppointmentsAndTasksRemindAtTheirLeadTimeInDueOrder) {
  // A 15-minute lead before a 10:00 start puts the reminder due at 09:45.
  const auto meeting = AddAppointment(*store_, u"Meeting", At(2026, 12, 13, 10, 0), 15, 0, false, u"Room 4");
  // A lead of -1 means no reminder, so the scan leaves this item out.
  AddAppointment(*store_, u"No reminder", At(2026, 12, 13, 11, 0), -1);
  const auto early = AddAppointment(*store_, u"Early", At(2026, 12, 13, 9, 30), 60);
  const auto task = AddTask(*store_, u"Report", At(2026, 12, 14), At(2026, 12, 13, 12, 0));
  AddTask(*store_, u"Done already", At(2026, 12, 14), At(2026, 12, 13, 12, 30), true);
  AddTask(*store_, u"Without reminder", At(2026, 12, 14), std::nullopt);

  // The window runs from 08:00 to midnight. The three due times come out in order: 08:30 (09:30
  // less 60 minutes), then 09:45, then 12:00. The completed task and the task without a reminder
  // time are left out.
  const auto found = Scan(CReminderOptions{}, At(2026, 12, 13, 8, 0), At(2026, 12, 14));
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].key.id, early);
  EXPECT_NEAR(found[0].due, At(2026, 12, 13, 8, 30), 1e-6);
  EXPECT_EQ(found[1].key.id, meeting);
  EXPECT_NEAR(found[1].due, At(2026, 12, 13, 9, 45), 1e-6);
  EXPECT_EQ(found[1].location, u"Room 4");
  EXPECT_EQ(found[2].key.id, task);
  EXPECT_EQ(found[2].kind, store::ItemKind::kTask);
  EXPECT_NEAR(found[2].due, At(2026, 12, 13, 12, 0), 1e-6);
}

TEST_F(ReminderScanTest, TheWindowIsHalfOpenAndReachesAppointmentsUpToTheLongestLeadAhead) {
  // Due at 10:00, exactly the window's start, is included; due at 12:00, exactly its end, is not.
  AddAppointment(*store_, u"At the window's start", At(2026, 12, 13, 10, 15), 15);
  AddAppointment(*store_, u"At the window's end", At(2026, 12, 13, 12, 15), 15);
  // Due inside the window although it starts thirty days later.
  AddAppointment(*store_, u"Far ahead", At(2027, 1, 12, 11, 0), 30 * 1440);
  const auto found = Scan(CReminderOptions{}, At(2026, 12, 13, 10, 0), At(2026, 12, 13, 12, 0));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].subject, u"At the window's start");
  EXPECT_EQ(found[1].subject, u"Far ahead");
}

TEST_F(ReminderScanTest, EachOccurrenceOfASeriesHasAReminderOfItsOwn) {
  // With 3 as the fifth argument, this series yields three daily occurrences.
  const auto series = AddAppointment(*store_, u"Stand-up", At(2026, 12, 13, 9, 0), 10, 3);
  const auto found = Scan(CReminderOptions{}, At(2026, 12, 13), At(2026, 12, 20));
  ASSERT_EQ(found.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(found[i].key.id, series);
    EXPECT_TRUE(found[i].recurring);
    // Each due time is 09:00 less 10 minutes, on the occurrence's own day.
    EXPECT_NEAR(found[i].due, At(2026, 12, 13 + i, 8, 50), 1e-6);
    if (i > 0) {
      EXPECT_NE(found[i].key, found[i - 1].key);
    }
  }
  // A key names its occurrence again.
  Reminder again;
  ASSERT_TRUE(ReadReminder(*store_, CReminderOptions{}, found[1].key, again));
  EXPECT_NEAR(again.start, At(2026, 12, 14, 9, 0), 1e-6);
  // An occurrence that is not in the series names nothing.
  EXPECT_FALSE(ReadReminder(*store_, CReminderOptions{}, {series, found[2].key.start + 86400}, again));
}

struct OptionCase {
  const char* name;
  CReminderOptions options;
  std::vector<std::u16string> expected;
};

TEST_F(ReminderScanTest, TheOptionsSwitchEachKindOffAndGiveLeadTimesToItemsWithoutTheirOwn) {
  AddAppointment(*store_, u"Timed", At(2026, 12, 14, 10, 0), 15);
  // The all-day item is switched by eventOn, not apptOn, as the cases below show.
  AddAppointment(*store_, u"All day", At(2026, 12, 14), 0, 0, true);
  AddTask(*store_, u"Task", At(2026, 12, 14), At(2026, 12, 14, 8, 0));
  CReminderOptions noAppt, noEvent, noTask;
  noAppt.apptOn = false;
  noEvent.eventOn = false;
  noTask.taskOn = false;
  // The expected subjects are in due order: the all-day item at midnight, then the task at 08:00,
  // then the timed item at 09:45.
  const OptionCase cases[] = {
      {"all on", CReminderOptions{}, {u"All day", u"Task", u"Timed"}},
      {"appointments off", noAppt, {u"All day", u"Task"}},
      {"events off", noEvent, {u"Task", u"Timed"}},
      {"tasks off", noTask, {u"All day", u"Timed"}},
  };
  for (const OptionCase& c : cases) {
    std::vector<std::u16string> subjects;
    for (const Reminder& r : Scan(c.options, At(2026, 12, 13), At(2026, 12, 15)))
      subjects.push_back(r.subject);
    EXPECT_EQ(subjects, c.expected) << c.name;
  }

  // A task whose reminder has no time takes the option's time of day on its start day.
  namespace tag = store::tag;
  // The task is built by hand because it needs a reminder flag with no reminder time.
  store::Item task;
  ASSERT_TRUE(store_->CreateItem(store::ItemKind::kTask, task));
  task.SetText(tag::kSubject, u"No time");
  task.SetDate(tag::kStartDate, At(2026, 12, 16));
  task.SetDate(tag::kDueDate, At(2026, 12, 17));
  task.SetBool(tag::kReminderSet, true);
  ASSERT_TRUE(store_->SaveItem(task));
  CReminderOptions nine;
  // 9 * 60 = 540 minutes after midnight, so the reminder falls due at 09:00 on the start day.
  nine.taskMinutes = 9 * 60;
  const auto found = Scan(nine, At(2026, 12, 16), At(2026, 12, 17));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_NEAR(found[0].due, At(2026, 12, 16, 9, 0), 1e-6);
}

TEST(ReminderOptionsTest, TheSettingsFileGivesTheOptionsAndAMissingFileTheDefaults) {
  dmtest::TempDir dir;
  plat::fs::SetRoot(dir.str());
  // With no file, every option equals its default.
  EXPECT_EQ(LoadReminderOptions(u"\\daymire.dat"), CReminderOptions{});
  {
    // Written as the program writes it.
    CSettingsStore settings;
    // The text source returns an empty string for every id; only values are set here.
    settings.SetTextSource([](int) { return std::u16string(); });
    settings.SetUp(u"\\daymire.dat", u"1.0", CSettingsEnvironment{});
    ASSERT_TRUE(settings.SetFromText(u"Rmd.ApptOn", u"0"));
    ASSERT_TRUE(settings.SetFromText(u"Rmd.Appt", u"30"));
    ASSERT_TRUE(settings.SetFromText(u"Rmd.Task", u"600"));
    ASSERT_TRUE(settings.Save());
  }
  const CReminderOptions read = LoadReminderOptions(u"\\daymire.dat");
  EXPECT_FALSE(read.apptOn);
  // Rmd.Appt and Rmd.Task set apptMinutes and taskMinutes, and Rmd.ApptOn 0 clears apptOn. eventOn
  // was not written, so it keeps its default, true.
  EXPECT_EQ(read.apptMinutes, 30u);
  EXPECT_EQ(read.taskMinutes, 600u);
  EXPECT_TRUE(read.eventOn);
}

}  // namespace
