// CMonthPainter: lays out and paints the Month view: the weekday row, the
// week numbers, the 42 day cells with their content in the chosen display
// mode, and the preview pane of the current date. Layout computes the
// geometry and the fonts once (on a size or option change); Paint and the
// hit tests only read them.
//
// Not locked itself: the Month view uses it under its DataLock().
#pragma once

#include <algorithm>
#include <vector>

#include "platform/gdi/Dc.h"
#include "platform/gdi/Font.h"
#include "views/FittedText.h"
#include "views/HourlyStatusBar.h"
#include "views/ItemListPainter.h"
#include "views/MonthDayLists.h"
#include "views/MonthLayout.h"
#include "views/MonthOptions.h"
#include "views/RowList.h"

struct CViewResources;

struct MonthScreen {
  int width = 0;  // the client area
  int height = 0;
  int top = 0;          // the navigation bar's height
  int screenWidth = 0;  // the device's screen
  int screenHeight = 0;
};

class CMonthPainter {
 public:
  explicit CMonthPainter(const CViewResources* resources);

  void SetOptions(const MonthOptions& options);
  const MonthOptions& Options() const { return options_; }
  void Layout(const MonthScreen& screen);
  const MonthLayout& Geometry() const { return layout_; }
  bool LaidOut() const { return layout_.valid; }
  int LaidOutWidth() const { return screen_.width; }
  int LaidOutHeight() const { return screen_.height; }
  // Whether a cell's status bar shows all the hours (else cells show none).
  bool StatusBarFits() const;

  // Paints the whole view; the preview shows the current date's items when
  // that day is loaded.
  void Paint(plat::gdi::Dc& dc, const CMonthDayLists& days, double currentDate, double today);

  // The texts the last paint drew (tag: the cell index, or -1 outside the
  // grid), and per cell how many of its items the content showed and how
  // many it left out (counts that did not fit, text lines below the cell).
  std::vector<DrawnText> DrawnTexts() const { return drawn_.Texts(); }
  struct CellFill {
    int shown = 0;
    int hidden = 0;
  };
  CellFill Fill(int cell) const { return fill_[std::clamp(cell, 0, kMonthCells - 1)]; }

  CItemListPainter& Preview() { return preview_; }
  RowList& PreviewRows() { return previewRows_; }

  // The weekday names of the header, from the first weekday (style: 1 one
  // letter, 2 two, 3 three; 0 automatic by the screen and the preview's place).
  std::u16string WeekdayName(int column) const;

 private:
  void MakeFonts();
  void PaintHeader(plat::gdi::Dc& dc);
  void PaintWeekNumbers(plat::gdi::Dc& dc, int gridFirst);
  void PaintCell(plat::gdi::Dc& dc, int index, int day, const CDayItems* items, double currentDate,
                 double today, int month);
  void PaintContent(plat::gdi::Dc& dc, int index, const CDayItems& items);
  void PaintPreview(plat::gdi::Dc& dc, const CMonthDayLists& days, double currentDate);
  plat::gdi::FontPtr FontOf(int points, bool bold) const;

  const CViewResources* res_;
  MonthOptions options_;
  MonthScreen screen_;
  MonthLayout layout_;
  int dayNameStyle_ = 2;
  plat::gdi::FontPtr cellFont_, headerFont_, countFont_, textFont_, titleFont_;
  int textLineHeight_ = 1;
  StatusBarSettings bar_;  // read once per paint
  ListDisplayOptions previewOptions_;
  CItemListPainter preview_;
  RowList previewRows_;
  struct PreviewKey {
    int day = -1;
    std::uint64_t generation = 0;
    plat::gdi::Rect pane;
    bool operator==(const PreviewKey& o) const {
      return day == o.day && generation == o.generation && pane.left == o.pane.left &&
             pane.top == o.pane.top && pane.right == o.pane.right && pane.bottom == o.pane.bottom;
    }
  };
  PreviewKey previewKey_;  // what the preview's rows were built for
  DrawnTextLog drawn_;
  CellFill fill_[kMonthCells];
};
