// The time selector on a 12-hour (en-US) and a 24-hour (de-DE) clock: the
// texts shown, the digit rules, the wraps, Enter's quarter steps, the AM/PM
// mark, taps and its painting.
#include <gtest/gtest.h>

#include "PickerFixture.h"
#include "editing/SelectorMessages.h"
#include "editing/TimeSelector.h"
#include "platform/controls/Controls.h"
#include "platform/locale/Locale.h"
#include "platform/time/Time.h"

namespace ui = plat::ui;
using pickertest::PickerTest;

namespace {

// Fixture for one time selector control; each helper that touches the control runs on the UI
// thread through ui->Call or OnUi, while key and tap input goes through the driver.
class TimeSelectorTest : public PickerTest {
 protected:
  // The locale is set before the control is made, so the control starts with that locale's clock;
  // a later locale change needs kMsgSelectorRefresh, as the first test shows.
  void Make(const char* locale) {
    plat::locale::SetCurrentLocale(locale);
    sel = MakeControl(kTimeSelectorClass, kSelectorControlId, ui::Rect{10, 10, 230, 90});
    ASSERT_TRUE(sel);
  }
  // Focus moves to the owner and back after the set, and the tests rely on the hour field being
  // the active one afterwards: digits typed and Left pressed right after Set act from the hour.
  void Set(int hour, int minute) {
    plat::LocalTime t;
    t.hour = hour;
    t.minute = minute;
    ui->Call([&] {
      ui::Send(sel, kMsgSelectorSet, 0, reinterpret_cast<std::intptr_t>(&t));
      ui::SetFocusTo(owner);
      ui::SetFocusTo(sel);
    });
  }
  // kMsgSelectorGet fills the LocalTime through the pointer in the last argument and must report
  // 1.
  std::pair<int, int> Get() {
    return OnUi<std::pair<int, int>>([&] {
      plat::LocalTime t;
      EXPECT_EQ(ui::Send(sel, kMsgSelectorGet, 0, reinterpret_cast<std::intptr_t>(&t)), 1);
      return std::make_pair(t.hour, t.minute);
    });
  }
  // The mark is appended only on a 12-hour clock, so 13:00 reads "1:00 PM" on en-US and "13:00" on
  // de-DE.
  std::u16string Shown() {
    return OnUi<std::u16string>([&] {
      const CTimeSelector* s = CTimeSelector::Of(sel);
      return s->HourText() + u":" + s->MinuteText() + (s->Clock24() ? u"" : u" " + s->MarkText());
    });
  }
  // Keypad editions get each digit as its own key code; the others get the digits as typed text.
  void TypeDigits(const std::u16string& digits) {
    if (Keypad()) {
      for (char16_t c : digits) driver.Key(static_cast<std::uint32_t>(c));
    } else {
      driver.Type(digits);
    }
  }
  // On editions without a keypad the action key is pressed before Return.
  void StepEnter() {
    if (!Keypad()) driver.Key(kActionKey);
    driver.Key(ui::key::Return);
  }
  // Field index 0 is the hour, 1 the minute and 2 the mark, as the tap and paint tests use them.
  ui::Rect Box(int field) {
    return OnUi<ui::Rect>([&] { return CTimeSelector::Of(sel)->FieldBoxes()[static_cast<std::size_t>(field)]; });
  }
  ui::WindowId sel;
};

TEST_P(TimeSelectorTest, TwelveHourTextsAndLocaleClock) {
  Make("en-US");
  EXPECT_FALSE(OnUi<bool>([&] { return CTimeSelector::Of(sel)->Clock24(); }));
  // Made at the clock's time (09:00).
  EXPECT_EQ(Get(), std::make_pair(9, 0));
  // Hour 0 reads as 12 AM and 12 as 12 PM, and single-digit 12-hour values have no leading zero.
  const std::pair<std::pair<int, int>, std::u16string> cases[] = {
      {{0, 5}, u"12:05 AM"}, {{12, 30}, u"12:30 PM"}, {{13, 0}, u"1:00 PM"}, {{23, 59}, u"11:59 PM"}};
  for (const auto& [time, text] : cases) {
    Set(time.first, time.second);
    EXPECT_EQ(Shown(), text);
  }
  // After de-DE and a refresh, the hour is padded to two digits and no mark is shown.
  ui->Call([&] { plat::locale::SetCurrentLocale("de-DE"); ui::Send(sel, kMsgSelectorRefresh, 0, 0); });
  Set(7, 5);
  EXPECT_EQ(Shown(), u"07:05");
}

TEST_P(TimeSelectorTest, TwelveHourDigitsKeepTheHalfOfTheDay) {
  Make("en-US");
  struct Case {
    int hour;
    std::u16string digits;
    int expectHour;
  };
  // Typed hours stay in the current half of the day: 7 at 20:30 gives 19, and 10 at 14:30 gives
  // 22. The 16 "19" case gives 19, which is no 12-hour value, so the 9 alone is used and it lands
  // in the afternoon as 21.
  const Case cases[] = {
      {15, u"12", 12},  // afternoon: 12 PM
      {9, u"12", 0},    // morning: 12 AM
      {9, u"0", 9},     // a first 0 does nothing
      {9, u"7", 7},     {20, u"7", 19}, {9, u"11", 11}, {14, u"10", 22},
      {9, u"15", 5},    // 15 is no hour: the 5 alone
      {16, u"19", 21},
  };
  for (const Case& c : cases) {
    Set(c.hour, 30);
    TypeDigits(c.digits);
    EXPECT_EQ(Get(), std::make_pair(c.expectHour, 30)) << c.hour << " " << std::string(c.digits.begin(), c.digits.end());
  }
}

TEST_P(TimeSelectorTest, TwentyFourHourAndMinuteDigits) {
  Make("de-DE");
  Set(9, 30);
  // Digits build up while the result is a valid hour; a digit that would overflow the hour starts
  // a new value.
  TypeDigits(u"23");
  EXPECT_EQ(Get().first, 23);
  TypeDigits(u"4");  // 234 is no hour: 4
  EXPECT_EQ(Get().first, 4);
  // Right moves to the minute field, where 5 then 9 gives 59, and 597 gives 7.
  driver.Key(ui::key::Right);
  TypeDigits(u"5");
  EXPECT_EQ(Get().second, 5);
  TypeDigits(u"9");
  EXPECT_EQ(Get().second, 59);
  TypeDigits(u"7");  // 597: 7
  EXPECT_EQ(Get().second, 7);
}

TEST_P(TimeSelectorTest, StepsWrapAndEnterGoesByQuarters) {
  Make("en-US");
  Set(23, 0);
  // Up at 23 wraps to 0 and Down wraps back, and the minute stays as it is.
  driver.Key(ui::key::Up);
  EXPECT_EQ(Get(), std::make_pair(0, 0));
  driver.Key(ui::key::Down);
  EXPECT_EQ(Get(), std::make_pair(23, 0));
  Set(10, 59);
  // The minute wraps on its own: 59 stepped Up gives 0 and the hour stays 10.
  driver.Key(ui::key::Right);
  driver.Key(ui::key::Up);
  EXPECT_EQ(Get(), std::make_pair(10, 0));
  driver.Key(ui::key::Down);
  EXPECT_EQ(Get(), std::make_pair(10, 59));
  // Enter moves to the next quarter past the current minute: 7 gives 15, 44 gives 45, an exact 15
  // moves on to 30, and 59 or 45 wrap to 0 with no carry into the hour.
  const std::pair<int, int> quarters[] = {{59, 0}, {7, 15}, {15, 30}, {44, 45}, {45, 0}};
  for (const auto& [minute, after] : quarters) {
    Set(10, minute);
    driver.Key(ui::key::Right);
    StepEnter();
    EXPECT_EQ(Get(), std::make_pair(10, after)) << minute;
  }
  // The mark: Up, Down, Enter and a digit each move by twelve hours.
  Set(10, 0);
  driver.Key(ui::key::Left);  // from the hour, Left wraps to the mark
  driver.Key(ui::key::Up);
  EXPECT_EQ(Get().first, 22);
  driver.Key(ui::key::Down);
  EXPECT_EQ(Get().first, 10);
  StepEnter();
  EXPECT_EQ(Get().first, 22);
  TypeDigits(u"3");
  EXPECT_EQ(Get().first, 10);
}

TEST_P(TimeSelectorTest, TapsStepTheFocusedFieldAndToggleTheMark) {
  Make("en-US");
  Set(10, 20);
  const ui::Rect hour = Box(0);
  // A tap above the focused hour box steps it up (10 to 11), and a tap just below it steps it
  // down.
  TapAt(sel, {hour.left + hour.Width() / 2, hour.top / 2});
  EXPECT_EQ(Get(), std::make_pair(11, 20));
  TapAt(sel, {hour.left + hour.Width() / 2, hour.bottom + 2});
  EXPECT_EQ(Get(), std::make_pair(10, 20));
  const ui::Rect mark = Box(2);
  TapAt(sel, {mark.left + 2, mark.top + mark.Height() / 2});  // focuses the mark
  EXPECT_EQ(Get().first, 10);
  TapAt(sel, {mark.left + 2, mark.top + mark.Height() / 2});  // and now toggles it
  EXPECT_EQ(Get().first, 22);
  TapAt(sel, {mark.left + mark.Width() / 2, mark.bottom + 2});
  EXPECT_EQ(Get().first, 10);
}

TEST_P(TimeSelectorTest, PaintsTheFocusedFieldHighlighted) {
  Make("en-US");
  Set(10, 20);
  // The minute field is focused, and pixels are sampled one pixel inside each box's left edge at
  // mid height.
  driver.Key(ui::key::Right);
  const auto at = [&](const ui::Rect& r) { return OnScreen(sel, {r.left + 1, r.top + r.Height() / 2}); };
  auto p = at(Box(1));
  EXPECT_EQ(Pixel(p.x, p.y), ui::kHighlightColor);
  p = at(Box(0));
  EXPECT_EQ(Pixel(p.x, p.y), plat::gdi::kWhite);
  p = at(Box(2));
  EXPECT_EQ(Pixel(p.x, p.y), plat::gdi::kWhite);
}

}  // namespace

// Every test runs once for each edition in kEditions.
INSTANTIATE_TEST_SUITE_P(Editions, TimeSelectorTest, ::testing::ValuesIn(pickertest::kEditions));
