// The reminder lead-time selector: setting and reading minutes, stepping,
// the quarter-hour steps of Enter, typed digits, taps and its painting.
#include <gtest/gtest.h>

#include "PickerFixture.h"
#include "editing/ReminderSelector.h"
#include "editing/SelectorMessages.h"
#include "platform/controls/Controls.h"

namespace ui = plat::ui;
using pickertest::PickerTest;

namespace {

// Adds to the picker fixture one reminder selector in the owner window, focused by MakeControl,
// and helpers that read its state on the UI thread.
class ReminderSelectorTest : public PickerTest {
 protected:
  void SetUp() override {
    PickerTest::SetUp();
    sel = MakeControl(kReminderSelectorClass, kSelectorControlId, ui::Rect{10, 10, 230, 90});
    ASSERT_TRUE(sel);
  }
  // kMsgSelectorSet takes the minutes in wParam; the call waits until the UI thread has handled
  // it.
  void Set(int minutes) {
    ui->Call([&] { ui::Send(sel, kMsgSelectorSet, static_cast<std::uintptr_t>(minutes), 0); });
  }
  // kMsgSelectorGet writes the minutes through the pointer in wParam and is expected to return 1;
  // -1 remains if nothing is written.
  std::int32_t Minutes() {
    return OnUi<std::int32_t>([&] {
      std::int32_t m = -1;
      EXPECT_EQ(ui::Send(sel, kMsgSelectorGet, reinterpret_cast<std::uintptr_t>(&m), 0), 1);
      return m;
    });
  }
  // The selector object behind the window is read only on the UI thread.
  int Number() { return OnUi<int>([&] { return CReminderSelector::Of(sel)->Number(); }); }
  int Unit() { return OnUi<int>([&] { return CReminderSelector::Of(sel)->Unit(); }); }
  int Field() { return OnUi<int>([&] { return CReminderSelector::Of(sel)->FocusedField(); }); }
  ui::Rect Box(int field) {
    return OnUi<ui::Rect>([&] { return CReminderSelector::Of(sel)->FieldBoxes()[static_cast<std::size_t>(field)]; });
  }
  // Enter as the stepping key: on the touch edition after the action key.
  void StepEnter() {
    // On the touch edition Return alone is the dialog's OK (see the test below), so the action key
    // goes first to make Return step the field.
    if (!Keypad()) driver.Key(kActionKey);
    driver.Key(ui::key::Return);
  }
  // The keypad edition gets each digit as a key press, the touch edition as typed text.
  void TypeDigits(const std::u16string& digits) {
    if (Keypad()) {
      for (char16_t c : digits) driver.Key(static_cast<std::uint32_t>(c));
    } else {
      driver.Type(digits);
    }
  }
  ui::WindowId sel;
};

// The cases show the unit is the largest one the minutes divide into: 120 is 2 hours, 2880 is 2
// days, 20160 is 2 weeks, 1500 is 25 hours because it is not whole days, and 90 and 100 stay in
// minutes. Reading back gives the same minutes that were set in every case.
TEST_P(ReminderSelectorTest, SetMinutesChoosesTheUnitAndReadsBack) {
  struct Case {
    int minutes, number, unit;
  };
  const Case cases[] = {{90, 90, 0},  {120, 2, 1},   {2880, 2, 2},  {20160, 2, 3},
                        {0, 0, 0},    {100, 100, 0}, {1500, 25, 1}, {30240, 3, 3}};
  for (const Case& c : cases) {
    Set(c.minutes);
    EXPECT_EQ(Number(), c.number) << c.minutes;
    EXPECT_EQ(Unit(), c.unit) << c.minutes;
    EXPECT_EQ(Minutes(), c.minutes);
  }
}

// In minutes 0, 20 and 30 step to the next quarter hour past them and 75 steps to 90; from 90 up
// the value wraps to 0. 120 shows as 2 hours, so Enter steps the hours number to 3 (180 minutes),
// and 98*60 is 98 hours, which wraps to 0.
TEST_P(ReminderSelectorTest, EnterStepsByQuarterHoursAndWrapsPastTheLastStep) {
  struct Case {
    int minutes, after;
  };
  // 91 to 98 minutes have no quarter step after them: they wrap as 90 does.
  const Case cases[] = {{20, 30}, {30, 45}, {0, 15}, {75, 90}, {90, 0}, {91, 0}, {98, 0}, {100, 0},
                        {120, 180}, {98 * 60, 0}};
  for (const Case& c : cases) {
    Set(c.minutes);
    StepEnter();
    EXPECT_EQ(Minutes(), c.after) << c.minutes;
  }
  // On the unit, Enter moves to the next unit.
  Set(3 * 1440);
  // With 3 days set, Right moves to the unit field; Enter then steps days to weeks and from weeks
  // wraps to minutes.
  driver.Key(ui::key::Right);
  StepEnter();
  EXPECT_EQ(Unit(), CReminderSelector::kUnitWeeks);
  StepEnter();
  EXPECT_EQ(Unit(), CReminderSelector::kUnitMinutes);
}

// On the keypad Return steps 20 to 30 and the owner gets no command; on touch the minutes stay and
// the owner gets exactly one OK command.
TEST_P(ReminderSelectorTest, EnterWithoutTheActionKeyIsTheDialogsOkOnTouch) {
  Set(20);
  driver.Key(ui::key::Return);
  if (Keypad()) {
    EXPECT_EQ(Minutes(), 30);
    EXPECT_EQ(ownerCommands.load(), 0);
  } else {
    EXPECT_EQ(Minutes(), 20);
    EXPECT_EQ(ownerCommands.load(), 1);
    EXPECT_EQ(lastOwnerCommand.load(), ui::kCommandOk);
  }
}

TEST_P(ReminderSelectorTest, DigitsMakeOneNumberOfAtMostTwo) {
  // The two typed digits replace the set 15 rather than being appended to it.
  Set(15);
  TypeDigits(u"45");
  EXPECT_EQ(Number(), 45);
  // A new focus starts a new number; 7, 5, 5 gives 75 and then 5.
  ui->Call([&] { ui::SetFocusTo(owner); ui::SetFocusTo(sel); });
  TypeDigits(u"75");
  EXPECT_EQ(Number(), 75);
  TypeDigits(u"5");
  EXPECT_EQ(Number(), 5);
  // Digits change only the number, so the unit stays minutes throughout.
  EXPECT_EQ(Unit(), CReminderSelector::kUnitMinutes);
  // Digits on the unit field change nothing.
  driver.Key(ui::key::Right);
  TypeDigits(u"3");
  EXPECT_EQ(Number(), 5);
  EXPECT_EQ(Unit(), CReminderSelector::kUnitMinutes);
}

// In the minutes unit Down from 0 gives 60 and Up from 98 gives 0. Left and Right wrap between the
// two fields while the selector is the only tab-stop control, so the focus never leaves it.
TEST_P(ReminderSelectorTest, UpDownWrapAndLeftRightMoveBetweenFields) {
  Set(0);
  driver.Key(ui::key::Down);
  EXPECT_EQ(Number(), 60);
  Set(98);
  driver.Key(ui::key::Up);
  EXPECT_EQ(Number(), 0);
  driver.Key(ui::key::Left);  // from the number, Left wraps to the unit
  EXPECT_EQ(Field(), 1);
  driver.Key(ui::key::Down);  // minutes -> weeks
  EXPECT_EQ(Unit(), CReminderSelector::kUnitWeeks);
  driver.Key(ui::key::Up);
  EXPECT_EQ(Unit(), CReminderSelector::kUnitMinutes);
  driver.Key(ui::key::Right);  // no other control: back to the number
  EXPECT_EQ(Field(), 0);
  EXPECT_EQ(OnUi<ui::WindowId>([] { return ui::FocusedWindow(); }), sel);
}

TEST_P(ReminderSelectorTest, RightOnTheUnitGoesToTheNextControl) {
  // A second tab-stop child of the owner is made after the selector; the first Right moves from
  // the number to the unit and the second leaves for that control.
  const ui::WindowId other = OnUi<ui::WindowId>([&] {
    ui::WindowParams p;
    p.className = kTimeSelectorClass;
    p.style = ui::style::Child | ui::style::Visible | ui::style::TabStop;
    p.parent = owner;
    p.rect = ui::Rect{10, 100, 230, 180};
    const ui::WindowId w = ui::MakeWindow(p);
    ui::SetFocusTo(sel);
    return w;
  });
  driver.Key(ui::key::Right);
  driver.Key(ui::key::Right);
  EXPECT_EQ(OnUi<ui::WindowId>([] { return ui::FocusedWindow(); }), other);
}

// A tap in the upper half of the space above the focused box steps it up, one just below it steps
// it down: 20 becomes 21, then two taps below give 19. A tap inside the unit box only moves the
// focus there; a tap above it then steps minutes to hours and leaves the number at 19.
TEST_P(ReminderSelectorTest, TapsAboveAndBelowTheFocusedBoxStepIt) {
  Set(20);
  const ui::Rect number = Box(0);
  TapAt(sel, {number.left + number.Width() / 2, number.top / 2});
  EXPECT_EQ(Number(), 21);
  TapAt(sel, {number.left + number.Width() / 2, number.bottom + 2});
  TapAt(sel, {number.left + number.Width() / 2, number.bottom + 2});
  EXPECT_EQ(Number(), 19);
  const ui::Rect unit = Box(1);
  TapAt(sel, {unit.left + 2, unit.top + unit.Height() / 2});
  EXPECT_EQ(Field(), 1);
  TapAt(sel, {unit.left + unit.Width() / 2, unit.top / 2});
  EXPECT_EQ(Unit(), CReminderSelector::kUnitHours);
  EXPECT_EQ(Number(), 19);
}

// One pixel just inside each box's left edge is checked: the focused field is filled with the
// highlight colour and the other is white, and once the owner has the focus both are white.
TEST_P(ReminderSelectorTest, PaintsTheFocusedFieldHighlighted) {
  Set(20);
  ui::Rect number = Box(0), unit = Box(1);
  const auto at = [&](const ui::Rect& r) { return OnScreen(sel, {r.left + 1, r.top + r.Height() / 2}); };
  auto p = at(number);
  EXPECT_EQ(Pixel(p.x, p.y), ui::kHighlightColor);
  p = at(unit);
  EXPECT_EQ(Pixel(p.x, p.y), plat::gdi::kWhite);
  driver.Key(ui::key::Right);
  p = at(unit);
  EXPECT_EQ(Pixel(p.x, p.y), ui::kHighlightColor);
  p = at(number);
  EXPECT_EQ(Pixel(p.x, p.y), plat::gdi::kWhite);
  // Without the focus nothing is highlighted.
  ui->Call([&] { ui::SetFocusTo(owner); });
  p = at(unit);
  EXPECT_EQ(Pixel(p.x, p.y), plat::gdi::kWhite);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Editions, ReminderSelectorTest, ::testing::ValuesIn(pickertest::kEditions));
