// The day grid: its cells for each first day of the week, keys (Up into the
// month selector), the month selector following the date, taps, painting.
#include <gtest/gtest.h>

#include "PickerFixture.h"
#include "editing/DayGrid.h"
#include "editing/MonthSelector.h"
#include "editing/SelectorMessages.h"
#include "platform/controls/Controls.h"

namespace ui = plat::ui;
using pickertest::PickerTest;

namespace {

class DayGridTest : public PickerTest {
 protected:
  void SetUp() override {
    PickerTest::SetUp();
    month = MakeControl(kMonthSelectorClass, kMonthSelectorControlId, ui::Rect{0, 0, 240, 60});
    grid = MakeControl(kDayGridClass, kDayGridControlId, ui::Rect{5, 62, 235, 260});
    ASSERT_TRUE(month);
    ASSERT_TRUE(grid);
    // The owner records the grid's messages.
    ui->Call([&] {
      previous = ui::SetProc(owner, [this](ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
        if (m == kMsgDayGridAccept || m == kMsgDayGridCancel) {
          told.push_back(m);
          return std::intptr_t{0};
        }
        return ui::CallProc(previous, w, m, wp, lp);
      });
    });
  }
  void SetDay(int y, int m, int d) {
    ui->Call([&] {
      CDayGrid::Of(grid)->SetDate(static_cast<long>(Date(y, m, d)));
      ui::SetFocusTo(grid);
    });
  }
  long Day() { return OnUi<long>([&] { return CDayGrid::Of(grid)->Date(); }); }
  std::pair<int, int> MonthShown() {
    return OnUi<std::pair<int, int>>([&] {
      const CMonthSelector* s = CMonthSelector::Of(month);
      return std::make_pair(s->Year(), s->Month());
    });
  }
  ui::WindowId Focus() { return OnUi<ui::WindowId>([] { return ui::FocusedWindow(); }); }

  ui::WindowId month, grid;
  ui::WindowProc previous;
  std::vector<std::uint32_t> told;  // window thread only while the test runs it
};

TEST_P(DayGridTest, FirstCellIsTheWeeksStartOnOrBeforeTheFirst) {
  // 1 March 2026 is a Sunday.
  const long first = static_cast<long>(Date(2026, 3, 1));
  EXPECT_EQ(CDayGrid::FirstCellOf(first + 9, 0), first);
  EXPECT_EQ(CDayGrid::FirstCellOf(first + 9, 1), first - 6);
  EXPECT_EQ(CDayGrid::FirstCellOf(first + 9, 6), first - 1);
  ui->Call([&] { CDayGrid::Of(grid)->SetFirstWeekday(3); });
  EXPECT_EQ(OnUi<int>([&] { return CDayGrid::Of(grid)->FirstWeekday(); }), 1);
}

TEST_P(DayGridTest, UpInTheFirstWeekGoesToTheMonthSelector) {
  SetDay(2026, 3, 5);
  driver.Key(ui::key::Up);
  EXPECT_EQ(Day(), static_cast<long>(Date(2026, 3, 5)));
  EXPECT_EQ(Focus(), month);
  SetDay(2026, 3, 15);
  driver.Key(ui::key::Up);
  EXPECT_EQ(Day(), static_cast<long>(Date(2026, 3, 8)));
  EXPECT_EQ(Focus(), grid);
}

TEST_P(DayGridTest, KeysMoveTheDateAndTheMonthSelectorFollows) {
  SetDay(2026, 3, 31);
  driver.Key(ui::key::Right);
  EXPECT_EQ(Day(), static_cast<long>(Date(2026, 4, 1)));
  EXPECT_EQ(MonthShown(), std::make_pair(2026, 4));
  driver.Key(ui::key::Left);
  EXPECT_EQ(MonthShown(), std::make_pair(2026, 3));
  driver.Key(ui::key::Down);
  EXPECT_EQ(Day(), static_cast<long>(Date(2026, 4, 7)));
  driver.Key(ui::key::Star);
  EXPECT_EQ(Day(), static_cast<long>(Date(2026, 3, 10)));
  EXPECT_EQ(MonthShown(), std::make_pair(2026, 3));
  // The grid keeps to the years it can show.
  SetDay(1900, 1, 1);
  driver.Key(ui::key::Left);
  EXPECT_EQ(Day(), static_cast<long>(Date(1900, 1, 1)));
  driver.Key(ui::key::Return);
  ASSERT_EQ(OnUi<std::size_t>([&] { return told.size(); }), 1u);
}

TEST_P(DayGridTest, TapOnADayChoosesIt) {
  SetDay(2026, 3, 10);
  const DayGridGeometry geo = OnUi<DayGridGeometry>([&] { return CDayGrid::Of(grid)->Geometry(); });
  // First day of the week is Monday by default; cell 0 is 23 February, cell 8 is 3 March.
  const ui::Rect cell = geo.cells[8];
  TapAt(grid, {cell.left + cell.Width() / 2, cell.top + cell.Height() / 2});
  EXPECT_EQ(Day(), static_cast<long>(Date(2026, 3, 3)));
  EXPECT_EQ(OnUi<std::vector<std::uint32_t>>([&] { return told; }), std::vector<std::uint32_t>{kMsgDayGridAccept});
}

TEST_P(DayGridTest, PaintsTheCurrentDayAndToday) {
  SetDay(2026, 3, 12);
  const DayGridGeometry geo = OnUi<DayGridGeometry>([&] { return CDayGrid::Of(grid)->Geometry(); });
  // Monday 23 February first: 12 March is cell 17, today (10 March) cell 15.
  const auto corner = [&](int i, int inset) {
    const ui::Rect& r = geo.cells[static_cast<std::size_t>(i)];
    return OnScreen(grid, {r.left + inset, r.top + inset});
  };
  auto p = corner(17, 1);
  EXPECT_EQ(Pixel(p.x, p.y), ui::kHighlightColor);
  p = corner(15, 0);
  EXPECT_EQ(Pixel(p.x, p.y), plat::gdi::kBlack);
  p = corner(15, 2);
  EXPECT_EQ(Pixel(p.x, p.y), plat::gdi::kWhite);
  p = corner(16, 1);
  EXPECT_EQ(Pixel(p.x, p.y), plat::gdi::kWhite);
  // Without the focus the current day is grey.
  ui->Call([&] { ui::SetFocusTo(month); });
  p = corner(17, 1);
  EXPECT_EQ(Pixel(p.x, p.y), 0xC0C0C0u);
  // Today chosen: its inside is highlighted within the black frame.
  SetDay(2026, 3, 10);
  p = corner(15, 2);
  EXPECT_EQ(Pixel(p.x, p.y), ui::kHighlightColor);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Editions, DayGridTest, ::testing::ValuesIn(pickertest::kEditions));
