/*
 * A custom-drawn, scrolling list of option rows. Each row shows a name and, where there is room,
 * the option's value, a colour swatch or an arrow. Create registers the window class and passes
 * this object as the create parameter; ListProc stores it as the window's user data and forwards
 * later messages to Proc. SetRows copies the row order from an OptionRowList, and MoveRow then
 * reorders only that copy. Layout and Measure size the rows and values. Keys, taps and typed
 * characters are posted to the parent with the row id and position.
 */
#include "settings/pages/OptionListWindow.h"

#include <algorithm>

#include "base/WindowMessages.h"
#include "platform/controls/Controls.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Text.h"
#include "settings/Option.h"

namespace ui = plat::ui;
namespace gdi = plat::gdi;

namespace {

constexpr gdi::ColorRef kGrey = 0xA0A0A0;
constexpr std::size_t kChoiceTextMax = 128;
constexpr std::size_t kValueTextMax = 127;

// Line breaks become dots so a value stays on one row.
std::u16string OneLine(std::u16string text) {
  for (char16_t& c : text) {
    if (c == u'\r' || c == u'\n') c = u'.';
  }
  return text;
}

// Dates, times, durations and texts (a subject, a file name) show their value
// beside the name, cut where the row ends.
bool AlwaysShowsValue(int kind) {
  return kind == kKindTime || kind == kKindDuration || kind == kKindDate || kind == kKindText;
}

std::intptr_t ListProc(ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp);

}  // namespace

// The bridge through which the file-local ListProc reaches the member Proc.
struct OptionListAccess {
  static std::intptr_t Call(COptionListWindow* list, ui::WindowId w, std::uint32_t m, std::uintptr_t wp,
                            std::intptr_t lp) {
    return list->Proc(w, m, wp, lp);
  }
};

namespace {

std::intptr_t ListProc(ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
  // The create parameter carries the COptionListWindow pointer. Storing it as user data lets later
  // messages find their object.
  if (m == ui::msg::Create) {
    const auto* params = reinterpret_cast<const ui::WindowParams*>(lp);
    ui::SetUserData(w, params ? params->createParam : 0);
    return 0;
  }
  auto* list = reinterpret_cast<COptionListWindow*>(ui::UserData(w));
  // Messages that arrive while the user data is 0 get default processing.
  if (!list) return ui::DefaultProc(w, m, wp, lp);
  return OptionListAccess::Call(list, w, m, wp, lp);
}

}  // namespace

COptionListWindow::COptionListWindow() = default;

COptionListWindow::~COptionListWindow() {
  if (window_ && ui::Exists(window_)) {
    // Clearing the user data first sends the Destroy message raised by ui::Destroy to DefaultProc,
    // not to Proc on an object being torn down.
    ui::SetUserData(window_, 0);
    ui::Destroy(window_);
  }
}

ui::WindowId COptionListWindow::Create(ui::WindowId parent, int controlId) {
  // The class is defined on the first Create and reused after that.
  if (!ui::IsClassDefined(kOptionListClass))
    ui::DefineClass(ui::WindowClass{kOptionListClass, ListProc, gdi::kWhite});
  nameFont_ = ui::ControlsFont(9, false);
  valueFont_ = ui::ControlsFont(9, true);
  selected_ = -1;
  top_ = 0;
  parent_ = parent;
  ui::WindowParams p;
  p.className = kOptionListClass;
  p.text = u"op.lv";
  p.style = ui::style::Child | ui::style::Visible | ui::style::VScroll | ui::style::TabStop;
  p.parent = parent;
  p.rect = ui::ClientRect(parent);
  p.controlId = controlId;
  p.createParam = reinterpret_cast<std::intptr_t>(this);
  window_ = ui::MakeWindow(p);
  Layout();
  return window_;
}

void COptionListWindow::Layout() {
  if (!window_) return;
  const gdi::TextMetrics& m = nameFont_->Metrics();
  // A row is the font height plus 6 scaled pixels, and at least 20 scaled pixels. At scale 1 a
  // 13-pixel font gives max(19, 20) = 20.
  geo_.rowHeight = std::max(m.height + ui::Scaled(6), ui::Scaled(20));
  geo_.leftMargin = geo_.rightMargin = ui::Scaled(2);
  geo_.gap = ui::Scaled(8);
  geo_.arrowReserve = geo_.rowHeight + ui::Scaled(1);
  // The bar shows when the rows do not fit; the client area then narrows.
  UpdateScrollBar();
  const ui::Rect client = ui::ClientRect(window_);
  geo_.width = client.Width();
  geo_.height = client.Height();
  geo_.textWidth = client.Width();
  // At least one visible row. For example, a height of 300 with rows of 20 gives 15.
  geo_.visibleRows = std::max(1, geo_.height / std::max(1, geo_.rowHeight));
  Measure();
}

void COptionListWindow::Measure() {
  // The width that the name and the value share on a row, after the margins and the gap.
  const int room = geo_.width - geo_.rightMargin - geo_.leftMargin - geo_.gap;
  for (OptionRow* row : order_) {
    row->valueFits = false;
    row->valueWidth = 0;
    COption* o = row->option;
    if (row->kind != kRowOption || !o) continue;
    int valueWidth = 0, nameWidth = 0;
    // Only options with two or more choices are measured. Other options keep a value width of 0,
    // so a compact one is marked as fitting but reserves no column.
    if (o->GetChoiceCount() >= 2) {
      for (int i = 0; i < o->GetChoiceCount(); ++i) {
        if (auto text = o->ChoiceText(i)) {
          const std::u16string t = text->substr(0, kChoiceTextMax);
          // The value column is as wide as the widest choice, so it does not shift when the choice
          // changes.
          valueWidth = std::max(valueWidth, gdi::MeasureText(*valueFont_, t).cx);
        }
      }
      const std::u16string& name = row->useLongName && o->LongName() ? *o->LongName() : o->Name();
      nameWidth = gdi::MeasureText(*nameFont_, name).cx;
    }
    row->valueWidth = valueWidth;
    if (o->Compact()) {
      // Always drawn: the value gives way to the name on a narrow screen (it
      // is cut where the row ends) rather than hiding it.
      row->valueFits = true;
      // For example, room 200, name 150 and widest value 80 give a column of 50.
      row->valueWidth = std::min(valueWidth, std::max(0, room - nameWidth));
    }
    else if (o->Inline())
      row->valueFits = nameWidth + valueWidth < room;
  }
}

void COptionListWindow::UpdateScrollBar() {
  if (!window_) return;
  ui::ScrollState st;
  st.min = 0;
  // Scroll positions run over rows 0 to Count()-1, with a page of as many rows as the client area
  // holds and the position at top_.
  st.max = std::max(0, Count() - 1);
  const int rowHeight = std::max(1, geo_.rowHeight);
  st.page = std::max(1, ui::ClientRect(window_).Height() / rowHeight);
  st.pos = top_;
  ui::SetScroll(window_, ui::Bar::Vertical, st, true);
}

bool COptionListWindow::SetRows(OptionRowList* rows) {
  if (!rows || !window_) return false;
  rows_ = rows;
  order_.clear();
  for (int i = 0; i < rows->Count(); ++i) order_.push_back(rows->RowAt(i));
  // A kept selection is clamped to the new last row, and becomes -1 when there are no rows.
  selected_ = std::min(selected_, Count() - 1);
  top_ = 0;
  Layout();
  ui::Invalidate(window_);
  return true;
}

void COptionListWindow::DropRows() {
  rows_ = nullptr;
  order_.clear();
  selected_ = 0;
  top_ = 0;
}

OptionRow* COptionListWindow::RowAtPosition(int index) const {
  return index >= 0 && index < Count() ? order_[static_cast<std::size_t>(index)] : nullptr;
}

OptionRow* COptionListWindow::SelectedRow() const { return RowAtPosition(selected_); }

COption* COptionListWindow::OptionOfRow(int index) const {
  const OptionRow* row = RowAtPosition(index);
  return row ? row->option : nullptr;
}

void COptionListWindow::EnsureVisible(int index) {
  if (index < 0) return;
  const int visible = std::max(1, geo_.visibleRows);
  int top = top_;
  // Scrolls only as far as needed. With 10 visible rows, top 0 and index 12, the top becomes 3.
  if (index < top)
    top = index;
  else if (index >= top + visible)
    top = index - visible + 1;
  // Clamped so the last page stays full when possible.
  top = std::clamp(top, 0, std::max(0, Count() - visible));
  if (top != top_) {
    top_ = top;
    UpdateScrollBar();
    ui::Invalidate(window_);
  }
}

void COptionListWindow::SelectRow(int index) {
  if (index < 0 || index >= Count()) return;
  // Both the old and the new row are repainted so the highlight moves.
  if (index != selected_) {
    RedrawRow(selected_);
    selected_ = index;
    RedrawRow(selected_);
  }
  EnsureVisible(index);
}

void COptionListWindow::SelectAndFocus(int index) {
  SelectRow(index);
  if (window_) ui::SetFocusTo(window_);
}

void COptionListWindow::RedrawRow(int index) {
  index = Pick(index);
  if (!window_ || index < 0 || index >= Count()) return;
  // The row's strip relative to top_. Rows above the top give a negative y, which lies outside the
  // window.
  const ui::Rect r = ui::Rect::FromSize(0, (index - top_) * geo_.rowHeight, geo_.width, geo_.rowHeight);
  ui::Invalidate(window_, &r);
}

void COptionListWindow::RedrawAll() {
  if (window_) ui::Invalidate(window_);
}

void COptionListWindow::MoveRow(int from, int to) {
  if (from < 0 || from >= Count() || to < 0 || to >= Count()) return;
  OptionRow* row = order_[static_cast<std::size_t>(from)];
  order_.erase(order_.begin() + from);
  order_.insert(order_.begin() + to, row);
  // Setting -1 first makes SelectRow repaint and scroll to the moved row even when its new
  // position equals the old selection.
  selected_ = -1;
  SelectRow(to);
  RedrawAll();
}

void COptionListWindow::Resize(const ui::Rect* rect) {
  if (!window_) return;
  // A given rectangle keeps its top, right and bottom but starts at x 0. Without one, the list
  // takes the parent's whole client area.
  const ui::Rect r = rect ? ui::Rect{0, rect->top, rect->right, rect->bottom} : ui::ClientRect(parent_);
  ui::Place(window_, r);
  Layout();
  EnsureVisible(selected_);
  ui::Invalidate(window_);
}

void COptionListWindow::Post(std::uint32_t message, int index, int high) {
  const OptionRow* row = RowAtPosition(index);
  if (!row || !parent_) return;
  // Key messages pack the position and the character into lparam, and other messages carry the
  // position alone. wparam is the row id.
  const std::intptr_t lparam = message == kMsgOptionKey ? ui::MakeParam(index, high) : index;
  ui::Post(parent_, message, row->id, lparam);
}

bool COptionListWindow::OnKey(std::uint32_t key) {
  OptionRow* row = SelectedRow();
  COption* o = row ? row->option : nullptr;
  const bool readOnly = o && o->ReadOnly();
  switch (key) {
    case ui::key::Up:
      // Up with nothing selected selects the first row. Down from -1 also reaches row 0.
      if (selected_ > 0)
        SelectRow(selected_ - 1);
      else if (selected_ < 0 && Count() > 0)
        SelectRow(0);
      return true;
    case ui::key::Down:
      if (selected_ + 1 < Count()) SelectRow(selected_ + 1);
      return true;
    case ui::key::Right:
      if (!row || readOnly) return true;
      // Right cycles the value in place only when the value is drawn and there are at least two
      // choices. Otherwise it asks the parent to open the editor. Read-only rows do neither.
      if (o && row->valueFits && o->GetChoiceCount() > 1) {
        o->SelectNext();
        RedrawRow(selected_);
        Post(kMsgOptionCycled, selected_);
      } else {
        Post(kMsgOptionEdit, selected_);
      }
      return true;
    case ui::key::Left:
      if (o && !readOnly && row->valueFits && o->GetChoiceCount() > 1) {
        o->SelectPrevious();
        RedrawRow(selected_);
        Post(kMsgOptionCycled, selected_);
      }
      return true;
    case ui::key::Return:
      if (row && !readOnly) Post(kMsgOptionEdit, selected_);
      return true;
    default:
      // Unhandled keys return false, and Proc passes them on to default processing.
      return false;
  }
}

void COptionListWindow::OnChar(char16_t c) {
  // Letters, digits, punctuation and the blank; not control characters.
  const bool typed = c >= 0x20 && c != 0x7F;
  if (!typed) return;
  const OptionRow* row = SelectedRow();
  // Typed characters reach the parent only for options with their own action.
  if (row && row->option && row->option->OwnAction()) Post(kMsgOptionKey, selected_, c);
}

void COptionListWindow::OnTap(int, int y) {
  if (geo_.rowHeight <= 0) return;
  // For example, top_ 4, y 45 and row height 20 give row 6.
  const int index = top_ + y / geo_.rowHeight;
  if (index < 0 || index >= Count()) return;
  SelectRow(index);
  ui::SetFocusTo(window_);
  // Rows open on a single tap.
  const OptionRow* row = RowAtPosition(index);
  // Read-only options are not opened. Text rows without an option do post the edit message.
  if (!(row->option && row->option->ReadOnly())) Post(kMsgOptionEdit, index);
}

void COptionListWindow::PaintRows(gdi::Dc& dc, const ui::Rect& area) {
  dc.FillRect(area, gdi::kWhite);
  // Paints from top_ and stops at the first row that starts below the area to paint.
  for (int i = top_; i < Count(); ++i) {
    const ui::Rect r = ui::Rect::FromSize(0, (i - top_) * geo_.rowHeight, geo_.textWidth, geo_.rowHeight);
    if (r.top >= area.bottom) break;
    if (r.bottom <= area.top) continue;
    PaintRow(dc, i, r);
  }
}

void COptionListWindow::PaintRow(gdi::Dc& dc, int index, const ui::Rect& cell) {
  const OptionRow* row = RowAtPosition(index);
  if (!row) return;
  ui::Rect R = cell;
  R.right = geo_.textWidth - 1;
  const bool selected = index == selected_;
  const int depth = dc.Save();
  gdi::ColorRef ink = gdi::kBlack;
  if (selected) {
    dc.FillRect(R, ui::kHighlightColor);
    ink = gdi::kWhite;
  }
  dc.SetBkMode(gdi::BkMode::Transparent);
  COption* o = row->option;
  const bool readOnly = o && o->ReadOnly();

  // What the row shows.
  std::u16string name, value;
  bool hasValue = false, arrow = false, swatch = false;
  // Text rows and rows without an option show their own name and value text. Option rows choose by
  // kind: a colour shows a swatch, and dates, times, durations and texts show their value text.
  // Others show the current choice when it fits, and otherwise an arrow.
  if (row->kind == kRowText || !o) {
    name = row->name;
    if (row->hasValueText) {
      value = row->valueText.substr(0, kValueTextMax);
      hasValue = true;
    }
    arrow = row->showArrow;
  } else {
    name = row->useLongName && o->LongName() ? *o->LongName() : o->Name();
    if (o->Kind() == kKindColor) {
      swatch = true;
    } else if (AlwaysShowsValue(o->Kind())) {
      value = o->ValueText();
      hasValue = true;
    } else if (row->valueFits) {
      value = o->ChoiceText(-1).value_or(std::u16string());
      hasValue = true;
    } else {
      arrow = true;
    }
  }
  value = OneLine(value);

  const int swatchHeight = R.Height() - ui::Scaled(2);
  const int swatchWidth = swatchHeight + ui::Scaled(10);
  const int swatchRight = R.right - geo_.rightMargin;
  int nameRight;
  // The name is clipped so it leaves room for the swatch, the measured value column or the arrow,
  // in that order of precedence.
  if (swatch)
    nameRight = swatchRight - swatchWidth - ui::Scaled(2);
  else if (hasValue && row->valueWidth > 0)
    nameRight = R.right - row->valueWidth - geo_.rightMargin - geo_.gap;
  else
    nameRight = R.right - geo_.arrowReserve;

  dc.SelectFont(nameFont_);
  dc.SetTextColor(ink);
  ui::Rect nameRect{R.left + geo_.leftMargin, R.top, nameRight, R.bottom};
  dc.DrawText(name, nameRect, gdi::TextFlags::Left | gdi::TextFlags::VCenter | gdi::TextFlags::SingleLine);

  if (hasValue && !value.empty()) {
    const int nameEnd = nameRect.left + gdi::MeasureText(*nameFont_, name).cx;
    // With a measured column the value starts after nameRight. Otherwise it starts just after the
    // name's drawn end, capped at nameRight.
    const int left = row->valueWidth > 0 ? nameRight + geo_.gap : std::min(nameEnd, nameRight) + geo_.gap;
    const int right = R.right - geo_.rightMargin;
    const int room = std::max(0, right - left);
    // FitCount cuts the value to the characters that fit in the room, and the value is drawn
    // right-aligned.
    const std::u16string shown = value.substr(0, gdi::FitCount(*valueFont_, value, room));
    dc.SelectFont(valueFont_);
    dc.SetTextColor(readOnly && !selected ? kGrey : ink);
    dc.DrawText(shown, ui::Rect{left, R.top, right, R.bottom},
                gdi::TextFlags::Right | gdi::TextFlags::VCenter | gdi::TextFlags::SingleLine);
  }
  if (swatch) {
    ui::Rect s = ui::Rect::FromSize(swatchRight - swatchWidth, R.top + (R.Height() - swatchHeight) / 2,
                                    swatchWidth, swatchHeight);
    dc.FillRect(s, gdi::kWhite);
    s = s.Deflate(ui::Scaled(1), ui::Scaled(1));
    dc.FillRect(s, gdi::kBlack);
    s = s.Deflate(ui::Scaled(1), ui::Scaled(1));
    // The colour comes from the low 24 bits of the option's number, drawn inside a white ring and
    // a black ring.
    dc.FillRect(s, o->ToVariant().number & 0xFFFFFF);
  }
  if (arrow) {
    dc.SetPen(gdi::Pen{readOnly ? kGrey : ink, 1, gdi::PenStyle::Solid});
    // The chevron is three offset polylines, with two more above 191 dpi so it looks thicker.
    const int m = (R.top + R.bottom) / 2;
    const int d = (R.Height() - ui::Scaled(6)) / 2;
    const int t = R.right - ui::Scaled(3);
    const int x = t - d;
    dc.Polyline({{x, m + d}, {t, m}, {x - 1, m - d - 1}});
    dc.Polyline({{x, m + d - 1}, {t - 1, m}, {x - 1, m - d}});
    dc.Polyline({{x - 1, m + d - 1}, {t - 2, m}, {x - 2, m - d}});
    if (ui::ControlsDpi() > 191) {
      dc.Polyline({{x - 1, m + d - 2}, {t - 3, m}, {x - 2, m - d + 1}});
      dc.Polyline({{x - 2, m + d - 2}, {t - 4, m}, {x - 3, m - d + 1}});
    }
  }
  // Undoes the font, colour, mode and pen changes made since the Save.
  dc.Restore(depth);
}

std::intptr_t COptionListWindow::Proc(ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
  switch (m) {
    case ui::msg::Destroy:
      ui::SetUserData(w, 0);
      // Clearing window_ makes later calls skip the destroyed window.
      window_ = ui::WindowId{};
      return 0;
    case ui::msg::Size:
      // Size recomputes the geometry and value widths. Unlike Layout, it leaves the scroll bar
      // alone.
      if (rows_ || geo_.rowHeight > 0) {
        geo_.width = ui::ClientRect(w).Width();
        geo_.height = ui::ClientRect(w).Height();
        geo_.textWidth = geo_.width;
        geo_.visibleRows = std::max(1, geo_.height / std::max(1, geo_.rowHeight));
        Measure();
      }
      return 0;
    case ui::msg::Paint: {
      ui::PaintScope scope(w);
      PaintRows(scope.dc(), scope.rect());
      return 0;
    }
    case ui::msg::EraseBackground:
      // PaintRows fills its area itself, so the erase is reported as done.
      return 1;
    case ui::msg::GetDialogCode:
      // The list asks for arrows, all keys and characters, so the dialog does not take them for
      // its own navigation.
      return ui::dlgcode::WantArrows | ui::dlgcode::WantAllKeys | ui::dlgcode::WantChars;
    case ui::msg::KeyDown:
      if (OnKey(static_cast<std::uint32_t>(wp))) return 0;
      break;
    case ui::msg::Char:
      OnChar(static_cast<char16_t>(wp));
      return 0;
    case ui::msg::LButtonUp:
      // A tap acts on release; the press is consumed without action.
      OnTap(ui::SignedLow(lp), ui::SignedHigh(lp));
      return 0;
    case ui::msg::LButtonDown:
      return 0;
    case ui::msg::ContextMenu:
      // Tap-and-hold is refused unless the list allows gestures.
      if (!gestures_) return 1;
      break;
    case ui::msg::VScroll: {
      int top = top_;
      switch (ui::LowWord(wp)) {
        case ui::scroll::LineUp:
          --top;
          break;
        case ui::scroll::LineDown:
          ++top;
          break;
        case ui::scroll::PageUp:
          top -= geo_.visibleRows;
          break;
        case ui::scroll::PageDown:
          top += geo_.visibleRows;
          break;
        case ui::scroll::ThumbTrack:
        case ui::scroll::ThumbPosition:
          top = static_cast<int>(ui::HighWord(wp));
          break;
        default:
          break;
      }
      // Clamped the same way as EnsureVisible, so the last page stays full.
      top = std::clamp(top, 0, std::max(0, Count() - geo_.visibleRows));
      if (top != top_) {
        top_ = top;
        UpdateScrollBar();
        ui::Invalidate(w);
      }
      return 0;
    }
    default:
      break;
  }
  return ui::DefaultProc(w, m, wp, lp);
}
