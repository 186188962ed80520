/*
 * Checks that CReminderState survives a save and load with a new object, that its text parser
 * skips bad lines, and that it refuses a text or file without the expected first line. It also
 * checks that a failed save says why. Each test builds its own state objects, so nothing is shared
 * between tests.
 */
#include <gtest/gtest.h>

#include "integration/reminders/ReminderState.h"
#include "support/TempDir.h"

namespace {

TEST(ReminderStateTest, WhatIsSavedReadsBackAndOldEntriesAreDropped) {
  dmtest::TempDir dir;
  const std::string path = dir.str() + "/reminders.dat";
  // A fixed seconds value, so entries can be placed just inside or just outside kKeepSeconds of
  // it.
  const std::int64_t now = 4000000000;
  {
    CReminderState state(path);
    EXPECT_FALSE(state.Load());  // no file yet
    state.SetChecked(now);
    state.MarkDone({0x40000001, now - 600});
    // One second older than the keep window, so it is gone by the time a new object reads the file
    // back.
    state.MarkDone({0x40000002, now - CReminderState::kKeepSeconds - 1});  // too old to keep
    state.Snooze({0xC0000003, now - 60}, now + 300);
    std::string why;
    ASSERT_TRUE(state.Save(&why)) << why;
  }
  // The first object is destroyed at the end of the inner scope, so this one sees only what
  // reached the file.
  CReminderState again(path);
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.Checked(), now);
  EXPECT_TRUE(again.IsDone({0x40000001, now - 600}));
  EXPECT_FALSE(again.IsDone({0x40000002, now - CReminderState::kKeepSeconds - 1}));
  ASSERT_EQ(again.Snoozes().size(), 1u);
  EXPECT_EQ(again.Snoozes().begin()->second, now + 300);
}

TEST(ReminderStateTest, BadLinesAreSkippedAndAForeignFileIsRefusedAndKept) {
  CReminderState state("/nonexistent/reminders.dat");
  // After the header, only "checked 100" and "done 1073741825 90" (the id 0x40000001) survive, as
  // the ToText result shows. The non-numeric id, the zero id, the done entry without a time, the
  // two-field snooze and the unknown word are each skipped without failing the parse.
  ASSERT_TRUE(
      state.FromText("daymire-reminders 1\nchecked 100\ndone x 5\ndone 0 5\ndone 7\nsnooze 9 10\n"
                     "done 1073741825 90\nwhatever\n"));
  EXPECT_EQ(state.Checked(), 100);
  EXPECT_TRUE(state.IsDone({1073741825, 90}));
  EXPECT_TRUE(state.Snoozes().empty());
  EXPECT_EQ(state.ToText(), "daymire-reminders 1\nchecked 100\ndone 1073741825 90\n");

  // A text whose first line is not the header is refused as a whole and leaves the earlier state
  // as it was.
  EXPECT_FALSE(state.FromText("something else\nchecked 5\n"));
  EXPECT_EQ(state.Checked(), 100);  // unchanged

  dmtest::TempDir dir;
  dir.Write("reminders.dat", "not ours");
  CReminderState foreign(dir.str() + "/reminders.dat");
  EXPECT_FALSE(foreign.Load());
  // The refused file is not overwritten.
  EXPECT_EQ(dir.Read("reminders.dat"), "not ours");
}

TEST(ReminderStateTest, ASaveIntoAFolderThatIsMissingFailsAndSaysWhy) {
  CReminderState state("/nonexistent-folder/reminders.dat");
  state.SetChecked(1);
  std::string why;
  EXPECT_FALSE(state.Save(&why));
  EXPECT_FALSE(why.empty());
}

}  // namespace
