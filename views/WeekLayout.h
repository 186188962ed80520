// The geometry of the Week view: seven day boxes in two columns (or the first
// day across the top), the status bar band, and in each box its date line,
// date text, status bar and item area. Computed once on size or option
// changes; painting and hit tests only read it. Also the Week view's first
// day and the days its arrow keys move by.
//
// All rectangles are half-open (right and bottom excluded); the gaps of one
// pixel between boxes are exact, the other sizes are device pixels.
#pragma once

#include <array>
#include <vector>

#include "platform/gdi/Types.h"

inline constexpr int kWeekDays = 7;

struct WeekLayoutInput {
  int width = 0;            // client width
  int height = 0;           // client height
  int top = 0;              // the navigation bar's height (0 without it)
  int timeline = 3;         // "Week.Timeline": 0 none, 1 band on top, 2 band at the bottom, 3 in every box
  bool todayAtTop = true;   // "Week.TodayAtTop"
  bool topDown = false;     // "Week.TopDown"
  int datePos = 0;          // "Week.DatePos": 0 top left, 1 bottom right
  int firstWeekday = 1;     // the weekday of box 0 (0 Sunday .. 6 Saturday)
  int dateLineHeight = 12;  // the date font's line height
  int widestDate = 40;      // D: the widest box date in the date font, plus one
  int pixel = 1;            // s: one pixel scaled to the device
};

struct WeekBox {
  plat::gdi::Rect box;
  plat::gdi::Rect dateLine;
  plat::gdi::Rect date;
  plat::gdi::Rect bar;
  plat::gdi::Rect items;
};

struct WeekLayout {
  bool valid = false;       // false: the client area was too narrow
  plat::gdi::Rect band;     // "Week.Timeline" 1 and 2
  plat::gdi::Rect bandBar;  // where the band's status bar goes
  std::array<WeekBox, kWeekDays> boxes{};
  // The box under a point; -1 for none.
  int HitBox(int x, int y) const;
};

// The layout for the input; not valid (nothing laid out) when the width is
// below 50 pixels or the height leaves no room for the boxes.
WeekLayout ComputeWeekLayout(const WeekLayoutInput& in);

// The item lines of a box: whole lines only, from the box's scroll position
// on; when not every item fits, the last line ends in the "+N" mark, N the
// items not shown (above and below).
struct WeekBoxRows {
  int first = 0;                       // the first item shown (its index in drawing order)
  int hidden = 0;                      // items not shown
  plat::gdi::Rect more;                // the "+N" mark; empty when everything fits
  std::vector<plat::gdi::Rect> lines;  // one per item shown, from `first` on
  int Shown() const { return static_cast<int>(lines.size()); }
};

// The whole item lines a box's item rectangle holds.
int WeekBoxCapacity(const plat::gdi::Rect& items, int lineHeight);
// The lines of `count` items scrolled by `scroll` lines (kept between 0 and
// the last full page); markWidth is the width of the "+N" text, gap the space
// before it.
WeekBoxRows WeekRowsOf(const plat::gdi::Rect& items, int lineHeight, int count, int scroll, int markWidth,
                       int gap);
// The scroll position after moving by `rows` lines: kept between 0 and the
// last full page; with wrap, a move forward from the last page goes back to
// the top.
int WeekScrollBy(int scroll, int rows, int capacity, int count, bool wrap);

// The first day shown for a date: with todayAtTop the last day on or before
// date with today's weekday; else the last day on or before date with the
// weekday firstWeekday, where Sunday (0) counts as Monday.
int WeekFirstDay(int date, int today, int firstWeekday, bool todayAtTop);

// The days an arrow key moves the date by (0 for other keys). weekday is the
// current date's weekday (0 Sunday), offset the current date less the first day.
struct WeekNavigation {
  bool topDown = false;
  bool navByWeek = false;
  bool todayAtTop = true;
};
enum class WeekArrow { kLeft, kRight, kUp, kDown };
int WeekArrowDays(const WeekNavigation& nav, WeekArrow arrow, int weekday, int offset);
