#include <gtest/gtest.h>

#include "ListFixture.h"
#include "views/WeekLayout.h"

using listtest::kMonday;
using plat::gdi::Rect;

namespace {

constexpr int kMon = static_cast<int>(kMonday);

bool Overlap(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

WeekLayoutInput Input(bool todayAtTop, bool topDown, int firstWeekday) {
  WeekLayoutInput in;
  in.width = 240;
  in.height = 268;
  in.todayAtTop = todayAtTop;
  in.topDown = topDown;
  in.firstWeekday = firstWeekday;
  in.timeline = 3;
  in.dateLineHeight = 13;
  in.widestDate = 41;
  return in;
}

TEST(WeekLayout, FirstDayFollowsTheOptions) {
  struct Case {
    int date, today, firstWeekday;
    bool todayAtTop;
    int expected;
  } const cases[] = {
      {kMon + 3, kMon, 1, false, kMon},         // Monday start
      {kMon + 3, kMon, 0, false, kMon},         // Sunday counts as Monday
      {kMon + 6, kMon, 0, false, kMon},         // ... so Sunday is the last day
      {kMon + 3, kMon, 6, false, kMon - 2},     // Saturday start
      {kMon + 5, kMon, 6, false, kMon + 5},     //   on the Saturday itself
      {kMon + 3, kMon + 2, 1, true, kMon + 2},  // today (Wednesday) at the top
      {kMon + 1, kMon + 2, 1, true, kMon - 5},  //   a Tuesday belongs to the week from the Wednesday before
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WeekFirstDay(c.date, c.today, c.firstWeekday, c.todayAtTop), c.expected)
        << "date +" << c.date - kMon << " first weekday " << c.firstWeekday << " today at top "
        << c.todayAtTop;
  }
}

// Which boxes share a column and in which order, for each arrangement.
TEST(WeekLayout, BoxesTakeTheirCellsWithSaturdayOverSunday) {
  struct Case {
    bool todayAtTop, topDown;
    int firstWeekday;
    int leftColumn[4];  // boxes whose left edge is 0, top to bottom (-1 ends)
  } const cases[] = {
      {false, false, 1, {0, 2, 4, -1}},  // rows Mon-Tue, Wed-Thu, Fri-Sat/Sun
      {false, true, 1, {0, 1, 2, -1}},   // Mon, Tue, Wed on the left
      {false, false, 6, {0, 1, 3, 5}},   // Saturday over Sunday in the first cell
      {true, false, 1, {0, 1, 3, 5}},    // the first day across the top
      {true, true, 1, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.todayAtTop << c.topDown << c.firstWeekday);
    const WeekLayout layout = ComputeWeekLayout(Input(c.todayAtTop, c.topDown, c.firstWeekday));
    ASSERT_TRUE(layout.valid);
    std::vector<int> left;
    for (int i = 0; i < kWeekDays; ++i) {
      const Rect& b = layout.boxes[i].box;
      EXPECT_FALSE(b.IsEmpty());
      EXPECT_GE(b.left, 0);
      EXPECT_LE(b.right, 240);
      EXPECT_LE(b.bottom, 268);
      if (b.left == 0) left.push_back(i);
      for (int j = 0; j < i; ++j) EXPECT_FALSE(Overlap(b, layout.boxes[j].box)) << i << " and " << j;
      // The parts lie in their box; the items below the date line.
      EXPECT_GE(layout.boxes[i].items.top, layout.boxes[i].dateLine.bottom);
      EXPECT_LE(layout.boxes[i].dateLine.bottom, b.bottom);
    }
    std::vector<int> expected;
    for (int k : c.leftColumn)
      if (k >= 0) expected.push_back(k);
    EXPECT_EQ(left, expected);
    if (c.todayAtTop) {
      EXPECT_EQ(layout.boxes[0].box.Width(), 240);
    }
  }
  // Saturday and Sunday share a cell, one exact pixel apart.
  const WeekLayout mon = ComputeWeekLayout(Input(false, false, 1));
  EXPECT_EQ(mon.boxes[5].box.left, mon.boxes[6].box.left);
  EXPECT_EQ(mon.boxes[6].box.top, mon.boxes[5].box.bottom + 1);
  EXPECT_EQ(mon.boxes[4].box.top, mon.boxes[5].box.top);
  // The columns: one exact pixel between them.
  EXPECT_EQ(mon.boxes[1].box.left, mon.boxes[0].box.right + 1);
}

TEST(WeekLayout, BandsDatePositionsAndNarrowAreas) {
  WeekLayoutInput in = Input(false, false, 1);
  in.timeline = 1;
  WeekLayout top = ComputeWeekLayout(in);
  ASSERT_TRUE(top.valid);
  EXPECT_EQ(top.band.top, 0);
  EXPECT_EQ(top.band.Height(), in.dateLineHeight + 3);
  EXPECT_EQ(top.boxes[0].box.top, top.band.bottom);  // the row below the band
  in.timeline = 2;
  WeekLayout bottom = ComputeWeekLayout(in);
  EXPECT_EQ(bottom.band.bottom, in.height);
  EXPECT_LT(bottom.boxes[6].box.bottom, bottom.band.top);

  // Date at the bottom right: the items start at the box's top.
  in.timeline = 0;
  in.datePos = 1;
  const WeekLayout br = ComputeWeekLayout(in);
  for (const WeekBox& b : br.boxes) {
    EXPECT_EQ(b.items.top, b.box.top + 1);
    EXPECT_EQ(b.dateLine.bottom, b.box.bottom);
    EXPECT_EQ(b.date.right, b.box.right);
  }
  EXPECT_EQ(br.HitBox(br.boxes[3].box.left + 2, br.boxes[3].box.top + 2), 3);
  EXPECT_EQ(br.HitBox(br.boxes[0].box.right, br.boxes[0].box.top), -1);  // the gap

  // Narrow boxes (a 60-pixel screen, a wide date): every part stays inside
  // its box, empty where it has no room.
  in.width = 60;
  in.height = 120;
  in.widestDate = 50;
  for (const int pos : {0, 1}) {
    in.datePos = pos;
    in.timeline = 3;
    const WeekLayout narrow = ComputeWeekLayout(in);
    ASSERT_TRUE(narrow.valid);
    for (const WeekBox& b : narrow.boxes) {
      for (const Rect& part : {b.dateLine, b.date, b.bar, b.items}) {
        EXPECT_LE(part.left, part.right);
        EXPECT_LE(part.top, part.bottom);
        EXPECT_GE(part.left, b.box.left);
        EXPECT_LE(part.right, b.box.right);
        EXPECT_GE(part.top, b.box.top);
        EXPECT_LE(part.bottom, b.box.bottom);
      }
    }
  }

  // Too narrow or too low: nothing laid out, nothing divided by zero.
  for (const auto& [w, h] : {std::pair{49, 300}, std::pair{240, 10}, std::pair{0, 0}}) {
    in.width = w;
    in.height = h;
    const WeekLayout none = ComputeWeekLayout(in);
    EXPECT_FALSE(none.valid);
    EXPECT_EQ(none.HitBox(1, 1), -1);
  }
}

TEST(WeekLayout, ArrowStepsByLayout) {
  struct Case {
    bool topDown, navByWeek, todayAtTop;
    WeekArrow arrow;
    int weekday, offset, expected;
  } const cases[] = {
      {true, true, false, WeekArrow::kLeft, 1, 0, -7},  {true, true, false, WeekArrow::kDown, 1, 0, 1},
      {false, true, false, WeekArrow::kUp, 1, 0, -7},   {false, true, false, WeekArrow::kRight, 1, 0, 1},
      {true, false, false, WeekArrow::kLeft, 3, 2, -4},  // Wednesday
      {true, false, false, WeekArrow::kLeft, 4, 3, -3},  // Thursday
      {true, false, false, WeekArrow::kRight, 0, 6, 3},  // Sunday
      {true, false, false, WeekArrow::kRight, 4, 3, 4},  // Thursday
      {false, false, false, WeekArrow::kUp, 1, 0, -3},   // Monday: up to the Friday before
      {false, false, false, WeekArrow::kDown, 5, 4, 3},  // Friday: down past Sunday
      {false, false, false, WeekArrow::kDown, 6, 5, 1},  // Saturday to Sunday
      {false, false, false, WeekArrow::kUp, 0, 6, -1},   // Sunday to Saturday
      {true, false, true, WeekArrow::kLeft, 2, 0, -7},  {true, false, true, WeekArrow::kRight, 2, 4, 4},
      {true, false, true, WeekArrow::kRight, 2, 2, 3},  {false, false, true, WeekArrow::kUp, 2, 1, -1},
      {false, false, true, WeekArrow::kDown, 2, 6, 1},  {false, false, true, WeekArrow::kDown, 2, 3, 2},
  };
  for (const Case& c : cases) {
    WeekNavigation nav{c.topDown, c.navByWeek, c.todayAtTop};
    EXPECT_EQ(WeekArrowDays(nav, c.arrow, c.weekday, c.offset), c.expected)
        << c.topDown << c.navByWeek << c.todayAtTop << " arrow " << static_cast<int>(c.arrow) << " weekday "
        << c.weekday << " offset " << c.offset;
  }
}

}  // namespace
