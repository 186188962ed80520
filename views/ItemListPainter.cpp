/*
 * Lays out the rows of a RowList as pixel geometry and keeps the list's selection, remembered
 * selection and scroll position; it also hit-tests points against rows and paints the rows.
 * SetRows drops any earlier layout, so Layout must run next. Until it does, geometry, hit tests,
 * scrolling into view and painting all return early. Layout sets the metrics, MeasureRows and
 * MeasureParts store each row's height and part rectangles in geometry_ as list coordinates
 * starting at 0, and then a row is selected. Paint turns those coordinates into bitmap positions
 * with scrollPos_ and sends each visible row to its painter by type. Every text drawn is noted in
 * drawn_ together with the row being painted.
 */
#include "views/ItemListPainter.h"

#include <algorithm>
#include <cmath>

#include "appearance/ImageCache.h"
#include "base/FontSet.h"
#include "pim/DayItems.h"
#include "platform/gdi/Text.h"
#include "platform/store/Tags.h"
#include "views/DateTimeFormat.h"
#include "views/HourlyStatusBar.h"
#include "views/ItemLine.h"
#include "views/ViewResources.h"

using plat::gdi::ColorRef;
using plat::gdi::Dc;
using plat::gdi::FontPtr;
using plat::gdi::IconPtr;
using plat::gdi::Rect;
namespace TextFlags = plat::gdi::TextFlags;

namespace {

// Limits for RowIcons: at most 16 icons in all per row, and at most 3 of them category icons.
constexpr int kMaxIndicatorIcons = 16;
constexpr int kMaxCategoryIcons = 3;

// Without a font this creates a new one from the system font description at the given vertical
// dpi, on every call.
FontPtr OrSystem(const FontPtr& font, int dpiY) {
  return font ? font : plat::gdi::Font::Create(plat::gdi::SystemFontDesc(dpiY));
}

// A line is the font height plus its external leading, at least 1, so height 13 with leading 2
// gives 15; with no font a line is 12.
int LineHeightOf(const FontPtr& font) {
  if (!font) return 12;
  const plat::gdi::TextMetrics& m = font->Metrics();
  return std::max(1, m.height + m.externalLeading);
}

// An empty subject is shown as string 2300.
std::u16string Subject(const CViewResources& res, const CeString& subject) {
  return subject.IsEmpty() ? res.Text(2300, u"(No subject)") : std::u16string(subject.View());
}

// Compares whole-day parts: start 45000.4 and end 45000.9 are the same day, but an end of exactly
// 45001.0 (midnight) counts as the next day.
bool SameDayAppointment(const COutlookMobileAppointment& a) { return std::floor(a.start) == std::floor(a.end); }

std::u16string Joined(const std::u16string& a, const std::u16string& b) { return a + u"-" + b; }

}  // namespace

// A completed task shows its completion date under label 526; any other shows its due date under
// label 522. A missing date shows string 723, so for example "Due: " and then the short date.
std::u16string TaskDateLine(const CViewResources& res, const COutlookMobileTask& task) {
  const bool complete = task.IsComplete();
  const double date = complete ? task.dateCompleted : task.dueDate;
  const std::u16string label = complete ? res.Text(526, u"Completed") : res.Text(522, u"Due");
  return label + u": " + (IsNoDate(date) ? res.Text(723, u"None") : ShortDate(date));
}

// Only the colour fields of o are set, each from its named colour entry; every other option keeps
// its value.
void LoadListColours(const CViewResources& res, ListDisplayOptions& o) {
  o.dateColor = res.Colour(u"List.Date");
  o.dateHighlightColor = res.Colour(u"List.DateHighlight");
  o.headerColor = res.Colour(u"List.Header");
  o.headerHighlightColor = res.Colour(u"List.HeaderHighlight");
  o.headerBoxColor = res.Colour(u"List.HeaderBox");
  o.backgroundColor = res.Colour(u"List.Bkgd");
  o.highlightBackgroundColor = res.Colour(u"List.HighlightBkgd");
  o.highlightBoxColor = res.Colour(u"List.HighlightBox");
  o.separatorColor = res.Colour(u"List.Separators");
}

// resources may be null; Res() then falls back to the shared ViewResources().
CItemListPainter::CItemListPainter(const CViewResources* resources) : resources_(resources) {}

const CViewResources& CItemListPainter::Res() const { return resources_ ? *resources_ : ViewResources(); }

// Options are copied only when given, otherwise the last ones stay. The layout is thrown away
// here, so Layout must run before the next paint or hit test.
void CItemListPainter::SetRows(RowList* rows, const ListDisplayOptions* options) {
  rows_ = rows;
  if (options) options_ = *options;
  laidOut_ = false;
  totalHeight_ = 0;
  geometry_.clear();
}

// ---- Layout ------------------------------------------------------------------

int CItemListPainter::SubjectLines(ListRow& row, const std::u16string& text, int width, bool mayWrap) {
  // Old wrap lines are cleared first, so compressed rows, card rows and search rows store none and
  // their painters fall back to one ellipsized line. Card and search rows still reserve maxLines
  // lines (at least 1) when wrapping is allowed. A row that doesn't wrap gets one line spanning
  // the whole text. A wrapped row counts between 1 and maxLines lines, so 4 wrapped lines with
  // maxLines 2 give 2.
  row.subjectLines.clear();
  if (options_.compressed) return 1;
  if (options_.contactCards || options_.searchMode) return mayWrap ? std::max(1, options_.maxLines) : 1;
  if (!mayWrap) {
    row.subjectLines.push_back(plat::gdi::TextLine{0, text.size(), 0, false});
    return 1;
  }
  row.subjectLines = wrapCache_.Wrap(OrSystem(options_.textFont, Res().dpiY), text, width);
  const int count = std::max<int>(1, static_cast<int>(row.subjectLines.size()));
  return std::min(std::max(1, options_.maxLines), count);
}

// Text runs from the margin to width - margin - 1. Appointment subjects wrap in a width narrowed
// by the 6-unit indicator offset when indicator colours are on. Task subjects are narrowed by the
// check box cell, plus the priority cell when priority icons are shown. The running total is each
// row's top, so geometry tops begin at 0.
int CItemListPainter::MeasureRows(int width) {
  const CViewResources& res = Res();
  textLeft_ = margin_;
  textRight_ = width - margin_ - 1;
  const int apptLeft = textLeft_ + (options_.indicatorColors != 0 ? res.ScaleX(6) : 0);
  const int taskLeft = textLeft_ + iconCell_ * (options_.priorityIcons ? 2 : 1);
  geometry_.assign(static_cast<size_t>(RowCount()), RowGeometry{});
  int total = 0;
  for (int i = 0; i < RowCount(); ++i) {
    ListRow& row = *rows_->RowAt(i);
    int lines = 1;
    switch (row.rowType) {
      case kRowAppointment:
        if (const auto* a = row.Appointment()) {
          // hasLocation is set before the compressed check, so it is kept even for compressed
          // rows.
          row.hasLocation = options_.locationLine && !a->location.IsEmpty();
          if (options_.compressed) break;
          lines = SubjectLines(row, Subject(res, a->subject), textRight_ - apptLeft, options_.wrapAppointments);
          row.textLines = lines;
          // Subject lines plus the time line plus an optional location line, so 2 subject lines
          // with a location make 4 lines.
          lines += 1 + (row.hasLocation ? 1 : 0);
        }
        break;
      case kRowTask:
        if (const auto* t = row.Task()) {
          if (options_.compressed) break;
          lines = SubjectLines(row, Subject(res, t->subject), textRight_ - taskLeft,
                               options_.wrapTasks && !t->IsComplete());
          row.textLines = lines;
          if (options_.taskDueLine) ++lines;
        }
        break;
      case kRowEvent:
        // Card and search rows show a name line and a detail line.
        lines = (!options_.compressed && (options_.contactCards || options_.searchMode)) ? 2 : 1;
        break;
      default:
        break;
    }
    // Headers use the header font's line height plus one scaled unit, 1 pixel and the top and
    // bottom padding.
    if (row.rowType == kRowHeader) {
      row.height = res.ScaleY(1) + headerHeight_ + 1 + 2 * pad_;
    } else {
      if (options_.compressed) lines = 1;
      row.height = lines * lineHeight_ + 2 * pad_;
      // A row whose textLines is still zero gets 1.
      if (row.textLines == 0) row.textLines = 1;
    }
    // This runs after row.height is set, since MeasureParts builds the row rectangle from it.
    geometry_[static_cast<size_t>(i)] = MeasureParts(row, total, width);
    total += row.height;
  }
  return total;
}

// Builds a row's rectangles in list coordinates from its top. The indicator, check box and
// priority rectangles are only set when the row uses them, and the painters test them with
// IsEmpty.
RowGeometry CItemListPainter::MeasureParts(const ListRow& row, int top, int width) const {
  const CViewResources& res = Res();
  RowGeometry g;
  g.row = Rect{0, top, width, top + row.height};
  g.textLeft = textLeft_;
  g.textRight = textRight_;
  const int lineTop = top + pad_;
  switch (row.rowType) {
    case kRowAppointment:
      // In search mode the item-type icon cell takes the place of the indicator bar.
      if (!options_.compressed && options_.searchMode) {
        g.textLeft += iconCell_;  // the item-type icon
        break;
      }
      if (!options_.compressed && options_.indicatorColors != 0 && row.Appointment()) {
        // The bar is 4 scaled units wide; text starts 6 units in, which leaves a 2-unit gap.
        g.indicator = Rect{textLeft_, lineTop, textLeft_ + res.ScaleX(4), g.row.bottom - pad_};
        g.textLeft += res.ScaleX(6);
      }
      break;
    case kRowTask:
      if (!row.Task()) break;
      if (!options_.compressed && options_.searchMode) {
        g.textLeft += iconCell_;  // the item-type icon stands where the checkbox would
        break;
      }
      // A compressed row still gets a check box rectangle, used by HitTest. textLeft stays put
      // because DrawTaskLine draws the whole line from textLeft_.
      if (options_.compressed) {
        // The single line's check box icon is as wide as the line less two.
        g.checkbox = Rect{textLeft_, lineTop, textLeft_ + std::max(1, lineHeight_ - 2), lineTop + lineHeight_};
        break;
      }
      g.checkbox = Rect{textLeft_, lineTop, textLeft_ + iconCell_, lineTop + lineHeight_};
      g.textLeft = g.checkbox.right;
      if (options_.priorityIcons) {
        g.priority = Rect{g.textLeft, lineTop, g.textLeft + iconCell_, lineTop + lineHeight_};
        g.textLeft = g.priority.right;
      }
      break;
    case kRowEvent:
      if (options_.contactCards || options_.searchMode) g.textLeft += iconCell_;  // the card icon
      break;
    default:
      break;
  }
  return g;
}

// The area is the explicit rect shifted down by topOffset, or else the window's client area. A
// shown vertical scroll bar's width is added back to the client width so measuring starts from the
// full width. With neither, the area is empty.
void CItemListPainter::Layout(int mode, std::uint32_t value, int topOffset, const Rect* rect) {
  const CViewResources& res = Res();
  topOffset_ = topOffset;
  explicitArea_ = rect != nullptr;
  int fullWidth = 0;
  if (rect) {
    area_ = Rect{rect->left, rect->top + topOffset, rect->right, rect->bottom};
    fullWidth = rect->Width();
  } else if (window_) {
    const Rect client = plat::ui::ClientRect(window_);
    fullWidth = client.Width() +
                (plat::ui::ScrollBarShown(window_, plat::ui::Bar::Vertical) ? plat::ui::kScrollBarWidth : 0);
    area_ = Rect{0, topOffset, fullWidth, client.bottom};
  } else {
    area_ = Rect{};
  }
  // Keeps the area's height from going negative when topOffset goes past the bottom.
  if (area_.bottom < area_.top) area_.bottom = area_.top;

  margin_ = res.ScaleX(3);
  pad_ = options_.compressed ? res.ScaleY(1) : res.ScaleY(3);
  lineHeight_ = LineHeightOf(OrSystem(options_.textFont, res.dpiY));
  headerHeight_ = LineHeightOf(OrSystem(options_.headerFont, res.dpiY));
  // Icons use the size class of the text line height, and each icon cell adds a 2-unit gap.
  iconSize_ = SizeClass(lineHeight_);
  iconCell_ = iconSize_ + res.ScaleX(2);

  // The date column is as wide as the widest formatted date over all 12 months (day 28 exists in
  // every month) in the header font, plus 5 units.
  dateColumn_ = 0;
  if (!options_.noDateColumn) {
    const FontPtr font = OrSystem(options_.headerFont, res.dpiY);  // held: the system font is made here
    for (int month = 1; month <= 12; ++month) {
      const std::u16string text = FormatDate(MakeDate(month, 28, 2006, 0, 0), options_.datePicture, false, false);
      dateColumn_ = std::max(dateColumn_, plat::gdi::MeasureText(*font, text).cx);
    }
    dateColumn_ += res.ScaleX(5);
  }

  // When the rows overflow a window's view, a scroll bar will take width, so the rows are measured
  // again at the narrower width because wrapping can change their heights. An explicit area never
  // reserves scroll bar width.
  int width = fullWidth;
  totalHeight_ = MeasureRows(width);
  if (totalHeight_ > ViewHeight() && window_ && !explicitArea_) {
    width -= plat::ui::kScrollBarWidth;
    totalHeight_ = MeasureRows(width);
  }
  area_.right = area_.left + std::max(0, width);
  laidOut_ = true;
  // The scroll position is clamped to the new height; it is 0 when everything fits.
  scrollPos_ = std::clamp(scrollPos_, 0, std::max(0, totalHeight_ - ViewHeight()));

  const int count = RowCount();
  int index = 0;
  // kLayoutRow takes value as a row index (Select turns an out-of-range index into the last row).
  // kLayoutTaskId searches for a task row by id. An unknown mode selects row 0.
  switch (mode) {
    case kLayoutRow:
      index = static_cast<int>(value);
      break;
    case kLayoutTaskId:
      if (value != 0) {
        // Searching from the end means the last matching task row wins; with no match row 0 stays
        // selected.
        for (int i = count - 1; i >= 0; --i) {
          const ListRow* row = rows_->RowAt(i);
          if (row->rowType == kRowTask && row->ItemId() == value) {
            index = i;
            break;
          }
        }
      }
      break;
    // A remembered identity (id, date or type) is looked up with FindRow; otherwise the remembered
    // index is used. The index is clamped into the rows, or -1 for an empty list. It is stored
    // directly rather than through Select, which would store 0.
    case kLayoutRemembered:
      if (remembered_.itemId != 0 || remembered_.date != 0 || remembered_.rowType != 0)
        index = rows_ ? rows_->FindRow(remembered_.itemId, remembered_.date, remembered_.rowType) : 0;
      else
        index = remembered_.index;
      if (index >= count) index = count - 1;
      if (index < 0) index = count == 0 ? -1 : 0;
      selected_ = index;
      if (index >= 0) ScrollIntoView(index);
      UpdateScrollBar();
      return;
    default:
      break;
  }
  Select(index);
  UpdateScrollBar();
}

// ---- Selection and scrolling ---------------------------------------------------

int CItemListPainter::RowTop(int index) const {
  // index == count gives the bottom of the last row. The result is in area coordinates with
  // scrolling applied; an invalid index or no layout gives the area top.
  const int count = static_cast<int>(geometry_.size());
  if (!laidOut_ || index < 0 || index > count) return area_.top;
  const int top = index == count ? totalHeight_ : geometry_[static_cast<size_t>(index)].row.top;
  return area_.top + top - scrollPos_;
}

RowGeometry CItemListPainter::Geometry(int index) const {
  if (!laidOut_ || index < 0 || index >= static_cast<int>(geometry_.size())) return {};
  // Moves list coordinates into area coordinates: right by area_.left, down by area_.top, up by
  // the scroll position.
  return geometry_[static_cast<size_t>(index)].Offset(area_.left, area_.top - scrollPos_);
}

// Scrolls as little as needed. With view height 100, scroll 0 and a row spanning 90 to 130,
// scrollPos_ becomes 30. A row above the view is aligned to the view's top.
void CItemListPainter::ScrollIntoView(int index) {
  if (!laidOut_ || index < 0 || index >= static_cast<int>(geometry_.size())) return;
  const int top = geometry_[static_cast<size_t>(index)].row.top;
  const int bottom = geometry_[static_cast<size_t>(index)].row.bottom;
  if (top < scrollPos_) scrollPos_ = top;
  else if (bottom > scrollPos_ + ViewHeight()) scrollPos_ = bottom - ViewHeight();
  scrollPos_ = std::clamp(scrollPos_, 0, std::max(0, totalHeight_ - ViewHeight()));
}

void CItemListPainter::UpdateScrollBar() {
  // Only a list that draws into its own window has a scroll bar; an explicit area is scrolled by
  // its owner.
  if (!window_ || explicitArea_ || !plat::ui::Exists(window_)) return;
  plat::ui::ScrollState state;
  state.min = 0;
  state.max = std::max(0, totalHeight_ - 1);
  state.page = std::max(0, ViewHeight());
  state.pos = scrollPos_;
  // When all rows fit, max is 0, so the bar offers no range.
  if (totalHeight_ <= ViewHeight()) state.max = 0;
  plat::ui::SetScroll(window_, plat::ui::Bar::Vertical, state, true);
}

// An empty list stores 0. Any index out of range, negatives included, becomes the last row, so
// Select(-1) on 5 rows selects 4. The scroll bar is updated only when the scroll position moved.
void CItemListPainter::Select(int index) {
  const int count = RowCount();
  if (count == 0) {
    selected_ = 0;
    return;
  }
  if (index < 0 || index >= count) index = count - 1;
  selected_ = index;
  const int before = scrollPos_;
  ScrollIntoView(index);
  if (before != scrollPos_) UpdateScrollBar();
}

// Doesn't wrap around at the last row.
void CItemListPainter::SelectNext() {
  if (selected_ + 1 < RowCount()) Select(selected_ + 1);
}

void CItemListPainter::SelectPrevious() {
  // A negative selection, as Layout leaves it on an empty list, moves to row 0.
  if (selected_ < 0) Select(0);
  else if (selected_ > 0) Select(selected_ - 1);
}

// The index is always kept. With indexOnly the identity stays zero, so the next remembered layout
// uses the index. A header keeps id 0 but still stores its date and row type for FindRow.
void CItemListPainter::RememberSelection(bool indexOnly) {
  remembered_.index = selected_;
  remembered_.itemId = 0;
  remembered_.date = 0;
  remembered_.rowType = 0;
  if (indexOnly) return;
  if (const ListRow* row = rows_ ? rows_->RowAt(selected_) : nullptr) {
    if (row->rowType != kRowHeader) remembered_.itemId = row->ItemId();
    remembered_.date = row->date;
    remembered_.rowType = row->rowType;
  }
}

// Keeps the remembered index and replaces the identity with the id alone, so the next remembered
// layout passes FindRow this id with a zero date and type.
void CItemListPainter::ForgetSelection(std::uint32_t itemId) {
  remembered_.itemId = itemId;
  remembered_.date = 0;
  remembered_.rowType = 0;
}

// A line step is the selected row's height (at least 1) and a page step is the view height. The
// new position is clamped, and true is returned only when the position moved; the bar and the
// window are then updated.
bool CItemListPainter::Scroll(int code, int position) {
  const int maxPos = std::max(0, totalHeight_ - ViewHeight());
  const int step = std::max(1, rows_ ? rows_->HeightAt(selected_) : 0);
  int pos = scrollPos_;
  switch (static_cast<std::uint32_t>(code)) {
    case plat::ui::scroll::LineUp: pos -= step; break;
    case plat::ui::scroll::LineDown: pos += step; break;
    case plat::ui::scroll::PageUp: pos -= ViewHeight(); break;
    case plat::ui::scroll::PageDown: pos += ViewHeight(); break;
    case plat::ui::scroll::ThumbTrack: pos = position; break;
    case plat::ui::scroll::Top: pos = 0; break;
    case plat::ui::scroll::Bottom: pos = maxPos; break;
    default: return false;
  }
  pos = std::clamp(pos, 0, maxPos);
  if (pos == scrollPos_) return false;
  scrollPos_ = pos;
  UpdateScrollBar();
  if (window_ && !explicitArea_) plat::ui::Invalidate(window_, nullptr, false);
  return true;
}

// ---- Hit tests -------------------------------------------------------------------

int CItemListPainter::HitRow(int x, int y) const {
  // x and y are in area coordinates. y is turned into a list coordinate, and upper_bound finds the
  // first row whose top lies below it, so the row before is the hit. With tops 0, 20 and 50, listY
  // 35 finds index 2 and returns row 1.
  if (!laidOut_ || RowCount() == 0) return -1;
  if (x < area_.left || x >= area_.right || y < area_.top || y >= area_.bottom) return -1;
  const int listY = y - area_.top + scrollPos_;
  if (listY < 0 || listY >= totalHeight_) return -1;
  auto it = std::upper_bound(geometry_.begin(), geometry_.end(), listY,
                             [](int y, const RowGeometry& g) { return y < g.row.top; });
  return static_cast<int>(it - geometry_.begin()) - 1;
}

// A point on the check box counts only on the task row that is already selected. The check box
// rect comes from Geometry, so it is in the same area coordinates as x and y.
int CItemListPainter::HitTest(int x, int y, bool* onCheckbox) const {
  const int index = HitRow(x, y);
  if (onCheckbox) {
    *onCheckbox = false;
    const ListRow* row = rows_ ? rows_->RowAt(index) : nullptr;
    if (row && index == selected_ && row->rowType == kRowTask && row->Task())
      *onCheckbox = Geometry(index).checkbox.Contains(x, y);
  }
  return index;
}

// A click on an unselected row only selects it. Only a click on the already selected row can
// report the check box, so a task reacts to a second click.
int CItemListPainter::HitAndSelect(int x, int y, bool* onCheckbox) {
  const int index = HitRow(x, y);
  if (onCheckbox) *onCheckbox = false;
  if (index < 0) return -1;
  const bool already = index == selected_;
  Select(index);
  if (already) return HitTest(x, y, onCheckbox);
  return index;
}

// Each output pointer is optional. An appointment row gives its start and end; other rows give the
// row date for both; with no row both are NoDate.
ListRow* CItemListPainter::Selected(std::uint32_t* itemId, int* kind, double* dateFrom, double* dateTo) const {
  ListRow* row = rows_ ? rows_->RowAt(selected_) : nullptr;
  if (itemId) *itemId = row ? row->ItemId() : 0;
  if (kind) *kind = row ? row->rowType : 0;
  double from = row ? row->date : NoDate, to = from;
  if (row) {
    if (const auto* a = row->Appointment()) {
      from = a->start;
      to = a->end;
    }
  }
  if (dateFrom) *dateFrom = from;
  if (dateTo) *dateTo = to;
  return row;
}

double CItemListPainter::SelectedDate() const {
  const ListRow* row = rows_ ? rows_->RowAt(selected_) : nullptr;
  return row ? row->date : NoDate;
}

int CItemListPainter::SelectedKind() const {
  const ListRow* row = rows_ ? rows_->RowAt(selected_) : nullptr;
  return row ? row->rowType : 0;
}

std::shared_ptr<COutlookMobilePIMItem> CItemListPainter::SelectedItem() const {
  const ListRow* row = rows_ ? rows_->RowAt(selected_) : nullptr;
  return row ? row->item : nullptr;
}

// ---- Painting ---------------------------------------------------------------------

void CItemListPainter::Paint(Dc& dc, const Rect* rect) {
  // Rows are drawn into an offscreen bitmap the size of the target and then copied to the target's
  // corner. Bitmap coordinates are list coordinates less the scroll position, and the drawn-text
  // log records them in that space.
  if (!laidOut_) return;
  const Rect target = rect ? *rect : area_;
  const int w = target.Width(), h = target.Height();
  if (w <= 0 || h <= 0) return;
  plat::gdi::Bitmap off(w, h);
  if (!off.Valid()) return;
  {
    Dc odc(off);
    drawn_.Clear();
    odc.FillRect(Rect{0, 0, w, h}, options_.backgroundColor);
    odc.SetBkMode(plat::gdi::BkMode::Transparent);
    if (RowCount() == 0) {
      PaintEmpty(odc, Rect{0, 0, w, h});
    } else {
      // The time is read once, so every row is compared against the same moment.
      const double now = Now();
      // Only rows that have geometry are drawn, in case the rows changed since the last layout.
      const int count = std::min(RowCount(), static_cast<int>(geometry_.size()));
      for (int i = 0; i < count; ++i) {
        const RowGeometry g = geometry_[static_cast<size_t>(i)].Offset(0, -scrollPos_);
        if (g.row.bottom <= 0 || g.row.top >= h) continue;
        // Set before each row so DrawRowText, TextOutRow and LineContext can tag the row's drawn
        // texts with it.
        paintingRow_ = i;
        paintingRect_ = g.row;
        PaintRow(odc, *rows_->RowAt(i), g, i, now);
      }
    }
  }
  dc.Blit(target, off, 0, 0);
}

void CItemListPainter::PaintEmpty(Dc& dc, const Rect& r) {
  const CViewResources& res = Res();
  if (res.images) {
    int bw = 0, bh = 0;
    // The image cache's bitmap 4 is tiled across the empty area from its top-left corner.
    if (auto list = res.images->Bitmap(4, &bw, &bh); list && bw > 0 && bh > 0) {
      for (int y = r.top; y < r.bottom; y += bh)
        for (int x = r.left; x < r.right; x += bw) list->Draw(dc, 0, x, y);
    }
  }
  const std::u16string text = emptyText_.empty() ? res.Text(10205, u"No Items.") : emptyText_;
  // Font 9 of the interface font set, or the system font when there is none.
  FontPtr font = InterfaceFontSet() ? InterfaceFontSet()->GetFont(9, 0) : nullptr;
  font = OrSystem(font, res.dpiY);
  dc.SelectFont(font);
  const int side = res.ScaleX(7);
  const int width = r.Width() - 2 * side;
  const int height = plat::gdi::WrappedTextHeight(*font, text, width);
  const Rect box{r.left + side, r.top + (r.Height() - height) / 2, r.right - side,
                 r.top + (r.Height() - height) / 2 + height};
  const unsigned flags = TextFlags::WordBreak | TextFlags::Center | TextFlags::NoClip;
  dc.SetTextColor(plat::gdi::kWhite);
  // Drawing the white text at all nine offsets around the box (the centre too) gives a halo, so
  // the black text stays readable over the tiles.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) dc.DrawText(text, box.Offset(dx, dy), flags);
  dc.SetTextColor(plat::gdi::kBlack);
  dc.DrawText(text, box, flags);
}

// A selected non-header row is inset by half the margin (1 pixel vertically when compressed). In
// normal mode it gets a 1-pixel frame in the box colour around the highlight fill; in compressed
// mode it gets only the fill.
void CItemListPainter::PaintRow(Dc& dc, const ListRow& row, const RowGeometry& g, int index, double now) {
  const CViewResources& res = Res();
  const Rect& r = g.row;
  const bool selected = index == selected_;
  const int half = margin_ / 2;
  const int vHalf = options_.compressed ? 1 : half;
  if (selected && row.rowType != kRowHeader) {
    const Rect box = r.Deflate(half, vHalf);
    if (options_.compressed) {
      dc.FillRect(box, options_.highlightBackgroundColor);
    } else {
      dc.FillRect(box, options_.highlightBoxColor);
      dc.FillRect(box.Deflate(1, 1), options_.highlightBackgroundColor);
    }
  }
  if (!options_.compressed && row.rowType != kRowHeader) {
    // A dashed separator is drawn only between two non-header rows; there is none before a header
    // or after the last row.
    const ListRow* next = rows_->RowAt(index + 1);
    if (next && next->rowType != kRowHeader) {
      dc.SetPen(plat::gdi::Pen{options_.separatorColor, 1, plat::gdi::PenStyle::Dash});
      dc.Line(textLeft_ + 3, r.bottom - 1, textRight_ - 3, r.bottom - 1);
    }
  }
  dc.SelectFont(OrSystem(options_.textFont, res.dpiY));
  switch (row.rowType) {
    case kRowHeader: PaintHeader(dc, row, r, selected); break;
    case kRowAppointment: PaintAppointment(dc, row, g, now); break;
    case kRowTask: PaintTask(dc, row, g, now); break;
    case kRowEvent: PaintEvent(dc, row, g, now); break;
    default: break;
  }
}

// Draws the text and logs its box, with the width cut to r and the top centred when VCenter is
// set. A rect 20 high with text 14 high logs a top of r.top + 3. Text wider than r is logged as
// cut.
void CItemListPainter::DrawRowText(Dc& dc, const std::u16string& text, const Rect& r, unsigned flags) {
  dc.DrawText(text, r, flags);
  const plat::gdi::Size size = dc.TextExtent(text);
  const int width = std::min(size.cx, r.Width());
  const int top = (flags & TextFlags::VCenter) ? r.top + (r.Height() - size.cy) / 2 : r.top;
  drawn_.Add(DrawnText{paintingRect_, Rect{r.left, top, r.left + width, top + size.cy}, text, size.cx > r.Width(),
                       paintingRow_});
}

void CItemListPainter::TextOutRow(Dc& dc, int x, int y, const std::u16string& text, const Rect& clip) {
  dc.TextOut(x, y, text, &clip);
  const plat::gdi::Size size = dc.TextExtent(text);
  // The logged extent is clipped; text is marked cut when it runs past the clip's right edge from
  // x.
  const Rect extent = Rect{x, y, x + size.cx, y + size.cy}.Intersect(clip);
  drawn_.Add(DrawnText{paintingRect_, extent, text, size.cx > clip.right - x, paintingRow_});
}

ItemLineContext CItemListPainter::LineContext(const ListRow& row, double now, bool conflict) {
  // listRow is set, and the drawn texts go to drawn_ under the current row's rect and index, like
  // the painter's own texts.
  ItemLineContext ctx{now, row.linkKinds, true, options_.noIndicatorIcons, conflict, row.hasNotes};
  ctx.log = &drawn_;
  ctx.area = paintingRect_;
  ctx.tag = paintingRow_;
  return ctx;
}

void CItemListPainter::PaintHeader(Dc& dc, const ListRow& row, const Rect& r, bool selected) {
  const CViewResources& res = Res();
  const int half = margin_ / 2;
  // A compressed header has no frame: the header colour fills the whole box.
  const Rect box = r.Deflate(half, options_.compressed ? 1 : half);
  dc.FillRect(box, options_.headerBoxColor);
  const Rect inner = options_.compressed ? box : box.Deflate(1, 1);
  dc.FillRect(inner, selected ? options_.headerHighlightColor : options_.headerColor);
  const FontPtr font = OrSystem(options_.headerFont, res.dpiY);
  dc.SelectFont(font);
  const Rect line{textLeft_, r.top + pad_, textRight_, r.bottom - pad_};
  if (row.headerKind == kHeaderDay) {
    const std::u16string date = FormatDate(row.date, options_.datePicture, false, false);
    dc.SetTextColor(selected ? options_.dateHighlightColor : options_.dateColor);
    // Without a date column the date is given its own width plus 5 units. The hourly status bar
    // then takes the rest of the line up to the inner box.
    const int dateWidth = options_.noDateColumn ? dc.TextExtent(date).cx + res.ScaleX(5) : dateColumn_;
    DrawRowText(dc, date, Rect{line.left + 1, line.top, line.left + dateWidth, line.bottom},
                TextFlags::SingleLine | TextFlags::VCenter);
    if (options_.timeline) {
      const Rect bar{line.left + dateWidth, inner.top + 1, std::min(line.right, inner.right - 1), inner.bottom - 1};
      const CDayItems* day = row.dayHeader ? row.dayHeader->dayItems : nullptr;
      DrawHourlyStatus(LoadStatusBarSettings(res), dc, bar, day);
    }
  } else if (row.headerKind == kHeaderTaskGroup && row.groupHeader) {
    const TaskGroupHeader& g = *row.groupHeader;
    int x = line.left;
    // Icons are centred vertically on the header line.
    const int iconTop = line.top + (line.Height() - iconSize_) / 2;
    if (!g.iconName.empty()) {
      if (IconPtr icon = NamedIcon(res, g.iconName, headerHeight_, false)) dc.DrawIcon(*icon, x, iconTop);
      x += iconCell_;
    }
    if (IconPtr node = NamedIcon(res, g.expanded ? u"node1" : u"node0", headerHeight_, false))
      dc.DrawIcon(*node, x, iconTop);
    x += iconCell_;
    // The count is ASCII digits, so widening it char by char to UTF-16 keeps it intact.
    std::string count = " (" + std::to_string(g.count) + ")";
    const std::u16string tail(count.begin(), count.end());
    // The count suffix is passed apart from the name, so the name is fitted to the width left
    // after the icons.
    const std::u16string text = FitWithEllipsis([&](std::u16string_view t) { return dc.TextExtent(t).cx; }, g.name,
                                                tail, line.right - x);
    // Selected, it is drawn as a selected day header is (its own colour is
    // meant for the header's background, not the highlight's).
    dc.SetTextColor(selected ? options_.dateHighlightColor : g.textColour);
    DrawRowText(dc, text, Rect{x, line.top, line.right, line.bottom}, TextFlags::SingleLine | TextFlags::VCenter);
  }
}

// Builds the same context as LineContext but with no text log, since only names are needed.
std::vector<IconPtr> CItemListPainter::RowIcons(const ListRow& row, double now) const {
  const CViewResources& res = Res();
  ItemLineContext ctx;
  ctx.now = now;
  ctx.linkKinds = row.linkKinds;
  ctx.noIndicatorIcons = options_.noIndicatorIcons;
  ctx.conflict = row.conflict;
  ctx.hasNotes = row.hasNotes;
  std::vector<std::u16string> names, trailing;
  if (const auto* a = row.Appointment()) {
    AppointmentIconNames(res, *a, ctx, names, trailing);
  } else if (const auto* t = row.Task()) {
    const double d = std::floor(row.date);
    // A task whose start and due dates fall on different days gets "mday1" on its start day,
    // "mday3" on its due day and "mday2" on any day between.
    if (t->startDate != NoDate && t->dueDate != NoDate && std::floor(t->startDate) != std::floor(t->dueDate))
      names.push_back(d == std::floor(t->startDate) ? u"mday1" : d == std::floor(t->dueDate) ? u"mday3" : u"mday2");
    if (!ctx.noIndicatorIcons) {
      // A reminder icon is shown only for an incomplete task, and only when the Icon.Reminder
      // option (true by default) allows it.
      if (t->HasFlag(kItemReminder) && !t->IsComplete() && res.YesNo(u"Icon.Reminder", true))
        names.push_back(u"reminder");
      if (t->HasFlag(kItemRecurring) && res.YesNo(u"Icon.Recurring", true)) names.push_back(u"recur");
    }
    TaskTrailingIconNames(res, *t, ctx, trailing);
  }
  // Leading names come first, then trailing ones. A name with no icon is skipped, then up to 3
  // category icons are added, and the whole list is cut to 16.
  names.insert(names.end(), trailing.begin(), trailing.end());
  std::vector<IconPtr> icons;
  for (const std::u16string& name : names) {
    if (IconPtr icon = NamedIcon(res, name, lineHeight_, false)) icons.push_back(std::move(icon));
  }
  if (row.item) {
    for (IconPtr& icon : CategoryIcons(res, *row.item, iconSize_, kMaxCategoryIcons)) icons.push_back(std::move(icon));
  }
  if (icons.size() > kMaxIndicatorIcons) icons.resize(kMaxIndicatorIcons);
  return icons;
}

// Right-aligns as many whole cells as fit between left and right, dropping icons from the end of
// the list. With 18-pixel cells and 40 pixels of room, 2 icons start at right - 36. Each icon is
// centred in its cell and on the line. Returns the left edge of the first icon.
int CItemListPainter::DrawRightIcons(Dc& dc, const std::vector<IconPtr>& icons, int left, int right, int y) {
  size_t n = icons.size();
  while (n > 0 && static_cast<int>(n) * iconCell_ > right - left) --n;
  int x = right - static_cast<int>(n) * iconCell_;
  const int start = x;
  for (size_t i = 0; i < n; ++i) {
    const IconPtr& icon = icons[i];
    dc.DrawIcon(*icon, x + (iconCell_ - icon->Width()) / 2, y + std::max(0, (lineHeight_ - icon->Height()) / 2));
    x += iconCell_;
  }
  return start;
}

void CItemListPainter::PaintAppointment(Dc& dc, const ListRow& row, const RowGeometry& g, double now) {
  const CViewResources& res = Res();
  const auto* a = row.Appointment();
  if (!a) return;
  const Rect& r = g.row;
  if (options_.compressed) {
    // A compressed row is drawn by the shared one-line drawer, with the row's conflict mark.
    const ItemLineContext ctx = LineContext(row, now, row.conflict);
    DrawAppointmentLine(res, dc, Rect{textLeft_, r.top + pad_, textRight_, r.top + pad_ + lineHeight_}, *a, row.date,
                        ctx);
    return;
  }
  const int left = g.textLeft;
  const int top = r.top + pad_;
  if (!g.indicator.IsEmpty()) {
    // The indicator bar is a black frame around the appointment's indicator colour.
    dc.FillRect(g.indicator, plat::gdi::kBlack);
    dc.FillRect(g.indicator.Deflate(1, 1), AppointmentIndicatorColour(res, *a));
  }
  const int width = textRight_ - left;
  const std::u16string subject = Subject(res, a->subject);
  const Rect clip{left, r.top, textRight_, r.bottom};
  dc.SetTextColor(AppointmentTextColour(res, *a, now));
  int y = top;
  // With no stored wrap lines the whole subject is drawn on one line, cut with an ellipsis;
  // otherwise up to textLines wrapped pieces are drawn.
  if (row.subjectLines.empty()) {
    DrawRowText(dc, subject, Rect{left, y, textRight_, y + lineHeight_}, TextFlags::SingleLine | TextFlags::EndEllipsis);
    y += lineHeight_;
  } else {
    for (int i = 0; i < row.textLines && i < static_cast<int>(row.subjectLines.size()); ++i) {
      const plat::gdi::TextLine& line = row.subjectLines[static_cast<size_t>(i)];
      TextOutRow(dc, left, y, std::u16string(subject.substr(line.start, line.length)), clip);
      y += lineHeight_;
    }
  }
  if (row.hasLocation) {
    const std::u16string location = u"(" + std::u16string(a->location.View()) + u")";
    DrawRowText(dc, plat::gdi::EllipsizeEnd(*dc.CurrentFont(), location, width), Rect{left, y, textRight_, y + lineHeight_},
                TextFlags::SingleLine);
    y += lineHeight_;
  }
  if (options_.searchMode) {
    if (IconPtr icon = NamedIcon(res, u"appointment", lineHeight_, false))
      dc.DrawIcon(*icon, textLeft_ + (iconCell_ - icon->Width()) / 2,
                  top + std::max(0, (lineHeight_ - icon->Height()) / 2));
  }
  // The time line.
  const double d = std::floor(row.date);
  std::u16string time;
  // On a day the appointment only crosses, "All day" is shown. The first day of a multi-day
  // appointment shows "start-..." and the last day shows "...-end". So 45000.75 to 45002.25 shows
  // "start-..." on day 45000 and "All day" on day 45001.
  if (options_.searchMode) {
    // Results come from any day: the date, three blanks, the time.
    const std::u16string when = a->HasFlag(kItemAllDay)
                                    ? res.Text(2403, u"All day")
                                    : (a->start == a->end || !SameDayAppointment(*a)
                                           ? CompactTime(a->start)
                                           : Joined(CompactTime(a->start), CompactTime(a->end)));
    time = ShortDate(a->start) + u"   " + when;
  } else if (a->HasFlag(kItemAllDay)) {
    time = res.Text(2403, u"All day");
  } else if (SameDayAppointment(*a)) {
    time = a->start == a->end ? CompactTime(a->start) : Joined(CompactTime(a->start), CompactTime(a->end));
  } else if (d == std::floor(a->start)) {
    time = Joined(CompactTime(a->start), res.Text(2412, u"..."));
  } else if (d == std::floor(a->end)) {
    time = Joined(res.Text(2412, u"..."), CompactTime(a->end));
  } else {
    time = res.Text(2403, u"All day");
  }
  dc.SetTextColor(AppointmentTimeColour(res, *a, now));
  TextOutRow(dc, left, y, time, clip);
  const int timeWidth = dc.TextExtent(time).cx;
  // Icons go on the time line, right-aligned, after the time text and a 2-unit gap.
  DrawRightIcons(dc, RowIcons(row, now), left + timeWidth + res.ScaleX(2), textRight_, y);
}

void CItemListPainter::PaintTask(Dc& dc, const ListRow& row, const RowGeometry& g, double now) {
  const CViewResources& res = Res();
  const auto* t = row.Task();
  if (!t) return;
  const Rect& r = g.row;
  const int top = r.top + pad_;
  if (options_.compressed) {
    // A compressed task line never shows a conflict mark.
    const ItemLineContext ctx = LineContext(row, now, false);
    DrawTaskLine(res, dc, Rect{textLeft_, top, textRight_, top + lineHeight_}, *t, row.date, ctx);
    return;
  }
  // A cell with index >= 0 draws that image of the cache; otherwise it draws the named icon.
  // Either way the icon is centred in the cell.
  auto drawCell = [&](const Rect& cell, const char16_t* name, int index) {
    IconPtr icon = index >= 0 && res.images ? res.images->Icon(index, lineHeight_) : NamedIcon(res, name, lineHeight_, false);
    if (icon)
      dc.DrawIcon(*icon, cell.left + (cell.Width() - icon->Width()) / 2,
                  cell.top + std::max(0, (cell.Height() - icon->Height()) / 2));
  };
  if (options_.searchMode)
    drawCell(Rect{textLeft_, top, textLeft_ + iconCell_, top + lineHeight_}, u"task", -1);
  else
    drawCell(g.checkbox, t->IsComplete() ? u"task1" : u"task0", -1);
  if (!g.priority.IsEmpty()) {
    // Importance 2 draws "taskhi" and 0 draws "tasklow"; any other value draws image 0 of the
    // cache.
    if (t->importance == 2) drawCell(g.priority, u"taskhi", -1);
    else if (t->importance == 0) drawCell(g.priority, u"tasklow", -1);
    else drawCell(g.priority, u"", 0);
  }
  const int x = g.textLeft;
  const std::u16string subject = Subject(res, t->subject);
  const Rect clip{x, r.top, textRight_, r.bottom};
  dc.SetTextColor(TaskTextColour(res, *t, now));
  int y = top;
  for (int i = 0; i < row.textLines && i < static_cast<int>(row.subjectLines.size()); ++i) {
    const plat::gdi::TextLine& line = row.subjectLines[static_cast<size_t>(i)];
    TextOutRow(dc, x, y, std::u16string(subject.substr(line.start, line.length)), clip);
    y += lineHeight_;
  }
  if (row.subjectLines.empty()) {
    DrawRowText(dc, subject, Rect{x, y, textRight_, y + lineHeight_}, TextFlags::SingleLine | TextFlags::EndEllipsis);
    y += lineHeight_;
  }
  // Icons sit on the first line after the full unwrapped subject width. With a due line they go on
  // that line, after its text.
  int iconLineY = top;
  int iconLeft = x + dc.TextExtent(subject).cx;
  if (options_.taskDueLine) {
    const std::u16string text = TaskDateLine(res, *t);
    dc.SetTextColor(res.Colour(u"Task.Normal"));
    TextOutRow(dc, x, y, text, clip);
    iconLineY = y;
    iconLeft = x + dc.TextExtent(text).cx;
  }
  DrawRightIcons(dc, RowIcons(row, now), iconLeft + res.ScaleX(2), textRight_, iconLineY);
}

void CItemListPainter::PaintEvent(Dc& dc, const ListRow& row, const RowGeometry& g, double now) {
  const CViewResources& res = Res();
  const auto* c = row.Contact();
  if (!c) return;
  const int top = g.row.top + pad_;
  // Card and search rows draw an icon at the left, the contact title, and a second line of detail.
  if (options_.contactCards || options_.searchMode) {
    if (IconPtr icon = NamedIcon(res, u"attendees", lineHeight_, false)) dc.DrawIcon(*icon, textLeft_, top);
    const int x = g.textLeft;
    dc.SetTextColor(res.Colour(u"Contacts.Name"));
    DrawRowText(dc, std::u16string(c->GetTitle().View()), Rect{x, top, textRight_, top + lineHeight_},
                TextFlags::SingleLine | TextFlags::EndEllipsis);
    dc.SetTextColor(res.Colour(u"Contacts.Info"));
    std::u16string detail;
    if (options_.searchMode) {
      // A found contact: how to reach it (its default field, else its company).
      detail = std::u16string(c->GetContactField(plat::store::tag::kDefaultCommunication).View());
      if (detail.empty()) detail = std::u16string(c->Text(plat::store::tag::kCompany).View());
    } else {
      detail = EventText(res, *c, row.date);
    }
    DrawRowText(dc, detail, Rect{x, top + lineHeight_, textRight_, top + 2 * lineHeight_},
                TextFlags::SingleLine | TextFlags::EndEllipsis);
    return;
  }
  ItemLineContext ctx = LineContext(row, now, false);
  // Link kinds are cleared for the single-line event.
  ctx.linkKinds = 0;
  DrawEventLine(res, dc, Rect{textLeft_, top, textRight_, top + lineHeight_}, *c, row.date, ctx);
}
