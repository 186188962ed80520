// CItemListPainter: lays out a RowList, paints it into an off-screen bitmap
// and copies that in one block, keeps the selection and the scroll position,
// and answers hit tests. Layout computes where every row and its parts lie
// (RowGeometry); painting and hit tests only read that, so a hit test is right
// as soon as the list is laid out, painted or not. The Agenda paints it into its own window; the Today
// and Search views host it in a CCalendarListWnd.
//
// Threads: the painter belongs to its view and is used under the view's data
// lock (the load thread lays out, the paint thread paints, the window thread
// selects and hit-tests), one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/Dc.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Types.h"
#include "platform/window/Window.h"
#include "views/FittedText.h"
#include "views/RowGeometry.h"
#include "views/RowList.h"
#include "views/ItemLine.h"
#include "views/TextWrapCache.h"

struct CViewResources;

struct ListDisplayOptions {
  bool wrapAppointments = true;
  bool wrapTasks = true;
  bool taskDueLine = true;
  bool compressed = false;
  bool timeline = true;
  bool locationLine = true;
  int indicatorColors = 0;  // "App.IndicatorColors"
  bool priorityIcons = true;
  bool noDateColumn = false;
  bool contactCards = false;
  bool searchMode = false;
  bool noIndicatorIcons = false;
  std::u16string datePicture;  // at most 128 characters
  int maxLines = 6;
  plat::gdi::FontPtr textFont;
  plat::gdi::FontPtr headerFont;
  plat::gdi::FontPtr plainTextFont;
  plat::gdi::ColorRef dateColor = 0, dateHighlightColor = 0, headerColor = 0, headerHighlightColor = 0,
                      headerBoxColor = 0, backgroundColor = 0xFFFFFF, highlightBackgroundColor = 0,
                      highlightBoxColor = 0, separatorColor = 0;
};

// The list colours ("List.Date" ... "List.Separators") into the options.
void LoadListColours(const CViewResources& res, ListDisplayOptions& options);

// The second line of a task row: "Completed: <date>" for a complete task,
// else "Due: <date>"; a missing date reads "None" (string 723), as the task
// groups name it.
std::u16string TaskDateLine(const CViewResources& res, const COutlookMobileTask& task);

// Layout modes.
inline constexpr int kLayoutRow = 1;
inline constexpr int kLayoutTaskId = 2;
inline constexpr int kLayoutRemembered = 4;

class CItemListPainter {
 public:
  explicit CItemListPainter(const CViewResources* resources = nullptr);

  void Bind(plat::ui::WindowId window) { window_ = window; }
  plat::ui::WindowId Window() const { return window_; }
  void SetEmptyText(std::u16string text) { emptyText_ = std::move(text); }
  // Takes the rows (owned by the caller) and, when given, new options; clears
  // the layout state.
  void SetRows(RowList* rows, const ListDisplayOptions* options);
  const ListDisplayOptions& Options() const { return options_; }

  // Row heights and the scroll range, then the selection by mode. A given
  // rectangle replaces the window's client rectangle.
  void Layout(int mode, std::uint32_t value, int topOffset, const plat::gdi::Rect* rect = nullptr);
  // Paints every visible row into an off-screen bitmap of the area and copies
  // it to the area (the window's client area below topOffset, or the given
  // rectangle of the Dc).
  void Paint(plat::gdi::Dc& dc, const plat::gdi::Rect* rect = nullptr);

  void Select(int index);
  void SelectNext();
  void SelectPrevious();
  void SelectFirst() { Select(0); }
  int SelectedIndex() const { return selected_; }

  void RememberSelection(bool indexOnly);
  void ForgetSelection(std::uint32_t itemId);

  // Client coordinates.
  int HitRow(int x, int y) const;
  int HitTest(int x, int y, bool* onCheckbox) const;
  int HitAndSelect(int x, int y, bool* onCheckbox);

  ListRow* Selected(std::uint32_t* itemId = nullptr, int* kind = nullptr, double* dateFrom = nullptr,
                    double* dateTo = nullptr) const;
  double SelectedDate() const;
  int SelectedKind() const;
  std::shared_ptr<COutlookMobilePIMItem> SelectedItem() const;

  // Scroll bar codes of plat::ui::scroll; returns whether the position moved.
  bool Scroll(int code, int position);
  int ScrollPos() const { return scrollPos_; }
  int TotalHeight() const { return totalHeight_; }
  int RowCount() const { return rows_ ? rows_->Count() : 0; }
  const ListRow* RowAt(int index) const { return rows_ ? rows_->RowAt(index) : nullptr; }
  const plat::gdi::Rect& Area() const { return area_; }
  bool LaidOut() const { return laidOut_; }
  // The row's top in client coordinates (layout geometry, not the last paint).
  int RowTop(int index) const;
  // Where the row and its parts lie in client coordinates; empty when there
  // is no such row or no layout.
  RowGeometry Geometry(int index) const;
  int TextLineHeight() const { return lineHeight_; }
  int HeaderLineHeight() const { return headerHeight_; }
  int DateColumnWidth() const { return dateColumn_; }
  // The texts the last paint drew, each against its row (tag: the row's
  // index), in the painted bitmap's coordinates.
  std::vector<DrawnText> DrawnTexts() const { return drawn_.Texts(); }

 private:
  struct Remembered {
    int index = -1;
    std::uint32_t itemId = 0;
    double date = 0;
    int rowType = 0;
  };
  const CViewResources& Res() const;
  int MeasureRows(int width);
  RowGeometry MeasureParts(const ListRow& row, int top, int width) const;
  int SubjectLines(ListRow& row, const std::u16string& text, int width, bool mayWrap);
  void ScrollIntoView(int index);
  void UpdateScrollBar();
  int ViewHeight() const { return area_.Height(); }
  // Draws one text of the row being painted and notes it in drawn_.
  void DrawRowText(plat::gdi::Dc& dc, const std::u16string& text, const plat::gdi::Rect& r, unsigned flags);
  void TextOutRow(plat::gdi::Dc& dc, int x, int y, const std::u16string& text, const plat::gdi::Rect& clip);
  // What a line of the row being painted is drawn with (noted in drawn_).
  ItemLineContext LineContext(const ListRow& row, double now, bool conflict);
  // The row's geometry g is in the coordinates of the painted bitmap.
  void PaintRow(plat::gdi::Dc& dc, const ListRow& row, const RowGeometry& g, int index, double now);
  void PaintHeader(plat::gdi::Dc& dc, const ListRow& row, const plat::gdi::Rect& r, bool selected);
  void PaintAppointment(plat::gdi::Dc& dc, const ListRow& row, const RowGeometry& g, double now);
  void PaintTask(plat::gdi::Dc& dc, const ListRow& row, const RowGeometry& g, double now);
  void PaintEvent(plat::gdi::Dc& dc, const ListRow& row, const RowGeometry& g, double now);
  void PaintEmpty(plat::gdi::Dc& dc, const plat::gdi::Rect& r);
  int DrawRightIcons(plat::gdi::Dc& dc, const std::vector<plat::gdi::IconPtr>& icons, int left, int right, int y);
  std::vector<plat::gdi::IconPtr> RowIcons(const ListRow& row, double now) const;

  const CViewResources* resources_;
  plat::ui::WindowId window_;
  RowList* rows_ = nullptr;
  ListDisplayOptions options_;
  std::u16string emptyText_;
  bool laidOut_ = false;
  int selected_ = -1;
  int totalHeight_ = 0;
  int scrollPos_ = 0;
  int topOffset_ = 0;
  plat::gdi::Rect area_;       // client coordinates of the painted area
  bool explicitArea_ = false;  // Layout was given a rectangle
  int margin_ = 3;
  int pad_ = 3;                // P
  int lineHeight_ = 0;         // L
  int headerHeight_ = 0;       // H
  int iconSize_ = 0;           // class size of L
  int iconCell_ = 0;
  int dateColumn_ = 0;
  // The paint thread's own: what it drew, and the row it paints.
  DrawnTextLog drawn_;
  int paintingRow_ = -1;
  plat::gdi::Rect paintingRect_{};
  int textLeft_ = 0, textRight_ = 0;
  // Each row's geometry in list coordinates: x from the area's left, y from
  // the list's top (not scrolled).
  std::vector<RowGeometry> geometry_;
  Remembered remembered_;
  CTextWrapCache wrapCache_;  // the subjects' line breaks of earlier layouts
};
