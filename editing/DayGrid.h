// The day grid of the date picker: six weeks of the current date's month
// with a header of weekday letters and a column of week numbers. Left and
// Right move a day, Up and Down a week (Up within the first seven days of the
// month goes to the month selector instead), the star key goes to today,
// Enter or a tap on a day accepts the date (kMsgDayGridAccept to the parent),
// the release of Back cancels (kMsgDayGridCancel). Whenever the date moves
// into another month the dialog's month selector is set to it.
//
// Threads: the window thread only.
#pragma once

#include <array>
#include <cstdint>

#include "platform/gdi/Font.h"
#include "platform/window/Window.h"

// Where the grid's parts go (computed on resize; painting and taps read it).
struct DayGridGeometry {
  int headerHeight = 0;
  int weekColumn = 0;
  int cellWidth = 0;
  int cellHeight = 0;
  std::array<plat::ui::Rect, 42> cells{};
};

class CDayGrid {
 public:
  // The dates the grid can show.
  static constexpr int kFirstYear = 1900, kLastYear = 2999;

  static void Register(bool registered);
  static bool IsRegistered();
  static CDayGrid* Of(plat::ui::WindowId w);

  plat::ui::WindowId Window() const { return window_; }
  // The current date as a day number (days since 30 December 1899); a day
  // outside the grid's years is brought to the nearest one it can show.
  void SetDate(long day);
  long Date() const { return date_; }
  // 0 Sunday, 1 Monday or 6 Saturday; any other value counts as Monday.
  void SetFirstWeekday(int weekday);
  int FirstWeekday() const { return firstWeekday_; }
  void SetWeekMethod(int method) { weekMethod_ = method; }
  void SetFonts(plat::gdi::FontPtr dayFont, plat::gdi::FontPtr headerFont);
  const DayGridGeometry& Geometry() const { return geo_; }
  // The day number of a cell (0..41).
  long CellDate(int cell) const { return firstCell_ + cell; }
  // The first cell's day for a date: the first day of the week on or before
  // the 1st of its month.
  static long FirstCellOf(long day, int firstWeekday);
  static long MinDay();
  static long MaxDay();
  void Paint(plat::gdi::Dc& dc);

 private:
  friend struct DayGridAccess;
  std::intptr_t Proc(plat::ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp);
  void Layout();
  void MoveTo(long day);
  bool OnKey(std::uint32_t key);
  void OnTap(int x, int y);
  void Tell(std::uint32_t message);
  plat::ui::WindowId MonthSelector() const;

  plat::ui::WindowId window_;
  plat::gdi::FontPtr dayFont_;
  plat::gdi::FontPtr headerFont_;
  DayGridGeometry geo_;
  long date_ = 0;
  long firstCell_ = 0;
  int firstWeekday_ = 1;
  int weekMethod_ = 1;
};
