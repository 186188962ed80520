// The appointment editor: the rows' change rules, the repeat row, saving and
// reading back through the store, and how OK, Back and Cancel end it on both
// editions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "EditorFixture.h"
#include "editing/editors/AppointmentEditor.h"
#include "editing/editors/RepeatChoices.h"
#include "editing/editors/StoreErrorMessage.h"
#include "platform/controls/MessageBox.h"
#include "platform/store/Tags.h"
#include "platform/window/Window.h"

namespace {

namespace ui = plat::ui;
namespace tag = plat::store::tag;
using editortest::EditorTest;
using Editor = CPIMDlg_AppointmentEditor;

// Looks up a row by id and downcasts it to T. A missing row, or one of another type, fails the
// check and returns a static default of T so the test can go on. Each T has one such shared
// object.
template <class T>
T& Row(Editor& e, std::uint32_t id) {
  auto* o = dynamic_cast<T*>(e.RowOption(id));
  EXPECT_NE(o, nullptr) << id;
  static T dummy;
  return o ? *o : dummy;
}

class AppointmentEditor : public EditorTest {
 protected:
  // The start and end the rows show, as dates and times.
  static double RowsStart(Editor& e) {
    return Row<COptionDate>(e, Editor::kRowStartDate).GetValue() +
           Row<COptionTime>(e, Editor::kRowStartTime).GetValue() / 1440.0;
  }
  static double RowsEnd(Editor& e) {
    return Row<COptionDate>(e, Editor::kRowEndDate).GetValue() +
           Row<COptionTime>(e, Editor::kRowEndTime).GetValue() / 1440.0;
  }
  // Reads the appointment back from the store through the connection. The queued answer covers a
  // series question that Open may ask; the queue is cleared afterwards so an unused answer cannot
  // reach a later prompt.
  COutlookMobileAppointment Stored(std::uint32_t id, int answer = ui::answer::No, double date = 0) {
    prompt.answers.push_back(answer);
    COutlookMobileAppointment a;
    a.openFlags = 1;
    EXPECT_EQ(a.Open(conn.get(), nullptr, id, 0, 0, date), 1);
    prompt.answers.clear();  // not asked when no occurrence falls on that day
    return a;
  }
};

// Gives the difference in whole minutes as a string, so a mismatch prints a readable count.
// Rounding absorbs the floating error from adding day fractions, and "0" means equal to the
// minute.
std::string Minutes(double a, double b) { return std::to_string(std::llround((a - b) * 1440.0)); }

// ---- Change rules ---------------------------------------------------------

TEST_F(AppointmentEditor, StartAndEndMoveAsDatesAndTimes) {
  struct Case {
    const char* name;
    double start, end;
    std::uint32_t row;
    double newValue;  // a date for the date rows, minutes for the time rows
    double wantStart, wantEnd;
  };
  // A start change keeps the duration: 10:00-11:00 moved to 11:30 ends at 12:30. In the fourth
  // case the start time is set to 00:00 on the 9th, so the start moves back 23 hours and the end
  // follows to 01:30 on the 9th. An end date 3 days earlier moves the start back 3 days, from the
  // 10th to the 7th. An end time before the start pulls the start to it, leaving zero length.
  const Case cases[] = {
      {"start Monday to Wednesday moves the end two days", Date(2026, 3, 9, 10), Date(2026, 3, 9, 11),
       Editor::kRowStartDate, Date(2026, 3, 11), Date(2026, 3, 11, 10), Date(2026, 3, 11, 11)},
      {"start 10:00 to 11:30 moves an 11:00 end to 12:30", Date(2026, 3, 9, 10), Date(2026, 3, 9, 11),
       Editor::kRowStartTime, 11 * 60 + 30, Date(2026, 3, 9, 11, 30), Date(2026, 3, 9, 12, 30)},
      {"start 22:00 to 23:30 moves the end past midnight", Date(2026, 3, 9, 22), Date(2026, 3, 9, 23),
       Editor::kRowStartTime, 23 * 60 + 30, Date(2026, 3, 9, 23, 30), Date(2026, 3, 10, 0, 30)},
      {"start 00:30 to 00:00 keeps an end just after midnight", Date(2026, 3, 9, 23),
       Date(2026, 3, 10, 0, 30), Editor::kRowStartTime, 0, Date(2026, 3, 9, 0), Date(2026, 3, 9, 1, 30)},
      {"end date before the start moves the start back as far", Date(2026, 3, 10, 10), Date(2026, 3, 12, 11),
       Editor::kRowEndDate, Date(2026, 3, 9), Date(2026, 3, 7, 10), Date(2026, 3, 9, 11)},
      {"end date later leaves the start", Date(2026, 3, 10, 10), Date(2026, 3, 10, 11), Editor::kRowEndDate,
       Date(2026, 3, 13), Date(2026, 3, 10, 10), Date(2026, 3, 13, 11)},
      {"end time before the start makes the start the end", Date(2026, 3, 10, 10), Date(2026, 3, 10, 11),
       Editor::kRowEndTime, 9 * 60, Date(2026, 3, 10, 9), Date(2026, 3, 10, 9)},
      {"end time later leaves the start", Date(2026, 3, 10, 10), Date(2026, 3, 10, 11), Editor::kRowEndTime,
       15 * 60, Date(2026, 3, 10, 10), Date(2026, 3, 10, 15)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor e;
    // Rows exist only after BuildRows. Each case writes the row value directly and then calls
    // OnOptionChanged, with -1 as the first argument, to apply it.
    e.PrepareNew(c.start, c.end, u"");
    e.BuildRows();
    if (c.row == Editor::kRowStartDate || c.row == Editor::kRowEndDate)
      Row<COptionDate>(e, c.row).SetValue(c.newValue);
    else
      Row<COptionTime>(e, c.row).SetValue(static_cast<std::uint32_t>(c.newValue));
    e.OnOptionChanged(-1, c.row);
    EXPECT_EQ(Minutes(RowsStart(e), c.wantStart), "0");
    EXPECT_EQ(Minutes(RowsEnd(e), c.wantEnd), "0");
    EXPECT_EQ(Minutes(e.Item().start, c.wantStart), "0");
    EXPECT_EQ(Minutes(e.Item().end, c.wantEnd), "0");
    EXPECT_TRUE(e.Changed());
  }
}

TEST_F(AppointmentEditor, NewAppointmentDefaultsAndReadOnlyRows) {
  Editor e;
  // With no dates, this fixture's new appointment starts at 12:00 on 2026-03-10 and lasts one
  // hour, with a 15-minute reminder, and empty texts show as "(none)".
  e.PrepareNew(NoDate, NoDate, u"Work");
  e.BuildRows();
  EXPECT_EQ(e.Item().start, Date(2026, 3, 10, 12));
  EXPECT_EQ(Minutes(e.Item().end, Date(2026, 3, 10, 13)), "0");
  EXPECT_TRUE(e.Item().HasFlag(kItemReminder));
  EXPECT_EQ(Row<COptionDuration>(e, Editor::kRowReminder).GetValue(), 15u);
  EXPECT_EQ(Row<COptionText>(e, Editor::kRowCategories).Value(), u"Work");
  EXPECT_EQ(Row<COptionText>(e, Editor::kRowSubject).Value(), u"(none)");
  EXPECT_EQ(Row<COptionText>(e, Editor::kRowAttendees).Value(), u"(none)");
  EXPECT_EQ(Row<COptionDword>(e, Editor::kRowBusy).ValueText(), u"Busy");
  // The all-day row locks the time rows.
  Row<COptionYesNo>(e, Editor::kRowAllDay).SetValue(1);
  e.OnOptionChanged(-1, Editor::kRowAllDay);
  EXPECT_TRUE(e.Item().HasFlag(kItemAllDay));
  EXPECT_TRUE(Row<COptionTime>(e, Editor::kRowStartTime).ReadOnly());
  EXPECT_TRUE(Row<COptionTime>(e, Editor::kRowEndTime).ReadOnly());
  EXPECT_FALSE(Row<COptionDate>(e, Editor::kRowStartDate).ReadOnly());

  // Reminders switched off in the settings: the row starts as none.
  apptOn.SetValue(0);
  Editor off;
  off.PrepareNew(Date(2026, 3, 12, 9), NoDate, u"");
  off.BuildRows();
  EXPECT_FALSE(off.Item().HasFlag(kItemReminder));
  EXPECT_TRUE(Row<COptionDuration>(off, Editor::kRowReminder).IsNone());
  EXPECT_EQ(Minutes(off.Item().end, Date(2026, 3, 12, 10)), "0");
  Row<COptionDuration>(off, Editor::kRowReminder).SetValue(30);
  off.OnOptionChanged(-1, Editor::kRowReminder);
  EXPECT_TRUE(off.Item().HasFlag(kItemReminder));
  EXPECT_EQ(off.Item().reminderMinutes, 30u);
  EXPECT_EQ(Minutes(off.Item().reminderTime, Date(2026, 3, 12, 8, 30)), "0");
}

TEST_F(AppointmentEditor, RepeatRowOfSeries) {
  // Every second month on the 10th: choice 6; every fourth month: custom, dates locked.
  RecurrenceInfo monthly;
  monthly.recurring = true;
  monthly.type = 2;
  monthly.interval = 2;
  monthly.dayOfMonth = 10;
  const std::uint32_t every2 = SaveAppointment(u"Two", Date(2026, 3, 10, 9), Date(2026, 3, 10, 10), &monthly);
  monthly.interval = 4;
  const std::uint32_t every4 =
      SaveAppointment(u"Four", Date(2026, 3, 10, 9), Date(2026, 3, 10, 10), &monthly);
  {
    Editor e;
    prompt.answers.push_back(ui::answer::No);  // the whole series
    ASSERT_TRUE(e.PrepareExisting({}, every2, Date(2026, 3, 10)));
    e.BuildRows();
    EXPECT_EQ(e.InitialRepeat(), 6u);
    EXPECT_EQ(Row<COptionDword>(e, Editor::kRowRepeat).GetValue(), 6u);
    EXPECT_FALSE(Row<COptionDate>(e, Editor::kRowStartDate).ReadOnly());
  }
  Editor e;
  prompt.answers.push_back(ui::answer::No);
  ASSERT_TRUE(e.PrepareExisting({}, every4, Date(2026, 3, 10)));
  e.BuildRows();
  auto& repeat = Row<COptionDword>(e, Editor::kRowRepeat);
  EXPECT_EQ(repeat.GetValue(), kRepeatCustom);
  EXPECT_EQ(repeat.ValueText(), u"Custom pattern");
  EXPECT_TRUE(Row<COptionDate>(e, Editor::kRowStartDate).ReadOnly());
  EXPECT_TRUE(Row<COptionDate>(e, Editor::kRowEndDate).ReadOnly());
  // Another choice unlocks the dates; back on custom, the dates return to the series' own.
  repeat.SetValue(1);
  e.OnOptionChanged(-1, Editor::kRowRepeat);
  EXPECT_FALSE(Row<COptionDate>(e, Editor::kRowStartDate).ReadOnly());
  Row<COptionDate>(e, Editor::kRowStartDate).SetValue(Date(2026, 3, 12));
  e.OnOptionChanged(-1, Editor::kRowStartDate);
  repeat.SetValue(kRepeatCustom);
  e.OnOptionChanged(-1, Editor::kRowRepeat);
  EXPECT_EQ(e.Item().start, Date(2026, 3, 10, 9));
  EXPECT_TRUE(Row<COptionDate>(e, Editor::kRowStartDate).ReadOnly());

  // A start on the 30th offers the last-weekday choice.
  Editor thirtieth;
  // 2026-03-30 is the last Monday of March, so choice index 9 is value 13 with the last-weekday
  // text. A new appointment has 11 choices, and none of them is custom.
  thirtieth.PrepareNew(Date(2026, 3, 30, 9), NoDate, u"");
  thirtieth.BuildRows();
  auto& choices = Row<COptionDword>(thirtieth, Editor::kRowRepeat);
  EXPECT_EQ(choices.ChoiceValue(9), std::optional<std::uint32_t>(13));
  EXPECT_EQ(choices.ChoiceText(9), std::optional<std::u16string>(u"Every last Monday of the month"));
  EXPECT_EQ(choices.GetChoiceCount(), 11);  // no custom choice for a new appointment
  // Nor after its start moved: "Custom pattern" would stand for no pattern at all.
  Row<COptionDate>(thirtieth, Editor::kRowStartDate).SetValue(Date(2026, 3, 31));
  thirtieth.OnOptionChanged(-1, Editor::kRowStartDate);
  EXPECT_EQ(choices.GetChoiceCount(), 11);
  for (int i = 0; i < choices.GetChoiceCount(); ++i) EXPECT_NE(choices.ChoiceValue(i), kRepeatCustom) << i;
  // The custom series keeps its choice when its start moves (the row rebuilt).
  repeat.SetValue(1);
  e.OnOptionChanged(-1, Editor::kRowRepeat);
  Row<COptionDate>(e, Editor::kRowStartDate).SetValue(Date(2026, 3, 11));
  e.OnOptionChanged(-1, Editor::kRowStartDate);
  EXPECT_EQ(repeat.ChoiceValue(repeat.GetChoiceCount() - 1), std::optional<std::uint32_t>(kRepeatCustom));
}

// ---- Saving and reading back --------------------------------------------------

TEST_F(AppointmentEditor, WeeklySeriesMovedToAnotherWeekdayRepeatsOnTheNewDay) {
  StartUi("ppc-480x640");
  const std::uint32_t id = SaveAppointment(u"Gym", Date(2026, 3, 9, 18), Date(2026, 3, 9, 19), nullptr);
  // Made weekly on Mondays through the editor.
  Editor make;
  // Start runs the dialog, SoftLeft accepts it, and Finish returns the editor's result.
  Start([&] { return make.EditExisting(owner, id, 0); });
  OnUi([&] {
    Row<COptionDword>(make, Editor::kRowRepeat).SetValue(1);
    make.OnOptionChanged(-1, Editor::kRowRepeat);
  });
  driver.Key(ui::key::SoftLeft);
  ASSERT_EQ(Finish(), kEditorSaved);
  COutlookMobileAppointment weekly = Stored(id);
  ASSERT_TRUE(weekly.HasFlag(kItemRecurring));
  // In dayOfWeekMask, Monday is bit 1 and Wednesday bit 3.
  EXPECT_EQ(weekly.recurrence.dayOfWeekMask, 1u << 1);  // Monday

  // Moved from Monday to Wednesday: the series now repeats on Wednesdays.
  Editor move;
  prompt.answers.push_back(ui::answer::No);  // the whole series
  Start([&] { return move.EditExisting(owner, id, Date(2026, 3, 9)); });
  OnUi([&] {
    EXPECT_EQ(move.InitialRepeat(), 1u);
    // Moving the start from Monday the 9th to Wednesday the 11th relabels the weekly choice. The
    // save then stores type 1 with the Wednesday bit and keeps the 18:00 start time.
    Row<COptionDate>(move, Editor::kRowStartDate).SetValue(Date(2026, 3, 11));
    move.OnOptionChanged(-1, Editor::kRowStartDate);
    EXPECT_EQ(Row<COptionDword>(move, Editor::kRowRepeat).ValueText(), u"Every Wednesday");
  });
  driver.Key(ui::key::SoftLeft);
  ASSERT_EQ(Finish(), kEditorSaved);
  COutlookMobileAppointment moved = Stored(id);
  EXPECT_EQ(moved.recurrence.type, 1);
  EXPECT_EQ(moved.recurrence.dayOfWeekMask, 1u << 3);  // Wednesday
  EXPECT_EQ(Minutes(moved.start, Date(2026, 3, 11, 18)), "0");
}

TEST_F(AppointmentEditor, LongAndUnusualTextsSurviveTheStore) {
  StartUi("ppc-480x640");
  std::u16string notes;
  while (notes.size() < 100 * 1024) notes += u"Line of notes \U0001F600 \u05E9\u05DC\u05D5\u05DD\r\n";
  const std::u16string subject =
      u"\U0001D11E Concert \u0645\u0648\u0633\u064A\u0642\u0649 \u05E9\u05DC\u05D5\u05DD";
  // The location holds bidirectional override marks and a supplementary-plane character.
  const std::u16string location = u"\u202EBackwards\u202C Hall \U00020000";
  Editor e;
  Start([&] { return e.EditNew(owner, Date(2026, 3, 20, 19), Date(2026, 3, 20, 22), u""); });
  OnUi([&] {
    answerText = subject;
    // Each action opens the fixture's text dialog, which answers with answerText and logs the
    // call.
    e.OnOptionAction(0, Editor::kRowSubject, 0);
    answerText = location;
    e.OnOptionAction(1, Editor::kRowLocation, 0);
    answerText = notes;
    e.OnOptionAction(13, Editor::kRowNotes, 0);
  });
  // The subject uses the subject dialog titled "Subject", the location uses the location mode, and
  // the notes use the multi-line text dialog.
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].which, "subject");
  EXPECT_EQ(calls[0].title, u"Subject");
  EXPECT_EQ(calls[1].mode, kSubjectModeLocation);
  EXPECT_EQ(calls[2].which, "text");
  EXPECT_EQ(calls[2].mode, 1);  // multi-line
  driver.Key(ui::key::SoftLeft);
  ASSERT_EQ(Finish(), kEditorSaved);
  const std::uint32_t id = e.Item().id;
  ASSERT_NE(id, 0u);
  COutlookMobileAppointment back = Stored(id);
  EXPECT_EQ(back.subject.View(), subject);
  EXPECT_EQ(back.location.View(), location);
  EXPECT_EQ(back.notes.View(), notes);

  // Opened again and accepted unchanged: nothing is rewritten, texts intact.
  Editor again;
  // Accepting an unchanged existing item returns kEditorUnchanged rather than kEditorSaved.
  Start([&] { return again.EditExisting(owner, id, 0); });
  driver.Key(ui::key::SoftLeft);
  EXPECT_EQ(Finish(), kEditorUnchanged);
  EXPECT_EQ(Stored(id).notes.View(), notes);
}

TEST_F(AppointmentEditor, AllDayAppointmentIsStoredFromMidnightToMidnight) {
  StartUi("sp-240x320");
  Editor e;
  // The appointment runs from the 3rd at 10:00 to the 5th at 11:00. As all-day, it is stored from
  // midnight on the 3rd to midnight starting the 6th, and the end row shows the day before that
  // stored end.
  Start([&] { return e.EditNew(owner, Date(2026, 3, 3, 10), Date(2026, 3, 5, 11), u""); });
  OnUi([&] {
    Row<COptionYesNo>(e, Editor::kRowAllDay).SetValue(1);
    e.OnOptionChanged(-1, Editor::kRowAllDay);
  });
  driver.Key(ui::key::SoftLeft);
  ASSERT_EQ(Finish(), kEditorSaved);
  COutlookMobileAppointment back = Stored(e.Item().id);
  EXPECT_TRUE(back.HasFlag(kItemAllDay));
  EXPECT_EQ(back.start, Date(2026, 3, 3));
  EXPECT_EQ(back.end, Date(2026, 3, 6));
  // Opened again, the end row shows the last day, the 5th.
  Editor again;
  ASSERT_TRUE(again.PrepareExisting({}, back.id, 0));
  again.BuildRows();
  EXPECT_EQ(Row<COptionDate>(again, Editor::kRowEndDate).GetValue(), Date(2026, 3, 5));
}

// ---- Ending: OK, Back, Cancel ----------------------------------------------------

class AppointmentEditorEditions : public AppointmentEditor,
                                  public ::testing::WithParamInterface<const char*> {};
// Each test below runs on both layouts.
INSTANTIATE_TEST_SUITE_P(Editions, AppointmentEditorEditions, ::testing::Values("ppc-480x640", "sp-240x320"));

TEST_P(AppointmentEditorEditions, BackSavesCancelDropsAndTheResultSaysWhich) {
  StartUi(GetParam());
  const std::uint32_t id = SaveAppointment(u"Review", Date(2026, 3, 12, 14), Date(2026, 3, 12, 15));
  // Back with nothing changed: nothing written.
  Editor untouched;
  Start([&] { return untouched.EditExisting(owner, id, 0); });
  driver.Key(ui::key::Back);
  EXPECT_EQ(Finish(), kEditorUnchanged);
  // Back after a change saves it.
  Editor back;
  Start([&] { return back.EditExisting(owner, id, 0); });
  // The busy row by keys alone: Right shows the next choice in place.
  for (int i = 0; i < 11; ++i) driver.Key(ui::key::Down);
  OnUi([&] { ASSERT_EQ(back.List().SelectedRow()->id, Editor::kRowBusy); });
  driver.Key(ui::key::Right);
  driver.Key(ui::key::Back);
  EXPECT_EQ(Finish(), kEditorSaved);
  const std::uint32_t busy = Stored(id).busyStatus;
  EXPECT_EQ(busy, 3u);  // out of office
  // Cancel after a change writes nothing.
  Editor cancel;
  Start([&] { return cancel.EditExisting(owner, id, 0); });
  OnUi([&] {
    // Sensitivity is changed to 2, but SoftRight cancels, so the stored sensitivity and busy
    // values stay as they were.
    Row<COptionDword>(cancel, Editor::kRowSensitivity).SetValue(2);
    cancel.OnOptionChanged(-1, Editor::kRowSensitivity);
  });
  driver.Key(ui::key::SoftRight);
  EXPECT_EQ(Finish(), kEditorCancelled);
  EXPECT_EQ(Stored(id).sensitivity, 0u);
  EXPECT_EQ(Stored(id).busyStatus, busy);
  // A new appointment: OK creates it; Back on an untouched one creates nothing.
  Editor fresh;
  // Back on an untouched new appointment writes nothing and leaves its id at 0, while SoftLeft on
  // an untouched new one does create it.
  Start([&] { return fresh.EditNew(owner, Date(2026, 3, 13, 9), NoDate, u""); });
  driver.Key(ui::key::Back);
  EXPECT_EQ(Finish(), kEditorUnchanged);
  EXPECT_EQ(fresh.Item().id, 0u);
  Editor made;
  Start([&] { return made.EditNew(owner, Date(2026, 3, 13, 9), NoDate, u""); });
  driver.Key(ui::key::SoftLeft);
  EXPECT_EQ(Finish(), kEditorSaved);
  EXPECT_EQ(Stored(made.Item().id).start, Date(2026, 3, 13, 9));
  // An item that cannot be opened gives no dialog.
  Editor missing;
  // An unknown id returns kEditorNotOpened at once, so no Start or Finish is needed.
  EXPECT_EQ(missing.EditExisting(owner, 0x7FFFFF, 0), kEditorNotOpened);
}

TEST_P(AppointmentEditorEditions, TypingOnTheSubjectRowOpensTheEditorWithTheLetter) {
  StartUi(GetParam());
  const std::uint32_t id = SaveAppointment(u"Lunch", Date(2026, 3, 12, 12), Date(2026, 3, 12, 13));
  Editor e;
  Start([&] { return e.EditExisting(owner, id, 0); });
  answerText = u"Lunch with Ann";
  // Typing on the subject row opens the subject dialog with the current text plus the letter:
  // "Lunch" and "w" give "Lunch w".
  driver.Type(u"w");
  auto calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].text, u"Lunch w");
  EXPECT_EQ(calls[0].mode, kSubjectModeAppointment);
  OnUi([&] { EXPECT_EQ(Row<COptionText>(e, Editor::kRowSubject).Value(), u"Lunch with Ann"); });
  // A dialog left with Cancel changes nothing.
  answerResult = 0;
  driver.Key(ui::key::Return);
  EXPECT_EQ(Calls().size(), 1u);
  driver.Key(ui::key::SoftLeft);
  EXPECT_EQ(Finish(), kEditorSaved);
  EXPECT_EQ(Stored(id).subject.View(), u"Lunch with Ann");
}

TEST_P(AppointmentEditorEditions, AFailedSaveShowsTheErrorAndKeepsTheEdits) {
  StartUi(GetParam());
  const std::uint32_t id = SaveAppointment(u"Gone", Date(2026, 3, 12, 12), Date(2026, 3, 12, 13));
  Editor e;
  Start([&] { return e.EditExisting(owner, id, 0); });
  // The item is deleted before the save. The queued OK answers the error box, and the save leaves
  // the editor open with the new subject kept and LastSave set to kNotFound. The box text carries
  // the "(07)" code under the "Daymire" caption.
  ASSERT_TRUE(conn->DeleteItem(id));  // deleted elsewhere while being edited
  answerText = u"Still here";
  OnUi([&] { e.OnOptionAction(0, Editor::kRowSubject, 0); });
  ui::AnswerMessageBox(ui::answer::Ok);
  driver.Key(ui::key::SoftLeft);
  EXPECT_EQ(Result(), -100);  // still open
  const auto boxes = ui::MessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, StoreErrorText(storecode::kNoLongerThere));
  EXPECT_EQ(boxes[0].caption, u"Daymire");
  EXPECT_NE(boxes[0].text.find(u"(07)"), std::u16string::npos);
  OnUi([&] {
    EXPECT_EQ(e.LastSave(), PimSaveResult::kNotFound);
    EXPECT_EQ(e.Item().subject.View(), u"Still here");
  });
  // Back tries again (and fails again); Cancel leaves.
  ui::AnswerMessageBox(ui::answer::Ok);
  driver.Key(ui::key::Back);
  EXPECT_EQ(Result(), -100);
  driver.Key(ui::key::SoftRight);
  EXPECT_EQ(Finish(), kEditorCancelled);
}

// ---- Series and occurrences ----------------------------------------------------------

TEST_F(AppointmentEditor, AnOccurrenceIsEditedAloneAndNeverWrittenToTheSeries) {
  StartUi("ppc-480x640");
  // The series repeats on Mondays from 2026-03-02, and the editor opens the occurrence on the
  // 16th.
  const RecurrenceInfo weekly = Weekly(1u << 1);
  const std::uint32_t id = SaveAppointment(u"Standup", Date(2026, 3, 2, 9), Date(2026, 3, 2, 9, 15), &weekly);
  Editor e;
  prompt.answers.push_back(ui::answer::Yes);  // only this occurrence
  Start([&] { return e.EditExisting(owner, id, Date(2026, 3, 16)); });
  OnUi([&] {
    EXPECT_TRUE(e.Item().isOccurrence);
    // An occurrence makes the series-wide rows read-only, but its dates and times stay editable.
    for (std::uint32_t row : {Editor::kRowRepeat, Editor::kRowReminder, Editor::kRowCategories,
                              Editor::kRowAttendees, Editor::kRowSensitivity})
      EXPECT_TRUE(e.RowOption(row)->ReadOnly()) << row;
    EXPECT_FALSE(e.RowOption(Editor::kRowStartDate)->ReadOnly());
    Row<COptionTime>(e, Editor::kRowStartTime).SetValue(10 * 60);
    e.OnOptionChanged(-1, Editor::kRowStartTime);
  });
  driver.Key(ui::key::SoftLeft);
  ASSERT_EQ(Finish(), kEditorSaved);
  plat::store::Item occurrence;
  // The occurrence is looked up at its new 10:00 start, and its end keeps the 15-minute length.
  ASSERT_TRUE(conn->GetStore()->GetOccurrence(id, Date(2026, 3, 16, 10), occurrence).ok());
  EXPECT_EQ(occurrence.Date(tag::kEnd), Date(2026, 3, 16, 10, 15));
  // The series keeps its time on the other Mondays.
  plat::store::Item other;
  ASSERT_TRUE(conn->GetStore()->GetOccurrence(id, Date(2026, 3, 23, 9), other).ok());
  plat::store::Item series;
  ASSERT_TRUE(conn->GetStore()->GetItem(id, series).ok());
  EXPECT_EQ(series.Date(tag::kStart), Date(2026, 3, 2, 9));

  // The occurrence removed while its editor is open: the save is refused and
  // the series is left as it was.
  Editor stale;
  prompt.answers.push_back(ui::answer::Yes);
  Start([&] { return stale.EditExisting(owner, id, Date(2026, 3, 23)); });
  // The occurrence is removed after its editor opened, and the log is cleared first so only this
  // save's box is counted. The save fails with kOccurrenceNotFound, and after Cancel the series
  // subject is unchanged.
  ASSERT_TRUE(conn->DeleteOccurrence(id, Date(2026, 3, 23, 9)));
  answerText = u"Moved standup";
  OnUi([&] { stale.OnOptionAction(0, Editor::kRowSubject, 0); });
  ui::ClearMessageBoxLog();
  ui::AnswerMessageBox(ui::answer::Ok);
  driver.Key(ui::key::SoftLeft);
  EXPECT_EQ(Result(), -100);
  OnUi([&] { EXPECT_EQ(stale.LastSave(), PimSaveResult::kOccurrenceNotFound); });
  ASSERT_EQ(ui::MessageBoxLog().size(), 1u);
  EXPECT_EQ(ui::MessageBoxLog()[0].text, StoreErrorText(storecode::kNoLongerThere));
  driver.Key(ui::key::SoftRight);
  EXPECT_EQ(Finish(), kEditorCancelled);
  ASSERT_TRUE(conn->GetStore()->GetItem(id, series).ok());
  EXPECT_EQ(series.Text(tag::kSubject), u"Standup");
}

TEST_F(AppointmentEditor, ASaveStoppedAtTheExceptionsQuestionKeepsTheEditorOpen) {
  StartUi("ppc-480x640");
  const RecurrenceInfo weekly = Weekly(1u << 1);
  const std::uint32_t id = SaveAppointment(u"Class", Date(2026, 3, 2, 18), Date(2026, 3, 2, 19), &weekly);
  // Removing one occurrence leaves an exception. Changing the repeat of that series then asks a
  // question, and the Cancel answer stops the save with kCancelled and no error box. The editor
  // stays open with choice 2 and the store keeps interval 1, and the queued Ok lets the next
  // SoftLeft save interval 2.
  ASSERT_TRUE(conn->DeleteOccurrence(id, Date(2026, 3, 9, 18)));  // an exception
  Editor e;
  prompt.answers.push_back(ui::answer::No);  // the series
  Start([&] { return e.EditExisting(owner, id, Date(2026, 3, 16)); });
  OnUi([&] {
    Row<COptionDword>(e, Editor::kRowRepeat).SetValue(2);  // every second week
    e.OnOptionChanged(-1, Editor::kRowRepeat);
    prompt.answers.push_back(ui::answer::Cancel);
  });
  driver.Key(ui::key::SoftLeft);
  EXPECT_EQ(Result(), -100);
  OnUi([&] {
    EXPECT_EQ(e.LastSave(), PimSaveResult::kCancelled);
    EXPECT_EQ(Row<COptionDword>(e, Editor::kRowRepeat).GetValue(), 2u);
    prompt.answers.push_back(ui::answer::Ok);
  });
  EXPECT_TRUE(ui::MessageBoxLog().empty());  // no error for a save the user stopped
  EXPECT_EQ(Stored(id).recurrence.interval, 1);
  driver.Key(ui::key::SoftLeft);
  EXPECT_EQ(Finish(), kEditorSaved);
  EXPECT_EQ(Stored(id).recurrence.interval, 2);
}

}  // namespace
