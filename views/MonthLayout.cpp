/*
 * Computes the Month view's rectangles in pixels from the client size, fonts, DPI and options.
 * ComputeMonthLayout first gives the preview pane its share, then places the header, the
 * week-number column and a 7×6 grid with one-pixel lines between the cells. PlaceContent then
 * works out the content places once, relative to a cell's inner corner, and InCell moves them into
 * any given cell. Painting and CellAt only read the result, and CellAt answers -1 until valid is
 * set.
 */
#include "views/MonthLayout.h"

#include <algorithm>

using plat::gdi::Rect;

namespace {

// Marker and icon sizes take one of two values, with 192 DPI as the threshold.
int MarkerSize(int dpi) { return dpi >= 192 ? 22 : 12; }
int IconSize(int dpi) { return dpi >= 192 ? 16 : 9; }
int PlaceGap(int dpi) { return dpi >= 132 ? 2 : 1; }

bool Overlaps(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The content places of the last cell, relative to its inner rectangle.
void PlaceContent(const MonthLayoutInput& in, MonthLayout& out) {
  const MonthCellGeometry& last = out.cells[kMonthCells - 1];
  const int w = std::max(0, last.inner.Width());
  const int h = std::max(0, last.inner.Height());
  // Uses the last cell because SplitWithLines gives the extra pixels to the first columns and
  // rows, so the last cell is the smallest and its places fit every cell.
  const int numberW = std::min(w, last.dayNumber.Width());
  const int numberH = std::min(h, last.dayNumber.Height());
  const Rect number{0, 0, numberW, numberH};
  // Status bar and counts: below the day number, or beside it when less than
  // a line of counts (and at least 7 pixels) remains below.
  if (h - numberH >= std::max(7, in.contentLineHeight))
    out.content = Rect{0, numberH, w, h};
  else
    out.content = Rect{numberW, 0, w, numberH};

  const int gap = PlaceGap(in.dpi);
  const int m = MarkerSize(in.dpi);
  out.markers.clear();
  if (m <= w && m <= h) {
    // The first marker sits in the inner bottom-right corner. At 96 DPI with h 25, 2·12+1 = 25
    // fits, so the second goes above it at rows 0–12; otherwise it goes to the left, or is left
    // out.
    const Rect first{w - m, h - m, w, h};
    out.markers.push_back(first);
    if (2 * m + gap <= h)
      out.markers.push_back(Rect{first.left, first.top - m - gap, first.right, first.top - gap});
    else if (2 * m + gap <= w)
      out.markers.push_back(Rect{first.left - m - gap, first.top, first.left - gap, first.bottom});
  }

  const int s = IconSize(in.dpi);
  out.icons.clear();
  // Icon places are filled right to left and then upward from the bottom-right corner, skipping
  // any that overlap the day number. With s 9, gap 1 and w 30, the right edges 30, 20 and 10 give
  // three icons per row.
  for (int bottom = h; bottom - s >= 0 && static_cast<int>(out.icons.size()) < kMonthMaxIcons;
       bottom -= s + gap) {
    for (int right = w; right - s >= 0 && static_cast<int>(out.icons.size()) < kMonthMaxIcons;
         right -= s + gap) {
      const Rect place{right - s, bottom - s, right, bottom};
      if (!Overlaps(place, number)) out.icons.push_back(place);
    }
  }
}

}  // namespace

std::vector<int> SplitWithLines(int length, int parts) {
  std::vector<int> out(static_cast<std::size_t>(std::max(parts, 0)), 0);
  if (parts <= 0) return out;
  // One pixel is kept for each line between the parts. With length 100 and 7 parts, room is 94 =
  // 13·7 + 3, giving 14,14,14,13,13,13,13. A length below parts-1 makes every part 0.
  const int room = std::max(0, length - (parts - 1));
  for (int i = 0; i < parts; ++i)
    out[static_cast<std::size_t>(i)] = room / parts + (i < room % parts ? 1 : 0);
  return out;
}

int MonthLayout::CellAt(int x, int y) const {
  // The bounding grid is checked first, so a point outside it is not compared against the cells.
  if (!valid || !grid.Contains(x, y)) return -1;
  for (int i = 0; i < kMonthCells; ++i)
    if (cells[i].cell.Contains(x, y)) return i;
  return -1;
}

Rect MonthLayout::InCell(int cell, const Rect& place) const {
  // An out-of-range index is clamped to the first or last cell rather than rejected.
  const Rect& inner = cells[std::clamp(cell, 0, kMonthCells - 1)].inner;
  return Rect{inner.left + place.left, inner.top + place.top, inner.left + place.right,
              inner.top + place.bottom};
}

MonthLayout ComputeMonthLayout(const MonthLayoutInput& in) {
  MonthLayout out;
  // top is clamped into 0..height, and negative sizes count as 0, so the rectangles below are
  // never inverted by bad input.
  const int top = std::clamp(in.top, 0, std::max(0, in.height));
  const int width = std::max(0, in.width);
  const int height = std::max(0, in.height);
  out.headerLine = in.dpi >= 192 ? 2 : 1;
  const int headerHeight = in.cellLineHeight + ((in.squareSmallScreen && in.preview) ? 2 : 4);

  // Where the header and grid go, and the preview beside, above or below them.
  Rect area{0, top, width, height};
  if (in.preview) {
    // The pane goes beside the grid only if the width is at least 240, and either the screen is
    // landscape or a side position is chosen. It goes on the left only for position 2, otherwise
    // on the right.
    const bool side = width >= 240 && (in.landscape || in.previewPosition == 2 || in.previewPosition == 3);
    out.previewSide = side;
    if (side) {
      const int pw = width * 2 / 5;
      if (in.previewPosition == 2) {
        out.preview = Rect{0, top, pw, height};
        area.left = pw;
      } else {
        out.preview = Rect{width - pw, top, width, height};
        area.right = width - pw;
      }
    } else {
      // Each row is given its line height plus 2·2 pixels of padding and one line. With a line of
      // 12, a header of 16, height 320 and top 26, that leaves 320-26-119 = 175, capped at 6·12 =
      // 72.
      const int rowsNeed = headerHeight + out.headerLine + kMonthRows * (in.cellLineHeight + 2 * 2 + 1);
      const int ph = std::clamp(height - top - rowsNeed, 0, 6 * in.cellLineHeight);
      if (in.previewPosition == 1) {
        out.preview = Rect{0, top, width, top + ph};
        area.top = top + ph;
      } else {
        out.preview = Rect{0, height - ph, width, height};
        area.bottom = height - ph;
      }
    }
    const int titleHeight = out.previewSide ? 2 * (in.cellLineHeight + 2) : in.cellLineHeight + 4;
    out.previewCaption = out.preview;
    // The caption is one line plus 2 pixels and the title band lies under it. Both are cut at the
    // pane's bottom, so a short pane can leave them empty.
    out.previewCaption.bottom = std::min(out.preview.bottom, out.preview.top + in.cellLineHeight + 2);
    out.previewTitle = out.preview;
    out.previewTitle.top = out.previewCaption.bottom;
    out.previewTitle.bottom = std::min(out.preview.bottom, out.previewTitle.top + titleHeight);
  }

  out.header = Rect{area.left, area.top, area.right, std::min(area.bottom, area.top + headerHeight)};
  const int gridTop = std::min(area.bottom, out.header.bottom + out.headerLine);
  out.grid = Rect{area.left, gridTop, area.right, area.bottom};
  if (in.weekNumberWidth > 0) {
    const int ww = std::min(in.weekNumberWidth, out.grid.Width());
    out.weekNumbers = Rect{out.grid.left, out.grid.top, out.grid.left + ww, out.grid.bottom};
    out.grid.left += ww;
    // The header is narrowed by the same amount as the grid, so the weekday names stay over their
    // columns.
    out.header.left += ww;
  }

  const std::vector<int> cols = SplitWithLines(out.grid.Width(), kMonthColumns);
  const std::vector<int> rows = SplitWithLines(out.grid.Height(), kMonthRows);
  int y = out.grid.top;
  for (int r = 0; r < kMonthRows; ++r) {
    int x = out.grid.left;
    for (int c = 0; c < kMonthColumns; ++c) {
      MonthCellGeometry& g = out.cells[r * kMonthColumns + c];
      g.cell = Rect{x, y, x + cols[c], y + rows[r]};
      // inner is one pixel in from each side, but it is never inverted, so a cell 1 pixel wide
      // still gets a zero-width inner rectangle.
      g.inner = Rect{g.cell.left + 1, g.cell.top + 1, std::max(g.cell.left + 1, g.cell.right - 1),
                     std::max(g.cell.top + 1, g.cell.bottom - 1)};
      g.dayNumber = Rect{g.inner.left, g.inner.top, std::min(g.inner.right, g.inner.left + in.dayNumber.cx),
                         std::min(g.inner.bottom, g.inner.top + in.dayNumber.cy)};
      // The extra pixel added to x, and to y below, is the dividing line, which belongs to no
      // cell's rectangle.
      x += cols[c] + 1;
    }
    y += rows[r] + 1;
  }
  PlaceContent(in, out);
  out.valid = true;
  return out;
}
