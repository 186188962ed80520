// The Month view's geometry: the header row of weekday names, the week
// number column, the six-week grid of day cells and the preview pane, and the
// places of each cell's content. Computed once when the size, the fonts or
// the options change; painting and hit tests only read it.
#pragma once

#include <vector>

#include "platform/gdi/Types.h"

inline constexpr int kMonthRows = 6;
inline constexpr int kMonthColumns = 7;
inline constexpr int kMonthCells = kMonthRows * kMonthColumns;
inline constexpr int kMonthMaxIcons = 12;

struct MonthLayoutInput {
  int width = 0;  // client area
  int height = 0;
  int top = 0;  // the navigation bar's height
  int dpi = 96;
  int cellLineHeight = 0;     // the cell font's line height
  int contentLineHeight = 7;  // the count font's line height: the least room below the day number
  plat::gdi::Size dayNumber;  // the text "30" in the cell font
  int weekNumberWidth = 0;    // the text "30" in the cell font plus 2; 0 without week numbers
  bool preview = false;
  int previewPosition = 0;         // 0 below, 1 above, 2 beside at the left, 3 beside at the right
  bool landscape = false;          // the screen, not the client area
  bool squareSmallScreen = false;  // a square screen at most 240 pixels high
};

struct MonthCellGeometry {
  plat::gdi::Rect cell;
  plat::gdi::Rect inner;      // one pixel inside the cell
  plat::gdi::Rect dayNumber;  // at the inner rectangle's top-left corner
};

struct MonthLayout {
  bool valid = false;
  bool previewSide = false;  // the preview is beside the grid
  int headerLine = 1;        // the line under the header row
  // The preview pane: its caption strip on top, under it the title band with
  // the current date and its hourly status bar, then the list.
  plat::gdi::Rect header, grid, preview, previewCaption, previewTitle, weekNumbers;
  MonthCellGeometry cells[kMonthCells];
  // Content places relative to a cell's inner top-left corner, computed from
  // the last (smallest) cell.
  plat::gdi::Rect content;               // status bar and counts
  std::vector<plat::gdi::Rect> markers;  // day markers: the first place, then the one for "task1"
  std::vector<plat::gdi::Rect> icons;    // category icons, at most kMonthMaxIcons

  // The cell at a point, or -1.
  int CellAt(int x, int y) const;
  // A place moved into a cell (relative to its inner top-left corner).
  plat::gdi::Rect InCell(int cell, const plat::gdi::Rect& place) const;
};

// Splits length into parts with one-pixel lines between them; the first
// (remainder) parts are one pixel wider. Parts never go below zero.
std::vector<int> SplitWithLines(int length, int parts);

MonthLayout ComputeMonthLayout(const MonthLayoutInput& in);
