// COptionListWindow: the list of every settings page and item editor. Each
// row is an option (its name with its current value beside it, a colour
// swatch, or an arrow when the value does not fit) or a text row. The list
// draws its rows itself, moves the selection with Up and Down, cycles a
// value in place with Left and Right, and tells its parent by posted
// messages (base/WindowMessages.h) when a row is to be edited
// (kMsgOptionEdit: the action key, a tap, or Right on a row that cannot
// cycle), when a value was cycled (kMsgOptionCycled) and when a character
// was typed on an own-action row (kMsgOptionKey). Read-only options are
// drawn grey and neither cycle nor open.
//
// Threads: the window thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/Font.h"
#include "platform/window/Window.h"
#include "settings/pages/OptionRows.h"

class COption;

inline constexpr char16_t kOptionListClass[] = u"op.lv";
inline constexpr int kOptionListControlId = 2000;

// Where each part of a row goes (computed by Layout, read by painting and
// hit-testing).
struct OptionListGeometry {
  int width = 0;   // client width
  int height = 0;  // client height
  int rowHeight = 0;
  int textWidth = 0;  // the rows' right edge
  int leftMargin = 0;
  int rightMargin = 0;
  int arrowReserve = 0;
  int gap = 0;  // 8 scaled pixels between name and value
  int visibleRows = 0;
};

class COptionListWindow {
 public:
  COptionListWindow();
  virtual ~COptionListWindow();
  COptionListWindow(const COptionListWindow&) = delete;
  COptionListWindow& operator=(const COptionListWindow&) = delete;

  // Makes the list as a child filling the parent's client area.
  plat::ui::WindowId Create(plat::ui::WindowId parent, int controlId = kOptionListControlId);
  plat::ui::WindowId Window() const { return window_; }

  // Shows the rows (the list is not owned); false without a list or window.
  bool SetRows(OptionRowList* rows);
  // Forgets the rows (before their owner frees them), so a list shown again
  // never reads a freed row before it gets its new ones.
  void DropRows();
  void SelectRow(int index);
  void SelectAndFocus(int index);
  int SelectedIndex() const { return selected_; }
  OptionRow* SelectedRow() const;
  // The row shown at a position, and its option.
  OptionRow* RowAtPosition(int index) const;
  COption* OptionOfRow(int index) const;
  int Count() const { return static_cast<int>(order_.size()); }
  void RedrawRow(int index = -1);
  void RedrawAll();
  void MoveRow(int from, int to);
  void MoveRowUp(int index = -1) {
    index = Pick(index);
    MoveRow(index, index - 1);
  }
  void MoveRowDown(int index = -1) {
    index = Pick(index);
    MoveRow(index, index + 1);
  }
  void MoveRowToEnd(int index = -1) { MoveRow(Pick(index), Count() - 1); }
  void MoveRowToTop(int index = -1) { MoveRow(Pick(index), 0); }
  // Moves the list to the rectangle (the parent's client area when null).
  void Resize(const plat::ui::Rect* rect = nullptr);
  int TopIndex() const { return top_; }
  const OptionListGeometry& Geometry() const { return geo_; }
  // The gesture flag: tap-and-hold is refused unless set.
  void SetGestures(bool on) { gestures_ = on; }

  // Row painting (also for tools and benchmarks): draws the row at its
  // place within the list's rectangle.
  void PaintRows(plat::gdi::Dc& dc, const plat::ui::Rect& area);

 private:
  friend struct OptionListAccess;
  int Pick(int index) const { return index < 0 ? selected_ : index; }
  void Layout();
  void Measure();
  void EnsureVisible(int index);
  void UpdateScrollBar();
  void PaintRow(plat::gdi::Dc& dc, int index, const plat::ui::Rect& r);
  void Post(std::uint32_t message, int index, int high = 0);
  bool OnKey(std::uint32_t key);
  void OnChar(char16_t c);
  void OnTap(int x, int y);
  std::intptr_t Proc(plat::ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp);

  plat::ui::WindowId window_;
  plat::ui::WindowId parent_;
  plat::gdi::FontPtr nameFont_;
  plat::gdi::FontPtr valueFont_;
  OptionListGeometry geo_;
  OptionRowList* rows_ = nullptr;
  std::vector<OptionRow*> order_;  // rows in the order shown
  int selected_ = -1;
  int top_ = 0;
  bool gestures_ = false;
};
