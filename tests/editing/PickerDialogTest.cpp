// The date, time and reminder pickers driven by keys and taps on both
// editions: what they give back on acceptance, None, Cancel and Back, and
// that nothing is written back unless they were accepted.
#include <gtest/gtest.h>

#include <cmath>

#include "PickerFixture.h"
#include "editing/ApptRemindSelectDlg.h"
#include "editing/DatePickerDlg.h"
#include "editing/DayGrid.h"
#include "editing/FieldSelector.h"
#include "editing/MonthSelector.h"
#include "editing/SelectorMessages.h"
#include "editing/TimeSelectDlg.h"
#include "platform/controls/Controls.h"

namespace ui = plat::ui;
using pickertest::PickerTest;

namespace {

// Fixture for the modal pickers. Each dialog runs on the UI thread through Start, and result stays
// -100 until the dialog returns.
class PickerDialogTest : public PickerTest {
 protected:
  // Opens the date picker on `date` (no None unless asked).
  void OpenDate(bool noneAllowed = false, bool daysFirst = true) {
    Start([this, noneAllowed, daysFirst] {
      // The date goes in by pointer, so the asserts can see whether the picker wrote to it.
      return PickDate(owner, kDialogTemplateCaptioned, u"Pick", &date, noneAllowed, daysFirst, 1, 1, nullptr,
                      nullptr);
    });
    // -100 means the dialog is up and waiting for input rather than having returned straight away.
    ASSERT_EQ(result.load(), -100);
  }
  long Shown() {
    return OnUi<long>([&] {
      const CDayGrid* g = CDayGrid::Of(DialogChildNow(kDayGridControlId));
      // Gives -1 when the focused top-level window has no day grid, for example after the dialog
      // has closed.
      return g ? g->Date() : -1L;
    });
  }
  // On the UI thread: the running dialog's child.
  static ui::WindowId DialogChildNow(int id) {
    // Must run on the UI thread; the top-level window of whatever has the focus is the running
    // dialog.
    return ui::ChildById(ui::TopLevelOf(ui::FocusedWindow()), id);
  }
  void TapField(ui::WindowId sel, int field, int where /* -1 below, 0 on, 1 above */) {
    const ui::Rect box =
        OnUi<ui::Rect>([&] { return CFieldSelector::Of(sel)->FieldBoxes()[static_cast<std::size_t>(field)]; });
    // A tap on the field lands 2 pixels inside its left edge at mid-height. A tap above uses half
    // of the box's top, between the control's edge and the box; a tap below lands 2 pixels under
    // the box's bottom. Both are centred horizontally.
    const int x = box.left + (where == 0 ? 2 : box.Width() / 2);
    const int y = where > 0 ? box.top / 2 : where < 0 ? box.bottom + 2 : box.top + box.Height() / 2;
    TapAt(sel, {x, y});
  }

  // The 14:30 time of day lets the tests check that picking a day keeps the time.
  double date = Date(2026, 3, 10, 14, 30);
};

TEST_P(PickerDialogTest, DatePickedByKeysKeepsTheTimeOfDay) {
  OpenDate();
  EXPECT_EQ(OnUi<std::u16string>([] { return ui::Text(ui::TopLevelOf(ui::FocusedWindow())); }), u"Pick");
  // Right moves one day (10 to 11) and Down one week (11 to 18).
  driver.Key(ui::key::Right);
  driver.Key(ui::key::Down);
  EXPECT_EQ(Shown(), static_cast<long>(Date(2026, 3, 18)));
  driver.Key(ui::key::Return);
  EXPECT_EQ(Finish(), kPickDateChosen);
  EXPECT_DOUBLE_EQ(date, Date(2026, 3, 18, 14, 30));
}

TEST_P(PickerDialogTest, DatePickedByTappingADay) {
  OpenDate();
  const ui::WindowId grid = DialogChild(kDayGridControlId);
  const DayGridGeometry geo = OnUi<DayGridGeometry>([&] { return CDayGrid::Of(grid)->Geometry(); });
  // The grid begins on 23 February. February 2026 has 28 days, so the 1st of March is cell 6 and
  // cell 30 is 25 March. The tap both picks the day and closes the dialog.
  const ui::Rect cell = geo.cells[30];  // Monday 23 February + 30 days
  TapAt(grid, {cell.left + cell.Width() / 2, cell.top + cell.Height() / 2});
  EXPECT_EQ(Finish(), kPickDateChosen);
  EXPECT_DOUBLE_EQ(date, Date(2026, 3, 25, 14, 30));
}

TEST_P(PickerDialogTest, DateBackAcceptsCancelAndNoneWriteNothing) {
  OpenDate();
  driver.Key(ui::key::Right);
  // Back accepts the shown day. Each later run opens on the date written by the run before it, so
  // the following Cancel and None runs must leave it at the 11th.
  driver.Key(ui::key::Back);
  EXPECT_EQ(Finish(), kPickDateChosen);
  EXPECT_DOUBLE_EQ(date, Date(2026, 3, 11, 14, 30));

  OpenDate();
  driver.Key(ui::key::Right);
  // Without None allowed the right soft key is Cancel; with it (next run) the same key is None.
  SoftKey(false);  // Cancel
  EXPECT_EQ(Finish(), kPickDateCancelled);
  EXPECT_DOUBLE_EQ(date, Date(2026, 3, 11, 14, 30));

  OpenDate(true);
  driver.Key(ui::key::Right);
  SoftKey(false);  // None
  EXPECT_EQ(Finish(), kPickDateNone);
  EXPECT_DOUBLE_EQ(date, Date(2026, 3, 11, 14, 30));

  OpenDate(true);
  // Left from the 11th gives the 10th, which Done writes back.
  driver.Key(ui::key::Left);
  SoftKey(true);  // Done
  EXPECT_EQ(Finish(), kPickDateChosen);
  EXPECT_DOUBLE_EQ(date, Date(2026, 3, 10, 14, 30));
}

TEST_P(PickerDialogTest, MonthSelectorCutsTheDayToTheMonth) {
  date = Date(2026, 1, 31);
  OpenDate(false, false);  // the month selector has the focus first
  // Up from 31 January moves to February and cuts the day to 28, since 2026 is not a leap year;
  // 2025 is not either, so the year step keeps the 28th.
  driver.Key(ui::key::Up);
  EXPECT_EQ(Shown(), static_cast<long>(Date(2026, 2, 28)));
  driver.Key(ui::key::Right);  // the year
  driver.Key(ui::key::Down);
  EXPECT_EQ(Shown(), static_cast<long>(Date(2025, 2, 28)));
  // The star goes to today and gives the grid the focus.
  driver.Key(ui::key::Star);
  EXPECT_EQ(Shown(), static_cast<long>(Date(2026, 3, 10)));
  EXPECT_EQ(OnUi<int>([] { return ui::ControlId(ui::FocusedWindow()); }), kDayGridControlId);
  driver.Key(ui::key::Return);
  EXPECT_EQ(Finish(), kPickDateChosen);
  // The starting date had no time of day, so midnight is written back.
  EXPECT_DOUBLE_EQ(date, Date(2026, 3, 10));
}

TEST_P(PickerDialogTest, DateWithoutADayStartsOnToday) {
  // This value stands for a date-less field; the grid then opens on the fixed today, and Cancel
  // leaves the value untouched.
  date = 949998.0;  // no date
  OpenDate();
  EXPECT_EQ(Shown(), static_cast<long>(Date(2026, 3, 10)));
  SoftKey(false);
  EXPECT_EQ(Finish(), kPickDateCancelled);
  EXPECT_DOUBLE_EQ(date, 949998.0);
  // After the dialog closes, the day grid class is reported as unregistered even though the
  // fixture registered it.
  EXPECT_FALSE(OnUi<bool>([] { return CDayGrid::IsRegistered(); }));
}

TEST_P(PickerDialogTest, TimePickerAcceptNoneCancelAndBack) {
  CTimeSelectDlg dlg;
  int out = -1;
  bool none = true;
  // 600 minutes is 10:00. Up steps the hour field, so 660 comes back with none cleared. Run
  // returns 1 on acceptance and on None, and 0 on Cancel.
  Start([&] { return dlg.Run(owner, 600, u"Start", &out, false, true, &none); });
  const ui::WindowId sel = DialogChild(kSelectorControlId);
  ASSERT_TRUE(sel);
  driver.Key(ui::key::Up);
  SoftKey(true);
  EXPECT_EQ(Finish(), 1);
  EXPECT_EQ(out, 660);
  EXPECT_FALSE(none);

  CTimeSelectDlg dlg2;
  Start([&] { return dlg2.Run(owner, 600, u"Start", &out, false, true, &none); });
  driver.Key(ui::key::Up);
  SoftKey(false);  // None
  EXPECT_EQ(Finish(), 1);
  EXPECT_TRUE(none);
  // None writes the starting value 600 over the 660 left in out.
  EXPECT_EQ(out, 600);

  CTimeSelectDlg dlg3;
  out = -1;
  none = false;
  Start([&] { return dlg3.Run(owner, 600, u"Start", &out, false, false, &none); });
  driver.Key(ui::key::Up);
  SoftKey(false);  // Cancel
  EXPECT_EQ(Finish(), 0);
  // Cancel leaves out untouched at -1.
  EXPECT_EQ(out, -1);

  // Back accepts with the value shown.
  CTimeSelectDlg dlg4;
  Start([&] { return dlg4.Run(owner, 600, u"Start", &out, false, false, &none); });
  driver.Key(ui::key::Right);
  // Right moves to the minute field, and Down wraps the minute within the hour without carrying:
  // 10:00 becomes 10:59, which is 659.
  driver.Key(ui::key::Down);
  driver.Key(ui::key::Back);
  EXPECT_EQ(Finish(), 1);
  EXPECT_EQ(out, 659);
  EXPECT_FALSE(none);
}

TEST_P(PickerDialogTest, TimePickerByTapsAndNow) {
  CTimeSelectDlg dlg;
  int out = -1;
  bool none = false;
  // With the fifth argument true, the dialog starts from the fixed clock time 09:00, not from
  // 5000; the taps then make 09:01 and then 08:01, which is 481.
  Start([&] { return dlg.Run(owner, 5000, u"Start", &out, true, false, &none); });
  const ui::WindowId sel = DialogChild(kSelectorControlId);
  // Centred below the title strip.
  const ui::Rect r = OnUi<ui::Rect>([&] { return ui::WindowRect(sel); });
  const int screen = OnUi<int>([] { return ui::ScreenSize().cx; });
  // Within one pixel of the screen's horizontal centre, allowing for odd widths.
  EXPECT_LE(std::abs((r.left + r.right) / 2 - screen / 2), 1);
  EXPECT_GT(r.top, CurrentTitleStripMetrics().height);
  TapField(sel, 1, 0);   // the minute
  TapField(sel, 1, 1);   // +1
  TapField(sel, 0, 0);   // the hour
  TapField(sel, 0, -1);  // -1
  SoftKey(true);
  EXPECT_EQ(Finish(), 1);
  EXPECT_EQ(out, 8 * 60 + 1);  // now was 09:00
}

TEST_P(PickerDialogTest, ReminderPickerStepsAndReturnsMinutes) {
  CApptRemindSelectDlg dlg;
  int out = -1;
  bool none = false;
  Start([&] { return dlg.Run(owner, 15, u"Reminder", &out, false, &none); });
  // Return behaves differently on the two editions. On the keypad edition it steps 15 to 30 and
  // the dialog stays open, so result is still -100; on the touch edition it accepts the unchanged
  // 15.
  driver.Key(ui::key::Return);
  if (Keypad()) {
    // Enter steps on the keypad; Done accepts.
    EXPECT_EQ(result.load(), -100);
    SoftKey(true);
    EXPECT_EQ(Finish(), 1);
    EXPECT_EQ(out, 30);
  } else {
    // On the touch edition Enter is the dialog's OK.
    EXPECT_EQ(Finish(), 1);
    EXPECT_EQ(out, 15);
  }

  CApptRemindSelectDlg dlg2;
  Start([&] { return dlg2.Run(owner, 2880, u"Reminder", &out, true, &none); });
  const ui::WindowId sel = DialogChild(kSelectorControlId);
  // 2880 minutes is 2 days. A tap above the field steps it to 3 days (4320 minutes), and Back
  // accepts that value.
  TapField(sel, 0, 1);
  driver.Key(ui::key::Back);
  EXPECT_EQ(Finish(), 1);
  EXPECT_EQ(out, 3 * 1440);
  EXPECT_FALSE(none);

  CApptRemindSelectDlg dlg3;
  out = -1;
  Start([&] { return dlg3.Run(owner, 60, u"Reminder", &out, false, &none); });
  driver.Key(ui::key::Up);
  SoftKey(false);  // Cancel
  // Cancel returns 0 and leaves the -1 set just before.
  EXPECT_EQ(Finish(), 0);
  EXPECT_EQ(out, -1);

  CApptRemindSelectDlg dlg4;
  Start([&] { return dlg4.Run(owner, 60, u"Reminder", &out, true, &none); });
  SoftKey(false);  // None
  EXPECT_EQ(Finish(), 1);
  EXPECT_TRUE(none);
  // None writes the starting 60 over the -1 left by the cancelled run.
  EXPECT_EQ(out, 60);
}

}  // namespace

// Each dialog test runs once for every edition listed in kEditions.
INSTANTIATE_TEST_SUITE_P(Editions, PickerDialogTest, ::testing::ValuesIn(pickertest::kEditions));
