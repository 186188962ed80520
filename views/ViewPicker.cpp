/*
 * Draws a grid of view icons three to a row with the selected view's name in a band underneath,
 * and turns digit keys, arrow keys, Enter and taps into a selected index and a confirmation. Init
 * lays the grid out from the cell count, icon size, a band height measured with the interface font
 * and the DPI in ViewResources, then makes or repositions the child window. Confirming goes in two
 * posted steps: Confirm posts kMsgPickerConfirm to the picker, and OnMessage then posts the owner
 * a command carrying kChildId, kConfirmCode and the picker's handle. A tap on the selected cell
 * posts command id 1 to the owner instead. Painting goes to an offscreen bitmap copied out in one
 * blit.
 */
#include "views/ViewPicker.h"

#include <algorithm>

#include "base/FontSet.h"
#include "base/WindowMessages.h"
#include "platform/controls/Controls.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Dpi.h"
#include "platform/gdi/Text.h"
#include "platform/handoff/Handoff.h"
#include "platform/window/Messages.h"
#include "views/ViewResources.h"

namespace ui = plat::ui;
namespace gdi = plat::gdi;

namespace {

// The text colour of the name band (on the highlight colour).
constexpr gdi::ColorRef kBandText = gdi::kWhite;

// Measures "Tj" (ascender and descender) in the size-9 interface font on a 1x1 scratch bitmap and
// takes 160% of its height, e.g. 15 pixels of text give a 24-pixel band; without a font set the
// DC's default font is measured.
int NameBandHeight() {
  gdi::Bitmap scratch(1, 1);
  gdi::Dc dc(scratch);
  if (CFontSet* fonts = InterfaceFontSet()) dc.SelectFont(fonts->GetFont(9, 0));
  return dc.TextExtent(u"Tj").cy * 160 / 100;
}

// The same font the band height was measured with, so the name fits; null when no font set exists.
gdi::FontPtr NameFont() {
  CFontSet* fonts = InterfaceFontSet();
  return fonts ? fonts->GetFont(9, 0) : nullptr;
}

}  // namespace

// ---- Geometry ----------------------------------------------------------------------

gdi::Rect CViewPickerWnd::Geometry::Cell(int index) const {
  // With spaceX 6, padX 3 and a 32-pixel icon the pitch is 44: cell 4 (column 1, row 1) spans x 50
  // to 88, and the 6-pixel gap between cells belongs to none.
  const int col = index % columns;
  const int row = index / columns;
  // A cell holds the icon and the space around it; cells are spaceX apart.
  const int pitchX = padX + iconSize + padX + spaceX;
  const int pitchY = padY + iconSize + padY + spaceY;
  const int x = spaceX + col * pitchX;
  const int y = spaceY + row * pitchY;
  return gdi::Rect{x, y, x + padX + iconSize + padX, y + padY + iconSize + padY};
}

// Linear scan; points in the gaps or in the name band give -1.
int CViewPickerWnd::Geometry::CellAt(int x, int y, int count) const {
  for (int i = 0; i < count; ++i)
    if (Cell(i).Contains(x, y)) return i;
  return -1;
}

CViewPickerWnd::Geometry CViewPickerWnd::LayoutFor(int count, int iconSize, int bandHeight, int dpiX, int dpiY) {
  Geometry g;
  // Rounds up for three columns: 7 cells give 3 rows.
  g.rows = (count + 2) / kColumns;
  g.spaceX = gdi::ScaleForDpi(6, dpiX);
  g.spaceY = gdi::ScaleForDpi(6, dpiY);
  g.padX = gdi::ScaleForDpi(3, dpiX);
  g.padY = gdi::ScaleForDpi(3, dpiY);
  g.iconSize = iconSize;
  g.band = bandHeight;
  // The width always holds three columns, even for fewer cells; the band is added under the rows.
  g.width = g.spaceX + kColumns * (g.padX + iconSize + g.padX + g.spaceX);
  g.height = g.spaceY + g.rows * (g.padY + iconSize + g.padY + g.spaceY) + bandHeight;
  return g;
}

// ---- Keys ----------------------------------------------------------------------------

int CViewPickerWnd::MoveFrom(int index, int count, std::uint32_t key) {
  if (count <= 0) return -1;
  index = std::clamp(index, 0, count - 1);
  const int rows = (count + kColumns - 1) / kColumns;
  const int col = index % kColumns;
  switch (key) {
    case ui::key::Left:
      return index == 0 ? count - 1 : index - 1;
    case ui::key::Right:
      return index + 1 >= count ? 0 : index + 1;
    case ui::key::Up: {
      // A single row has no vertical move, so Up behaves as Left.
      if (rows <= 1) return MoveFrom(index, count, ui::key::Left);
      if (index >= kColumns) return index - kColumns;
      // From the first row: the lowest cell of the previous column.
      const int prevCol = col == 0 ? kColumns - 1 : col - 1;
      int lowest = prevCol;
      while (lowest + kColumns < count) lowest += kColumns;
      return lowest < count ? lowest : index;
    }
    case ui::key::Down: {
      if (index + kColumns < count) return index + kColumns;
      // From the lowest cell of a column: the first row's cell of the next one.
      const int nextCol = col + 1;
      // With 7 cells, Down from 5 (column 2) wraps to 0; Down from 6 (column 0) goes to 1.
      if (nextCol >= kColumns || nextCol >= count) return 0;
      return nextCol;
    }
    default:
      return -1;
  }
}

int CViewPickerWnd::CellOfDigitKey(std::uint32_t key, int count) {
  // Cells 10, 11 and 12 form the fourth row, matching a phone keypad's star, 0 and hash; 'W' and
  // 'X' stand for star and hash. The digit test assumes the nine digit codes follow Digit0 in
  // order.
  int cell = 0;  // 1-based
  if (key >= ui::key::Digit0 + 1 && key <= ui::key::Digit0 + 9) cell = static_cast<int>(key - ui::key::Digit0);
  else if (key == ui::key::Digit0) cell = 11;
  else if (key == 'W' || key == ui::key::Star) cell = 10;
  else if (key == 'X' || key == ui::key::Hash) cell = 12;
  // A pick past the last cell, e.g. key 0 with 8 cells (cell 11), is refused with -1.
  if (cell == 0 || cell > count) return -1;
  return cell - 1;
}

// ---- The window ----------------------------------------------------------------------

gdi::Size CViewPickerWnd::Init(WindowId owner, std::vector<ViewPickerCell> cells, ViewId selected, int iconSize,
                               std::shared_ptr<const gdi::Bitmap> background) {
  owner_ = owner;
  cells_ = std::move(cells);
  background_ = std::move(background);
  const CViewResources& res = ViewResources();
  geometry_ = LayoutFor(static_cast<int>(cells_.size()), iconSize, NameBandHeight(), res.dpiX, res.dpiY);
  // Falls back to the first cell when no cell has the id; with the id twice the later cell wins.
  selected_ = 0;
  for (std::size_t i = 0; i < cells_.size(); ++i)
    if (cells_[i].viewId == selected) selected_ = static_cast<int>(i);
  const Rect rect{0, 0, geometry_.width, geometry_.height};
  // The window is created once; later calls only resize and repaint it.
  if (!window_) {
    Create(kClassName, u"", ui::style::Child | ui::style::Visible | ui::style::TabStop, 0, rect, owner, kChildId);
  } else {
    SetPosition(rect);
    ui::Invalidate(window_);
  }
  return gdi::Size{geometry_.width, geometry_.height};
}

ViewId CViewPickerWnd::Selected() const {
  if (selected_ < 0 || selected_ >= Count()) return ViewId::kNone;
  return cells_[selected_].viewId;
}

// Out-of-range indices are ignored. `now` paints at once, so a digit pick shows before its
// confirmation is handled; without a window only the index is kept.
void CViewPickerWnd::Select(int index, bool now) {
  if (index < 0 || index >= Count()) return;
  selected_ = index;
  if (!window_) return;
  ui::Invalidate(window_);
  if (now) ui::UpdateNow(window_);
}

void CViewPickerWnd::Confirm() {
  // Posting defers the owner's command until the current key or message handler has returned.
  if (window_) ui::Post(window_, kMsgPickerConfirm, 0, 0);
}

// Digits are tried before Return and arrows; keys none of them recognise are not marked handled.
void CViewPickerWnd::OnKeyDown(std::uint32_t key, std::intptr_t) {
  const int digit = CellOfDigitKey(key, Count());
  if (digit >= 0) {
    Select(digit, true);
    Confirm();
    SetHandled(0);
    return;
  }
  if (key == ui::key::Return) {
    Confirm();
    SetHandled(0);
    return;
  }
  const int moved = MoveFrom(selected_, Count(), key);
  if (moved >= 0) {
    Select(moved, false);
    SetHandled(0);
  }
}

void CViewPickerWnd::OnLButtonDown(std::uintptr_t, int x, int y, int, int) {
  SetHandled(0);
  // Focus is taken on any tap, even outside a cell, so later keys reach the picker.
  if (window_) ui::SetFocusTo(window_);
  const int index = geometry_.CellAt(x, y, Count());
  if (index < 0) return;
  // In a desktop window (mouse, touchpad, a phone's touch screen) one tap
  // opens any view; on the device a first tap selects, a tap on the selected
  // icon opens it.
  const bool opens = index == selected_ || plat::handoff::HasDisplay();
  if (index != selected_) Select(index, false);
  // This path posts command id 1 to the owner, not the kChildId and kConfirmCode command that
  // Confirm leads to.
  if (opens && owner_) ui::Post(owner_, ui::msg::Command, ui::MakeParam(1, 0), 0);
}

// Asks for every key, so arrows, Enter and digits reach OnKeyDown instead of being used for dialog
// navigation.
void CViewPickerWnd::OnGetDlgCode(std::intptr_t) { SetHandled(ui::dlgcode::WantAllKeys); }

std::intptr_t CViewPickerWnd::OnMessage(std::uint32_t message, std::uintptr_t, std::intptr_t) {
  if (message != kMsgPickerConfirm) return 0;
  SetHandled(0);
  if (owner_)
    ui::Post(owner_, ui::msg::Command, ui::MakeParam(kChildId, kConfirmCode), static_cast<std::intptr_t>(window_.value));
  return 0;
}

// Draws into an offscreen bitmap and copies it out in one blit; together with the suppressed erase
// this keeps the screen from showing partial frames. The background bitmap is tiled from the
// top-left corner, or the frame is white without one.
void CViewPickerWnd::OnPaint(gdi::Dc& dc, const Rect&) {
  SetHandled(0);
  const Rect client = ui::ClientRect(window_);
  if (client.IsEmpty()) return;
  gdi::Bitmap frame(client.Width(), client.Height());
  if (!frame.Valid()) return;
  gdi::Dc off(frame);
  if (background_ && background_->Valid() && background_->Width() > 0 && background_->Height() > 0) {
    for (int y = 0; y < client.Height(); y += background_->Height())
      for (int x = 0; x < client.Width(); x += background_->Width())
        off.Blit(Rect{x, y, x + background_->Width(), y + background_->Height()}, *background_, 0, 0);
  } else {
    off.FillRect(client, gdi::kWhite);
  }
  const Geometry& g = geometry_;
  for (int i = 0; i < Count(); ++i) {
    const Rect cell = g.Cell(i);
    // The selected cell's whole rectangle, padding included, is highlighted before its icon is
    // drawn on top; cells without an icon stay empty.
    if (i == selected_) off.FillRect(cell, ui::kHighlightColor);
    if (const auto& icon = cells_[i].icon) {
      const int x = cell.left + (cell.Width() - g.iconSize) / 2;
      const int y = cell.top + (cell.Height() - g.iconSize) / 2;
      off.DrawIcon(*icon, x, y, g.iconSize, g.iconSize);
    }
  }
  const CViewResources& res = ViewResources();
  // The black line over the band is 2 pixels thick above 131 dpi, else 1; the name is drawn below
  // it.
  const int line = res.dpiY > 131 ? 2 : 1;
  // The band sits at the bottom of the client rectangle, not at the grid height from the geometry.
  const Rect band{client.left, client.bottom - g.band, client.right, client.bottom};
  off.FillRect(band, ui::kHighlightColor);
  off.FillRect(Rect{band.left, band.top, band.right, band.top + line}, gdi::kBlack);
  if (selected_ >= 0 && selected_ < Count()) {
    off.SelectFont(NameFont());
    off.SetTextColor(kBandText);
    off.SetBkMode(gdi::BkMode::Transparent);
    off.DrawText(cells_[selected_].name, Rect{band.left, band.top + line, band.right, band.bottom},
                 gdi::TextFlags::SingleLine | gdi::TextFlags::Center | gdi::TextFlags::VCenter |
                     gdi::TextFlags::EndEllipsis);
  }
  dc.Blit(client, off, 0, 0);
}
