// The task editor: new tasks, the rows that move together (start, due,
// reminder), the repeat row's locks, the date pickers of the date rows, and
// saving through the store on both editions.
#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "editing/editors/RepeatChoices.h"
#include "editing/editors/TaskEditor.h"
#include "platform/controls/MessageBox.h"
#include "platform/window/Window.h"

namespace {

namespace ui = plat::ui;
using editortest::EditorTest;
using Editor = CPIMDlg_TaskEditor;

template <class T>
T& Row(Editor& e, std::uint32_t id) {
  auto* o = dynamic_cast<T*>(e.RowOption(id));
  EXPECT_NE(o, nullptr) << id;
  static T dummy;
  return o ? *o : dummy;
}

class TaskEditor : public EditorTest {
 protected:
  double StartRow(Editor& e) { return Row<COptionDate>(e, Editor::kRowStartDate).GetValue(); }
  double DueRow(Editor& e) { return Row<COptionDate>(e, Editor::kRowDueDate).GetValue(); }
  double ReminderRow(Editor& e) { return Row<COptionDate>(e, Editor::kRowReminderDate).GetValue(); }
  void Set(Editor& e, std::uint32_t row, double date) {
    Row<COptionDate>(e, row).SetValue(date);
    e.OnOptionChanged(-1, row);
  }
  COutlookMobileTask Stored(std::uint32_t id) {
    COutlookMobileTask t;
    EXPECT_EQ(t.Open(conn.get(), nullptr, id, 0, 0, 0), 1);
    return t;
  }
};

TEST_F(TaskEditor, NewTasks) {
  // No due date: neither date, whatever start was given, and no reminder.
  Editor undated;
  undated.PrepareNew(Date(2026, 3, 3, 10), NoDate, u"");
  undated.BuildRows();
  EXPECT_TRUE(IsNoDate(undated.Item().startDate));
  EXPECT_TRUE(IsNoDate(undated.Item().dueDate));
  EXPECT_FALSE(undated.Item().HasFlag(kItemReminder));
  EXPECT_TRUE(IsNoDate(StartRow(undated)));
  EXPECT_TRUE(Row<COptionTime>(undated, Editor::kRowReminderTime).ReadOnly());
  EXPECT_TRUE(Row<COptionTime>(undated, Editor::kRowReminderTime).IsNone());
  // The 3rd to the 5th with reminders on at 08:00: a reminder on the 3rd at 08:00.
  Editor dated;
  dated.PrepareNew(Date(2026, 3, 3, 10, 30), Date(2026, 3, 5, 17), u"Home");
  dated.BuildRows();
  EXPECT_EQ(dated.Item().startDate, Date(2026, 3, 3));
  EXPECT_EQ(dated.Item().dueDate, Date(2026, 3, 5));
  EXPECT_TRUE(dated.Item().HasFlag(kItemReminder));
  EXPECT_EQ(dated.Item().reminderTime, Date(2026, 3, 3, 8));
  EXPECT_EQ(Row<COptionTime>(dated, Editor::kRowReminderTime).GetValue(), 480u);
  EXPECT_FALSE(Row<COptionTime>(dated, Editor::kRowReminderTime).ReadOnly());
  EXPECT_EQ(Row<COptionText>(dated, Editor::kRowCategories).Value(), u"Home");
  // A reminder time of none in the settings falls back to 08:00; reminders off give none.
  taskTime.SetNone(true);
  Editor fallback;
  fallback.PrepareNew(NoDate, Date(2026, 3, 5), u"");
  EXPECT_EQ(fallback.Item().reminderTime, Date(2026, 3, 5, 8));
  taskOn.SetValue(0);
  Editor off;
  off.PrepareNew(NoDate, Date(2026, 3, 5), u"");
  EXPECT_FALSE(off.Item().HasFlag(kItemReminder));
}

TEST_F(TaskEditor, StartDueAndReminderMoveTogether) {
  Editor e;
  e.PrepareNew(Date(2026, 3, 3), Date(2026, 3, 7), u"");
  e.Item().SetReminder(Date(2026, 3, 2, 9, 30));
  e.BuildRows();
  // Start 3rd -> 5th: due 7th -> 9th, reminder 2nd -> 4th at its own time.
  Set(e, Editor::kRowStartDate, Date(2026, 3, 5));
  EXPECT_EQ(DueRow(e), Date(2026, 3, 9));
  EXPECT_EQ(ReminderRow(e), Date(2026, 3, 4));
  EXPECT_EQ(e.Item().startDate, Date(2026, 3, 5));
  EXPECT_EQ(e.Item().dueDate, Date(2026, 3, 9));
  EXPECT_EQ(e.Item().reminderTime, Date(2026, 3, 4, 9, 30));
  // Due before the start: the start follows the due date.
  Set(e, Editor::kRowDueDate, Date(2026, 3, 1));
  EXPECT_EQ(StartRow(e), Date(2026, 3, 1));
  EXPECT_EQ(e.Item().startDate, Date(2026, 3, 1));
  // Due none: the start and the reminder go too.
  Set(e, Editor::kRowDueDate, NoDate);
  EXPECT_TRUE(IsNoDate(StartRow(e)));
  EXPECT_TRUE(IsNoDate(e.Item().startDate));
  EXPECT_FALSE(e.Item().HasFlag(kItemReminder));
  EXPECT_TRUE(Row<COptionTime>(e, Editor::kRowReminderTime).ReadOnly());
  // A first start later than the due date takes the due date along.
  Editor first;
  first.PrepareNew(NoDate, Date(2026, 3, 5), u"");
  first.BuildRows();
  Set(first, Editor::kRowStartDate, Date(2026, 3, 8));
  EXPECT_EQ(DueRow(first), Date(2026, 3, 8));
  EXPECT_EQ(first.Item().dueDate, Date(2026, 3, 8));
  // Without a start, moving the due date moves the reminder as far.
  Set(first, Editor::kRowStartDate, NoDate);
  EXPECT_TRUE(IsNoDate(first.Item().startDate));
  EXPECT_EQ(first.Item().dueDate, Date(2026, 3, 8));
  const double reminderBefore = ReminderRow(first);
  Set(first, Editor::kRowDueDate, Date(2026, 3, 10));
  EXPECT_EQ(ReminderRow(first), reminderBefore + 2);
}

TEST_F(TaskEditor, RepeatLocksTheDatesAndTheStatus) {
  Editor e;
  e.PrepareNew(Date(2026, 3, 3), Date(2026, 3, 5), u"");
  e.Item().SetFlag(kItemComplete, true);
  e.BuildRows();
  auto& repeat = Row<COptionDword>(e, Editor::kRowRepeat);
  EXPECT_EQ(repeat.GetChoiceCount(), 11);  // no custom choice offered
  EXPECT_EQ(Row<COptionDword>(e, Editor::kRowStatus).GetValue(), 1u);
  repeat.SetValue(2);
  e.OnOptionChanged(-1, Editor::kRowRepeat);
  for (std::uint32_t row : {Editor::kRowStartDate, Editor::kRowDueDate, Editor::kRowStatus})
    EXPECT_TRUE(e.RowOption(row)->ReadOnly()) << row;
  EXPECT_EQ(Row<COptionDword>(e, Editor::kRowStatus).GetValue(), 0u);
  repeat.SetValue(0);
  e.OnOptionChanged(-1, Editor::kRowRepeat);
  for (std::uint32_t row :
       {Editor::kRowStartDate, Editor::kRowDueDate, Editor::kRowStatus, Editor::kRowReminderDate})
    EXPECT_FALSE(e.RowOption(row)->ReadOnly()) << row;
  EXPECT_EQ(Row<COptionDword>(e, Editor::kRowStatus).GetValue(), 1u);
  // Years outside 1900..2999 open as no date.
  Editor odd;
  odd.PrepareNew(Date(2026, 3, 3), Date(2026, 3, 5), u"");
  odd.Item().startDateTime.year = 1899;
  odd.BuildRows();
  EXPECT_TRUE(IsNoDate(StartRow(odd)));
  odd.Item().dueDateTime.year = 3000;
  odd.BuildRows();
  EXPECT_TRUE(IsNoDate(DueRow(odd)));
}

TEST_F(TaskEditor, DateRowsOpenThePickerAndReminderDateSetsTheTime) {
  StartUi("sp-240x320");
  Editor e;
  Start([&] { return e.EditNew(owner, NoDate, Date(2026, 3, 12), u""); });
  OnUi([&] {
    // No reminder yet: reminders were on, so there is one on the due day; drop it first.
    answerDateResult = kPickDateNone;
    e.OnOptionAction(6, Editor::kRowReminderDate, 0);
    EXPECT_FALSE(e.Item().HasFlag(kItemReminder));
    EXPECT_TRUE(Row<COptionTime>(e, Editor::kRowReminderTime).ReadOnly());
    // Picking a reminder date: the reminder at the "Rmd.Task" time.
    taskTime.SetValue(7 * 60 + 15);
    answerDateResult = kPickDateChosen;
    answerDate = Date(2026, 3, 11, 16, 40);  // the time of day is dropped
    e.OnOptionAction(6, Editor::kRowReminderDate, 0);
    EXPECT_EQ(e.Item().reminderTime, Date(2026, 3, 11, 7, 15));
    EXPECT_FALSE(Row<COptionTime>(e, Editor::kRowReminderTime).ReadOnly());
    // The time row moves the reminder within its day.
    Row<COptionTime>(e, Editor::kRowReminderTime).SetValue(18 * 60);
    e.OnOptionChanged(-1, Editor::kRowReminderTime);
    EXPECT_EQ(e.Item().reminderTime, Date(2026, 3, 11, 18));
    // A cancelled picker changes nothing.
    answerDateResult = kPickDateCancelled;
    e.OnOptionAction(3, Editor::kRowStartDate, 0);
    EXPECT_TRUE(IsNoDate(e.Item().startDate));
  });
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].title, u"Reminder");
  EXPECT_EQ(calls[0].mode, 1);  // none allowed
  EXPECT_EQ(calls[2].title, u"Start Date");
  // Keys alone: Back saves the new task.
  driver.Key(ui::key::Back);
  ASSERT_EQ(Finish(), kEditorSaved);
  const COutlookMobileTask back = Stored(e.Item().id);
  EXPECT_EQ(back.dueDate, Date(2026, 3, 12));
  EXPECT_TRUE(back.HasFlag(kItemReminder));
  EXPECT_EQ(back.reminderTime, Date(2026, 3, 11, 18));
}

TEST_F(TaskEditor, SavedTaskReadsBackWithItsPatternAndTexts) {
  StartUi("ppc-480x640");
  Editor e;
  Start([&] { return e.EditNew(owner, Date(2026, 3, 2), Date(2026, 3, 2), u""); });
  const std::u16string subject = u"\u05E9\u05DC\u05D5\u05DD \U0001F4DA Read";
  OnUi([&] {
    answerText = subject;
    e.OnOptionAction(0, Editor::kRowSubject, u'x');
    Row<COptionDword>(e, Editor::kRowRepeat).SetValue(1);
    e.OnOptionChanged(-1, Editor::kRowRepeat);
    Row<COptionDword>(e, Editor::kRowImportance).SetValue(2);
    e.OnOptionChanged(-1, Editor::kRowImportance);
  });
  EXPECT_EQ(Calls()[0].text, u"x");
  EXPECT_EQ(Calls().size(), 0u);
  driver.Key(ui::key::SoftLeft);
  ASSERT_EQ(Finish(), kEditorSaved);
  const COutlookMobileTask back = Stored(e.Item().id);
  EXPECT_EQ(back.subject.View(), subject);
  EXPECT_EQ(back.importance, 2u);
  ASSERT_TRUE(back.HasFlag(kItemRecurring));
  EXPECT_EQ(back.recurrence.type, 1);
  EXPECT_EQ(back.recurrence.dayOfWeekMask, 1u << 1);  // Monday the 2nd

  // Opened again: the repeat row shows the choice; Cancel leaves it alone.
  Editor again;
  Start([&] { return again.EditExisting(owner, back.id, 0); });
  OnUi([&] { EXPECT_EQ(Row<COptionDword>(again, Editor::kRowRepeat).GetValue(), 1u); });
  driver.Key(ui::key::SoftRight);
  EXPECT_EQ(Finish(), kEditorCancelled);
  EXPECT_EQ(again.EditExisting(owner, 0x7FFFFF, 0), kEditorNotOpened);
}

}  // namespace
