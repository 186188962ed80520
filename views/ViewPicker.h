// CViewPickerWnd: a grid of view icons, three to a row, with the selected
// view's name in a band under the grid. The keypad picks by digit (1 to 9,
// then w for 10, 0 for 11 and x for 12; star and hash stand for w and x),
// the arrow keys move (Up and Down by rows, wrapping into the neighbour
// column), Enter and a digit confirm; a tap selects, a tap on the selected
// cell confirms with the parent's OK command. In a desktop window (a display,
// not headless) a single tap on any cell selects and confirms it.
//
// A confirmation posts the picker itself kMsgPickerConfirm, upon which it
// posts its parent the command of its id (kChildId) with kConfirmCode.
//
// Threads: the window thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Icon.h"
#include "views/ViewIds.h"
#include "views/WindowBase.h"

struct ViewPickerCell {
  ViewId viewId = ViewId::kNone;
  std::u16string name;
  plat::gdi::IconPtr icon;
};

class CViewPickerWnd : public CWindow {
 public:
  static constexpr char16_t kClassName[] = u"DMIconSelect";
  static constexpr int kChildId = 2000;
  static constexpr int kConfirmCode = 3000;
  static constexpr int kColumns = 3;

  // The grid in device pixels (design pixels scaled by dpiX/dpiY; the icon
  // size as it is).
  struct Geometry {
    int columns = kColumns;
    int rows = 0;
    int spaceX = 6, spaceY = 6;  // between cells and around them
    int padX = 3, padY = 3;      // around each icon
    int iconSize = 32;
    int band = 0;  // the name band's height
    int width = 0;
    int height = 0;
    plat::gdi::Rect Cell(int index) const;
    // The cell under a point; -1 for none.
    int CellAt(int x, int y, int count) const;
  };
  static Geometry LayoutFor(int count, int iconSize, int bandHeight, int dpiX, int dpiY);

  // The cell a key moves to from `index` among `count` cells; -1 when the key
  // is not a moving key. Up and Down go by rows.
  static int MoveFrom(int index, int count, std::uint32_t key);
  // The cell a digit key picks (digits, w/x, star/hash); -1 for other keys
  // and for a cell beyond count.
  static int CellOfDigitKey(std::uint32_t key, int count);

  // Makes the window (child of owner, id kChildId) on first use, lays the
  // grid out with `selected` chosen and returns its size.
  plat::gdi::Size Init(WindowId owner, std::vector<ViewPickerCell> cells, ViewId selected, int iconSize,
                       std::shared_ptr<const plat::gdi::Bitmap> background = nullptr);
  ViewId Selected() const;
  int SelectedIndex() const { return selected_; }
  int Count() const { return static_cast<int>(cells_.size()); }
  const Geometry& Geom() const { return geometry_; }
  const std::vector<ViewPickerCell>& Cells() const { return cells_; }

 protected:
  void OnPaint(plat::gdi::Dc& dc, const Rect& rect) override;
  void OnEraseBkgnd(plat::gdi::Dc* dc) override { SetHandled(1); }
  void OnKeyDown(std::uint32_t virtualKey, std::intptr_t keyData) override;
  void OnLButtonDown(std::uintptr_t flags, int x, int y, int screenX, int screenY) override;
  void OnGetDlgCode(std::intptr_t message) override;
  std::intptr_t OnMessage(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) override;

 private:
  void Select(int index, bool now);
  void Confirm();

  WindowId owner_;
  std::vector<ViewPickerCell> cells_;
  std::shared_ptr<const plat::gdi::Bitmap> background_;
  Geometry geometry_;
  int selected_ = 0;
};
