#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "views/MonthLayout.h"

namespace {

using plat::gdi::Rect;

bool Inside(const Rect& inner, const Rect& r) {
  return r.left >= inner.left && r.top >= inner.top && r.right <= inner.right && r.bottom <= inner.bottom;
}

bool Overlap(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

MonthLayoutInput Input(int w, int h, bool preview, int position, bool weekNumbers, int dpi = 96) {
  MonthLayoutInput in;
  in.width = w;
  in.height = h;
  in.dpi = dpi;
  in.cellLineHeight = dpi >= 192 ? 26 : 13;
  in.dayNumber = dpi >= 192 ? plat::gdi::Size{24, 26} : plat::gdi::Size{12, 13};
  in.weekNumberWidth = weekNumbers ? in.dayNumber.cx + 2 : 0;
  in.preview = preview;
  in.previewPosition = position;
  in.landscape = w > h;
  in.squareSmallScreen = w == h && h <= 240;
  return in;
}

}  // namespace

TEST(MonthLayout, SplitsLengthsWithOnePixelLines) {
  EXPECT_EQ(SplitWithLines(100, 7), (std::vector<int>{14, 14, 14, 13, 13, 13, 13}));
  EXPECT_EQ(SplitWithLines(6 + 7 * 20, 7), std::vector<int>(7, 20));
  // Too short for the lines: empty parts, never negative ones.
  EXPECT_EQ(SplitWithLines(3, 7), std::vector<int>(7, 0));
  EXPECT_TRUE(SplitWithLines(50, 0).empty());
}

// On every device size, with and without the preview in each place and with
// week numbers: the 42 cells tile the grid row by row with one-pixel lines,
// the preview does not cover the grid, and the content places stay inside
// each cell and clear of its day number.
TEST(MonthLayout, CellsTileTheGridOnEverySize) {
  struct Size {
    int w, h, dpi;
  };
  const Size sizes[] = {{480, 640, 192}, {240, 320, 96},  {240, 240, 96}, {320, 240, 96},
                        {176, 220, 96},  {640, 480, 192}, {480, 800, 192}};
  for (const Size& s : sizes) {
    for (int preview = 0; preview < 2; ++preview) {
      for (int position = 0; position < 4; ++position) {
        for (int weeks = 0; weeks < 2; ++weeks) {
          const std::string where = std::to_string(s.w) + "x" + std::to_string(s.h) + " preview " +
                                    std::to_string(preview) + " position " + std::to_string(position) +
                                    " weeks " + std::to_string(weeks);
          const MonthLayout g = ComputeMonthLayout(Input(s.w, s.h, preview, position, weeks, s.dpi));
          ASSERT_TRUE(g.valid) << where;
          const bool side = preview && s.w >= 240 && (s.w > s.h || position >= 2);
          EXPECT_EQ(g.previewSide, side) << where;
          if (preview) {
            EXPECT_FALSE(Overlap(g.preview, g.grid)) << where;
            // The caption strip tops the pane across its width, the title band follows it.
            EXPECT_EQ(g.previewCaption.top, g.preview.top) << where;
            EXPECT_EQ(g.previewCaption.left, g.preview.left) << where;
            EXPECT_EQ(g.previewCaption.right, g.preview.right) << where;
            EXPECT_EQ(g.previewTitle.top, g.previewCaption.bottom) << where;
            EXPECT_LE(g.previewTitle.bottom, g.preview.bottom) << where;
          }
          if (side) {
            EXPECT_EQ(g.preview.Width(), s.w * 2 / 5) << where;
          }
          EXPECT_GE(g.grid.top, g.header.bottom + g.headerLine) << where;
          if (weeks) {
            EXPECT_EQ(g.weekNumbers.right, g.grid.left) << where;
          }
          int widthSum = 0, heightSum = 0;
          for (int c = 0; c < kMonthColumns; ++c) widthSum += g.cells[c].cell.Width();
          for (int r = 0; r < kMonthRows; ++r) heightSum += g.cells[r * kMonthColumns].cell.Height();
          EXPECT_EQ(widthSum + 6, g.grid.Width()) << where;
          EXPECT_EQ(heightSum + 5, g.grid.Height()) << where;
          for (int i = 0; i < kMonthCells; ++i) {
            const MonthCellGeometry& c = g.cells[i];
            EXPECT_TRUE(Inside(g.grid, c.cell)) << where << " cell " << i;
            if (i % kMonthColumns) {
              EXPECT_EQ(c.cell.left, g.cells[i - 1].cell.right + 1) << where;
            }
            EXPECT_LE(g.cells[i % kMonthColumns].cell.Width() - c.cell.Width(), 1) << where;
            EXPECT_TRUE(Inside(c.inner, c.dayNumber)) << where;
            EXPECT_TRUE(Inside(c.inner, g.InCell(i, g.content))) << where;
            for (const Rect& m : g.markers) EXPECT_TRUE(Inside(c.inner, g.InCell(i, m))) << where;
            for (const Rect& icon : g.icons) {
              EXPECT_TRUE(Inside(c.inner, g.InCell(i, icon))) << where;
              EXPECT_FALSE(Overlap(g.InCell(i, icon), c.dayNumber)) << where;
            }
          }
          EXPECT_LE(g.icons.size(), static_cast<std::size_t>(kMonthMaxIcons)) << where;
          EXPECT_LE(g.markers.size(), 2u) << where;
        }
      }
    }
  }
}

// The content place sits below the day number, or beside it when fewer than
// 7 pixels would remain below; markers stack when two fit the height.
TEST(MonthLayout, ContentPlacesFollowTheCellSize) {
  const MonthLayout tall = ComputeMonthLayout(Input(480, 640, false, 0, false));
  EXPECT_EQ(tall.content.top, 13);
  EXPECT_EQ(tall.content.left, 0);
  ASSERT_EQ(tall.markers.size(), 2u);
  EXPECT_EQ(tall.markers[1].left, tall.markers[0].left);  // above it
  EXPECT_EQ(tall.markers[1].bottom, tall.markers[0].top - 1);

  const MonthLayout flat = ComputeMonthLayout(Input(176, 180, true, 0, false));
  const int innerH = flat.cells[kMonthCells - 1].inner.Height();
  ASSERT_LT(innerH - 13, 7);
  EXPECT_EQ(flat.content.top, 0);
  EXPECT_EQ(flat.content.left, 12);  // beside the day number
}

// A screen too small for the grid still lays out: nothing negative, nothing
// divided by zero, no content place.
TEST(MonthLayout, TinyAreasGiveEmptyCells) {
  for (int w : {0, 5, 13, 20}) {
    const MonthLayout g = ComputeMonthLayout(Input(w, w, true, 0, true));
    ASSERT_TRUE(g.valid);
    for (const MonthCellGeometry& c : g.cells) {
      EXPECT_GE(c.cell.Width(), 0);
      EXPECT_GE(c.inner.Width(), 0);
      EXPECT_GE(c.inner.Height(), 0);
    }
    EXPECT_TRUE(g.markers.empty());
    EXPECT_TRUE(g.icons.empty());
  }
}

TEST(MonthLayout, HitTestsFindTheCellUnderAPoint) {
  const MonthLayout g = ComputeMonthLayout(Input(240, 320, false, 0, true));
  for (int i : {0, 6, 20, 41}) {
    const Rect& c = g.cells[i].cell;
    EXPECT_EQ(g.CellAt(c.left, c.top), i);
    EXPECT_EQ(g.CellAt(c.right - 1, c.bottom - 1), i);
  }
  EXPECT_EQ(g.CellAt(g.cells[0].cell.right, g.cells[0].cell.top), -1);  // the line between two cells
  EXPECT_EQ(g.CellAt(g.header.left + 1, g.header.top + 1), -1);
  EXPECT_EQ(g.CellAt(g.weekNumbers.left, g.weekNumbers.top + 20), -1);
}
