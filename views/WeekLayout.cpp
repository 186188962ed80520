/*
 * Computes the Week view's geometry and navigation as functions of their inputs alone, with no
 * shared state. ComputeWeekLayout cuts the client area into an optional status band and seven day
 * boxes in two columns. PlaceParts then fills each box's date line, date, bar and item rectangles,
 * and HitBox maps points back to boxes. WeekRowsOf, WeekBoxCapacity and WeekScrollBy split a box's
 * item area into whole lines and keep its scroll position in range. WeekFirstDay and WeekArrowDays
 * turn dates and arrow keys into day numbers and day steps.
 */
#include "views/WeekLayout.h"

#include <algorithm>

namespace {

using plat::gdi::Rect;

// A rectangle from inclusive pixel bounds.
Rect Span(int left, int top, int right, int bottom) { return Rect{left, top, right + 1, bottom + 1}; }

// Adding 7 keeps negative days in range. Day 1 gives (1 + 13) % 7 = 0, a Sunday, and day -1 gives
// (-1 + 13) % 7 = 5.
int Weekday(int day) {
  // Day 0 of the date numbers (30 December 1899) was a Saturday.
  return ((day % 7) + 7 + 6) % 7;
}

// The date line, date, bar and item rectangles of a box.
void PlaceParts(WeekBox& b, const WeekLayoutInput& in, bool edge) {
  const int s = in.pixel;
  // Right and bottom are made inclusive so the spans below work with the same kind of bounds Span
  // takes.
  const int left = b.box.left, top = b.box.top, right = b.box.right - 1, bottom = b.box.bottom - 1;
  const int L = in.dateLineHeight + s;
  const int D = in.widestDate;
  // dw is the date column's width: the widest date plus a tenth plus 4, so D = 40 gives 48. The
  // bar starts where this column ends.
  const int dw = D + D / 10 + 4;
  // Boxes on the client's right edge get a bar one pixel wider.
  const int e = edge ? 1 : 0;
  if (in.datePos == 0) {
    b.dateLine = Span(left, top, right, std::min(top + L, bottom));
    b.date = Span(left + 2 * s, b.dateLine.top, left + dw - 2, b.dateLine.bottom - 1);
    b.bar = Span(left + dw - 1, b.dateLine.top + 2, right - 4 * s + 1 + e, b.dateLine.bottom - 1 - 2);
    b.items = Span(left + s + 1, top + L + 2, right - s - 1, bottom);
  } else {
    // With the date at the bottom right, the date line sits at the box's foot and the items start
    // just under the box's top.
    b.dateLine = Span(left, std::max(bottom - L, top), right, bottom);
    b.date = Span(right - D - 2 * s, b.dateLine.top, right, b.dateLine.bottom - 1);
    b.bar = Span(left + 4 * s - 1, b.dateLine.top + 2, right - dw + 1 + e, b.dateLine.bottom - 1 - 2);
    b.items = Span(left + s + 1, top + 1, right - s - 1, bottom);
  }
  // In a narrow box a part may have no room: it stays empty and inside its box
  // (never inverted), so nothing is drawn there.
  for (Rect* part : {&b.dateLine, &b.date, &b.bar, &b.items}) {
    // Left is clamped first, so the right edge can then be held at or after it; top and bottom
    // follow the same order.
    part->left = std::clamp(part->left, b.box.left, b.box.right);
    part->right = std::clamp(part->right, part->left, b.box.right);
    part->top = std::clamp(part->top, b.box.top, b.box.bottom);
    part->bottom = std::clamp(part->bottom, part->top, b.box.bottom);
  }
}

}  // namespace

int WeekLayout::HitBox(int x, int y) const {
  // An invalid layout hits nothing; otherwise the first box holding the point wins.
  if (!valid) return -1;
  for (int i = 0; i < kWeekDays; ++i)
    if (boxes[i].box.Contains(x, y)) return i;
  return -1;
}

WeekLayout ComputeWeekLayout(const WeekLayoutInput& in) {
  WeekLayout out;
  const int W = in.width;
  int T = in.top;
  int G = in.height - 1;
  // A narrow client returns the default layout: not valid, with every rectangle empty.
  if (W < 50) return out;
  // Example: dateLineHeight 12 gives c = 14, so a top band covers rows T to T + 14 and the boxes
  // start at T + 15, one pixel below.
  const int c = in.dateLineHeight + 2;
  if (in.timeline == 1) {
    out.band = Span(0, T, W - 1, T + c);
    T = T + c + 1;
  } else if (in.timeline == 2) {
    out.band = Span(0, G - c + 1, W - 1, G);
    G = G - c - 1;
  }
  if (!out.band.IsEmpty())
    out.bandBar = Rect{out.band.left + 4 * in.pixel - 1, out.band.top + 2, out.band.right - 4 * in.pixel + 1,
                       out.band.bottom - 2};
  // u is the height for three rows of boxes less the two one-pixel gaps between them. A band set
  // above stays in the layout even when it returns here not valid.
  const int u = G - T - 2;
  if (u < 12) return out;  // no room for three rows of boxes
  // Example: W = 240 gives hw = 119, so the left column covers pixels 0 to 119, the gap is at 120
  // and the right column covers 121 to 239.
  const int hw = W - (W - 1) / 2 - 2;
  const int leftCol[2] = {0, hw};
  const int rightCol[2] = {hw + 2, W - 1};

  auto place = [&](int index, const int(&col)[2], int top, int bottom) {
    out.boxes[index].box = Span(col[0], top, col[1], bottom);
  };
  if (in.todayAtTop) {
    // Example: T = 0 and G = 319 give u = 317 and u / 4 = 79. Box 0 covers 0 to 79, and the rows
    // cover 81 to 159, 161 to 239 and 241 to 319, each after a one-pixel gap.
    const int v = G - 3 * (u / 4) - 3;
    const int A = G - 2 * (u / 4);
    const int B = G - u / 4;
    out.boxes[0].box = Span(0, T, W - 1, v);
    const int rows[3][2] = {{v + 2, A - 2}, {A, B - 1}, {B + 1, G}};
    for (int i = 1; i < kWeekDays; ++i) {
      const int k = i - 1;  // 0..5
      // Top-down fills the left column's three rows, then the right column's; across alternates
      // left and right along each row.
      const bool right = in.topDown ? k >= 3 : (k % 2) == 1;
      const int row = in.topDown ? k % 3 : k / 2;
      place(i, right ? rightCol : leftCol, rows[row][0], rows[row][1]);
    }
  } else {
    const int rows[3][2] = {
        {T, T + u / 3 - 1}, {T + u / 3 + 1, T + 2 * (u / 3)}, {T + 2 * (u / 3) + 2, G - 1}};
    // h is the height of each half of a shared cell. Example: u = 317 gives a first row of 0 to
    // 104 and h = 53, so Saturday covers 0 to 52 and Sunday covers 54 to 104.
    const int h = (u - 2 * (u / 3) - 1) / 2;
    int day = 0;
    // Six cells hold seven days because one cell stacks Saturday and Sunday.
    for (int cell = 0; cell < 6 && day < kWeekDays; ++cell) {
      const bool right = in.topDown ? cell >= 3 : (cell % 2) == 1;
      const int row = in.topDown ? cell % 3 : cell / 2;
      const int(&col)[2] = right ? rightCol : leftCol;
      const int top = rows[row][0], bottom = rows[row][1];
      if ((in.firstWeekday + day) % 7 == 6 && day + 1 < kWeekDays) {
        // Saturday over Sunday in one cell.
        place(day, col, top, top + h - 1);
        place(day + 1, col, top + h + 1, bottom);
        day += 2;
      } else {
        place(day, col, top, bottom);
        ++day;
      }
    }
  }
  for (int i = 0; i < kWeekDays; ++i) {
    WeekBox& b = out.boxes[i];
    // edge marks boxes whose right side is the client's right side; box 0 never counts.
    const bool edge = i != 0 && b.box.right == W;
    PlaceParts(b, in, edge);
  }
  out.valid = true;
  return out;
}

int WeekBoxCapacity(const Rect& items, int lineHeight) {
  // A zero or negative line height, or an empty item area, holds no lines. Example: 50 pixels at
  // 12 per line hold 4.
  return lineHeight > 0 ? std::max(0, items.Height()) / lineHeight : 0;
}

WeekBoxRows WeekRowsOf(const Rect& items, int lineHeight, int count, int scroll, int markWidth, int gap) {
  WeekBoxRows out;
  count = std::max(count, 0);
  const int capacity = WeekBoxCapacity(items, lineHeight);
  // Example: 10 items, 4 lines and scroll 8 give first = 6 (the last full page), 4 shown and 6
  // hidden.
  out.first = std::clamp(scroll, 0, std::max(0, count - capacity));
  const int shown = std::min(capacity, count - out.first);
  out.hidden = count - shown;
  for (int k = 0; k < shown; ++k)
    out.lines.push_back(Rect{items.left, items.top + k * lineHeight, items.right, items.top + (k + 1) * lineHeight});
  // The mark takes the last markWidth pixels of the last line, which then ends gap pixels before
  // it. With no lines at all, there is no mark.
  if (out.hidden > 0 && !out.lines.empty()) {
    Rect& last = out.lines.back();
    out.more = Rect{std::max(last.left, last.right - markWidth), last.top, last.right, last.bottom};
    last.right = std::max(last.left, out.more.left - gap);
  }
  return out;
}

int WeekScrollBy(int scroll, int rows, int capacity, int count, bool wrap) {
  // A capacity of 0 counts as 1 line. Example: 10 items and 4 lines give a last page of 6. From 6,
  // moving 4 with wrap returns 0; from 4 without wrap, it stops at 6.
  const int lastPage = std::max(0, count - std::max(capacity, 1));
  if (wrap && rows > 0 && scroll >= lastPage) return 0;
  return std::clamp(scroll + rows, 0, lastPage);
}

int WeekFirstDay(int date, int today, int firstWeekday, bool todayAtTop) {
  int wanted = todayAtTop ? Weekday(today) : (firstWeekday % 7 == 0 ? 1 : firstWeekday % 7);
  // A negative firstWeekday leaves a negative remainder, which is brought back into 0 to 6 here.
  if (wanted < 0) wanted += 7;
  // back is the number of days since the wanted weekday: a Wednesday (3) with Monday (1) wanted
  // goes back 2.
  const int back = (Weekday(date) - wanted + 7) % 7;
  return date - back;
}

int WeekArrowDays(const WeekNavigation& nav, WeekArrow arrow, int weekday, int offset) {
  // Brings any weekday, negative ones too, into 0 to 6.
  weekday = ((weekday % 7) + 7) % 7;
  if (nav.navByWeek) {
    const bool leftRight = arrow == WeekArrow::kLeft || arrow == WeekArrow::kRight;
    const bool forward = arrow == WeekArrow::kRight || arrow == WeekArrow::kDown;
    // Top-down: Left/Right by a week, Up/Down by a day; across: the other way round.
    const int step = (leftRight == nav.topDown) ? 7 : 1;
    return forward ? step : -step;
  }
  if (nav.topDown) {
    switch (arrow) {
      case WeekArrow::kUp:
        return -1;
      case WeekArrow::kDown:
        return 1;
      case WeekArrow::kLeft:
        // With today at the top, box 0 (offset 0) leaves the week by seven days. From offsets
        // above 3, Left moves back 3, otherwise 4; for example, offset 5 goes to 2.
        if (nav.todayAtTop) return offset == 0 ? -7 : offset > 3 ? -3 : -4;
        return weekday <= 3 ? -4 : -3;
      case WeekArrow::kRight:
        if (nav.todayAtTop) return offset == 0 ? 7 : offset > 3 ? 4 : 3;
        return weekday <= 3 ? 3 : 4;
    }
  }
  switch (arrow) {
    case WeekArrow::kLeft:
      return -1;
    case WeekArrow::kRight:
      return 1;
    case WeekArrow::kUp: {
      // Up from offset 0 or 1 moves back one day. From other offsets it moves back 2, which in the
      // across layout is the same column one row up.
      if (nav.todayAtTop) return offset <= 1 ? -1 : -2;
      static constexpr int kUp[7] = {-1, -3, -2, -2, -2, -2, -2};
      // Indexed by weekday: Up from a Monday (1) moves back 3 days, and from a Sunday (0) back 1.
      return kUp[weekday];
    }
    case WeekArrow::kDown: {
      if (nav.todayAtTop) return (offset == 0 || offset == 6) ? 1 : 2;
      static constexpr int kDown[7] = {2, 2, 2, 2, 2, 3, 1};
      return kDown[weekday];
    }
  }
  // Reached only by an arrow value outside the four named ones.
  return 0;
}
