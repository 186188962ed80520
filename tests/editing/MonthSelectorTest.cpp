// The month selector: its wraps, the star key, what it tells its parent, and
// its painting.
#include <gtest/gtest.h>

#include "PickerFixture.h"
#include "editing/MonthSelector.h"
#include "editing/SelectorMessages.h"
#include "platform/controls/Controls.h"

namespace ui = plat::ui;
using pickertest::PickerTest;

namespace {

// Fixture holding one month selector made as a focused child of the owner window, so keys sent by
// the driver reach it.
class MonthSelectorTest : public PickerTest {
 protected:
  void SetUp() override {
    PickerTest::SetUp();
    // The top of 10 leaves room above the field boxes, so taps at half a box's top still land
    // inside the control.
    sel = MakeControl(kMonthSelectorClass, kMonthSelectorControlId, ui::Rect{0, 10, 240, 90});
    ASSERT_TRUE(sel);
  }
  void Set(int y, int m, int d = 1) {
    // The date travels in the wide parameter as its whole-day part, because the cast drops any
    // fraction. Taking the focus away and giving it back lets each case start from a fresh focus
    // arrival; the cases rely on the month field being active unless they press Right.
    ui->Call([&] {
      ui::Send(sel, kMsgMonthSet, static_cast<std::uintptr_t>(Date(y, m, d)), 0);
      ui::SetFocusTo(owner);
      ui::SetFocusTo(sel);
    });
  }
  std::pair<int, int> Shown() {
    // Reads the shown year and month on the UI thread, where the control's state lives.
    return OnUi<std::pair<int, int>>([&] {
      const CMonthSelector* s = CMonthSelector::Of(sel);
      return std::make_pair(s->Year(), s->Month());
    });
  }
  ui::WindowId sel;
};

TEST_P(MonthSelectorTest, StartsOnTodaysMonthAndGivesTheFirstDay) {
  // The fixture fixes the clock at 10 March 2026, so the selector starts on 2026-3 and reports the
  // 1st of that month.
  EXPECT_EQ(Shown(), std::make_pair(2026, 3));
  const std::int32_t first = OnUi<std::int32_t>([&] {
    std::int32_t d = 0;
    // The get message writes its answer through the pointer passed in the wide parameter.
    ui::Send(sel, kMsgMonthGet, reinterpret_cast<std::uintptr_t>(&d), 0);
    return d;
  });
  EXPECT_EQ(first, static_cast<std::int32_t>(Date(2026, 3, 1)));
}

TEST_P(MonthSelectorTest, MonthsRunIntoYearsAndYearsWrapWithinTheRange) {
  struct Case {
    int year, month;
    bool onYear;
    std::uint32_t key;
    int expectYear, expectMonth;
  };
  // Years run from 1900 to 2999. Down on January 1900 wraps to December 2999, and Up on December
  // 2026 carries into January 2027. On the year field (reached with Right) the month is kept: Up
  // on 2999-5 gives 1900-5.
  const Case cases[] = {
      {1900, 1, false, ui::key::Down, 2999, 12}, {2026, 12, false, ui::key::Up, 2027, 1},
      {2026, 1, false, ui::key::Down, 2025, 12}, {2999, 12, false, ui::key::Up, 1900, 1},
      {2999, 5, true, ui::key::Up, 1900, 5},     {1900, 5, true, ui::key::Down, 2999, 5},
  };
  for (const Case& c : cases) {
    Set(c.year, c.month);
    if (c.onYear) driver.Key(ui::key::Right);
    // Taking the count before the key checks that each key sends exactly one change notification
    // to the owner.
    const int before = ownerCommands.load();
    driver.Key(c.key);
    EXPECT_EQ(Shown(), std::make_pair(c.expectYear, c.expectMonth)) << c.year << "-" << c.month;
    EXPECT_EQ(ownerCommands.load(), before + 1);
    EXPECT_EQ(lastOwnerCommand.load(),
              static_cast<std::uint32_t>(ui::MakeParam(kMonthSelectorControlId, kMonthChanged)));
  }
}

TEST_P(MonthSelectorTest, StarGoesToTodayAndSaysSo) {
  Set(2001, 7);
  // Star jumps to the fixed today and sends kMonthToday rather than kMonthChanged.
  driver.Key(ui::key::Star);
  EXPECT_EQ(Shown(), std::make_pair(2026, 3));
  EXPECT_EQ(lastOwnerCommand.load(), static_cast<std::uint32_t>(ui::MakeParam(kMonthSelectorControlId, kMonthToday)));
}

TEST_P(MonthSelectorTest, TapsAndPainting) {
  Set(2026, 3);
  const ui::Rect month = OnUi<ui::Rect>([&] { return CMonthSelector::Of(sel)->FieldBoxes()[0]; });
  const ui::Rect year = OnUi<ui::Rect>([&] { return CMonthSelector::Of(sel)->FieldBoxes()[1]; });
  // A tap above the month box steps the month up (3 to 4) and makes the month field the active
  // one.
  TapAt(sel, {month.left + month.Width() / 2, month.top / 2});
  EXPECT_EQ(Shown(), std::make_pair(2026, 4));
  auto p = OnScreen(sel, {month.left + 1, month.top + month.Height() / 2});
  // One pixel inside the box's left edge shows whether the field is drawn as active.
  EXPECT_EQ(Pixel(p.x, p.y), ui::kHighlightColor);
  TapAt(sel, {year.left + 1, year.top + year.Height() / 2});
  // The first tap activates the year and the second, below it, steps the year down (2026 to 2025);
  // the highlight leaves the month for the year.
  TapAt(sel, {year.left + year.Width() / 2, year.bottom + 2});
  EXPECT_EQ(Shown(), std::make_pair(2025, 4));
  EXPECT_EQ(Pixel(p.x, p.y), plat::gdi::kWhite);
  p = OnScreen(sel, {year.left + 1, year.top + year.Height() / 2});
  EXPECT_EQ(Pixel(p.x, p.y), ui::kHighlightColor);
}

}  // namespace

// Each test runs once for every edition listed in kEditions.
INSTANTIATE_TEST_SUITE_P(Editions, MonthSelectorTest, ::testing::ValuesIn(pickertest::kEditions));
