/*
 * Lays out and paints a month grid of day cells, with a weekday header, an optional week-number
 * column and an optional preview pane listing the current date's items. SetOptions stores the
 * options, makes the fonts and prepares the preview list's display options. Layout then measures
 * those fonts on scratch bitmaps and lets ComputeMonthLayout produce the geometry, which Paint and
 * its helpers only read. Each paint clears the log of drawn texts and the per-cell fill counts,
 * then refills both as the header, week numbers, cells and preview are drawn. The preview rebuilds
 * its rows only when its key (day, day-list generation, pane rectangle) changes.
 */
#include "views/MonthPainter.h"

#include <algorithm>
#include <cmath>

#include "base/FontSet.h"
#include "pim/CategoryRegistry.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Dpi.h"
#include "platform/gdi/Text.h"
#include "platform/text/Print.h"
#include "platform/time/Time.h"
#include "views/DateTimeFormat.h"
#include "views/HourlyStatusBar.h"
#include "views/ItemLine.h"
#include "views/MonthCellContent.h"
#include "views/ViewResources.h"

namespace gdi = plat::gdi;
using gdi::Rect;
namespace tf = gdi::TextFlags;

namespace {

// Converts the whole-day part of the date to local calendar fields and returns the month, or 0
// when the conversion fails.
int MonthOf(double date) {
  plat::LocalTime t{};
  return plat::FromOleDate(std::floor(date), t) ? t.month : 0;
}

// Same conversion as MonthOf, returning the day of the month; PaintCell prints it, so a failed
// conversion shows 0.
int DayOfMonth(double date) {
  plat::LocalTime t{};
  return plat::FromOleDate(std::floor(date), t) ? t.day : 0;
}

// Selects the font into a 1x1 scratch bitmap's device context, so layout can measure before any
// paint DC exists; the pitch is height plus external leading.
int LineHeightOf(const gdi::FontPtr& font) {
  gdi::Bitmap scratch(1, 1);
  gdi::Dc dc(scratch);
  dc.SelectFont(font);
  const gdi::TextMetrics m = dc.GetTextMetrics();
  return m.height + m.externalLeading;
}

// Uses the same scratch-bitmap approach as LineHeightOf, and each call builds a fresh bitmap and
// DC.
gdi::Size ExtentOf(const gdi::FontPtr& font, std::u16string_view text) {
  gdi::Bitmap scratch(1, 1);
  gdi::Dc dc(scratch);
  dc.SelectFont(font);
  return dc.TextExtent(text);
}

}  // namespace

// The preview list painter gets the same resources. Fonts stay null until SetOptions or the first
// Layout makes them.
CMonthPainter::CMonthPainter(const CViewResources* resources) : res_(resources), preview_(resources) {}

// Prefers the item font set's font for the size, with style index 1 for bold and 0 for regular.
// Otherwise it builds a font of minus the pixel height at the vertical dpi, rounded to nearest
// because 36 is half of 72. At 96 dpi, 8 points gives -(768 + 36) / 72 = -11.
gdi::FontPtr CMonthPainter::FontOf(int points, bool bold) const {
  if (CFontSet* fonts = ItemFontSet())
    if (gdi::FontPtr f = fonts->GetFont(points, bold ? 1 : 0)) return f;
  gdi::FontDesc d;
  d.height = -(res_->dpiY * points + 36) / 72;
  if (bold) d.weight = gdi::kFontWeightBold;
  return gdi::Font::Create(d);
}

void CMonthPainter::SetOptions(const MonthOptions& options) {
  options_ = options;
  // A blank key never matches a real one, so the next paint rebuilds the preview rows with the new
  // display options.
  previewKey_ = PreviewKey{};
  MakeFonts();
  ListDisplayOptions& o = previewOptions_;
  // Starts from defaults each time, so no setting from an earlier call carries over.
  o = ListDisplayOptions{};
  o.wrapAppointments = o.wrapTasks = true;
  o.taskDueLine = true;
  o.compressed = true;
  o.timeline = true;
  o.locationLine = true;
  o.priorityIcons = res_->YesNo(u"Icon.Priority", true);
  o.indicatorColors = static_cast<int>(res_->Number(u"App.IndicatorColors", 0));
  o.datePicture = MediumDatePicture(*plat::locale::Current());
  o.maxLines = 6;
  o.noIndicatorIcons = !options_.previewIcons;
  // The preview uses one font, at the option's preview text size, for its body, plain text and
  // headers.
  o.textFont = o.plainTextFont = o.headerFont = FontOf(options_.previewTextSize, false);
  LoadListColours(*res_, o);
  o.backgroundColor = res_->Colour(u"Month.Bkgd");
  preview_.SetEmptyText(res_->Text(10205, u"No Items."));
}

// Recreates every font at a fixed point size. The countFont_ made here is replaced by Layout's
// fitting loop. The title prefers the interface font set's 8-point font and falls back to a
// regular 8-point font.
void CMonthPainter::MakeFonts() {
  const int dpi = res_->dpiY;
  cellFont_ = FontOf(8, true);
  // At 192 dpi or more the weekday header uses 8 points, else 9.
  headerFont_ = FontOf(dpi >= 192 ? 8 : 9, true);
  countFont_ = FontOf(6, false);
  textFont_ = FontOf(4, false);
  titleFont_ = nullptr;
  if (CFontSet* fonts = InterfaceFontSet()) titleFont_ = fonts->GetFont(8, 0);
  if (!titleFont_) titleFont_ = FontOf(8, false);
}

// Records the screen, fills MonthLayoutInput from measurements of the current fonts and lets
// ComputeMonthLayout build the geometry. It then settles the count font and the weekday name style
// from that geometry.
void CMonthPainter::Layout(const MonthScreen& screen) {
  screen_ = screen;
  // Layout can run before SetOptions; a null cell font means the fonts were never made.
  if (!cellFont_) MakeFonts();
  MonthLayoutInput in;
  in.width = screen.width;
  in.height = screen.height;
  in.top = screen.top;
  in.dpi = res_->dpiY;
  in.cellLineHeight = LineHeightOf(cellFont_);
  // Two digits in the cell font size the day-number box. Week numbers, when on, get that width
  // plus 2 pixels.
  in.dayNumber = ExtentOf(cellFont_, u"30");
  in.weekNumberWidth = options_.weekNumbers ? in.dayNumber.cx + 2 : 0;
  in.preview = options_.preview;
  in.previewPosition = options_.previewPosition;
  in.landscape = screen.screenWidth > screen.screenHeight;
  in.squareSmallScreen = screen.screenWidth == screen.screenHeight && screen.screenHeight <= 240;
  // The counts go under the day number in the largest font (6 points down to
  // 4) that fits there; else beside it in 6 points.
  for (int points = 6; points >= 4; --points) {
    countFont_ = FontOf(points, false);
    in.contentLineHeight = LineHeightOf(countFont_);
    layout_ = ComputeMonthLayout(in);
    // A content top above 0 means the counts found room under the day number. For example, if 6
    // points fails and 5 fits, the loop stops with the 5-point font and its layout.
    if (layout_.content.top > 0) break;
  }
  // No size fitted, so the loop left the 4-point layout behind. It is recomputed here with 6
  // points.
  if (layout_.content.top == 0) {
    countFont_ = FontOf(6, false);
    in.contentLineHeight = LineHeightOf(countFont_);
    layout_ = ComputeMonthLayout(in);
  }
  // Measured once here; PaintContent's text mode divides the free cell height by it.
  textLineHeight_ = LineHeightOf(textFont_);
  // The weekday names: the option's style, else by the screen's width and
  // whether the preview sits beside the grid.
  if (options_.dayNameStyle != 0)
    dayNameStyle_ = options_.dayNameStyle;
  else if (screen.screenWidth <= 240)
    dayNameStyle_ = layout_.previewSide ? 1 : 2;
  else
    dayNameStyle_ = layout_.previewSide ? 2 : 3;
  // Fewer letters when the names would not fit their columns.
  const int column = layout_.cells[kMonthColumns - 1].cell.Width();
  // Steps down from three letters to two to one until the widest name fits. For example, style 3
  // with a widest name of 30 px in a 26 px column drops to 2. Style 1 is kept even if it still
  // does not fit.
  for (; dayNameStyle_ > 1; --dayNameStyle_) {
    int widest = 0;
    for (int c = 0; c < kMonthColumns; ++c) widest = std::max(widest, ExtentOf(headerFont_, WeekdayName(c)).cx);
    if (widest <= column) break;
  }
}

// Reads the bar settings afresh instead of using bar_, so it answers before any paint. It is true
// only for a valid layout whose content area is taller than two borders and whose width holds
// every configured hour.
bool CMonthPainter::StatusBarFits() const {
  const StatusBarSettings bar = LoadStatusBarSettings(*res_);
  return layout_.valid && layout_.content.Height() > 2 * bar.border &&
         StatusBarGeometryFor(bar, layout_.content.Width()).hours == bar.hourCount;
}

// Column 0 is the first weekday, wrapping mod 7. With first weekday 1, column 6 is (1 + 6) % 7 =
// 0. Any style other than 1 or 2 gives three letters.
std::u16string CMonthPainter::WeekdayName(int column) const {
  const int weekday = (options_.firstWeekday + column) % 7;
  switch (dayNameStyle_) {
    case 1:
      return DayLetter(weekday);
    case 2:
      return DayShort2(weekday);
    default:
      return DayShort3(weekday);
  }
}

// Does nothing until Layout has produced a valid geometry. The status bar settings are read once
// here and shared by every cell and the preview.
void CMonthPainter::Paint(gdi::Dc& dc, const CMonthDayLists& days, double currentDate, double today) {
  if (!layout_.valid) return;
  bar_ = LoadStatusBarSettings(*res_);
  drawn_.Clear();
  for (CellFill& f : fill_) f = CellFill{};
  // Fills the whole DC with the border colour first, so the gaps between the cell rectangles show
  // it.
  dc.FillRect(dc.Bounds(), res_->Colour(u"Month.Border"));
  PaintHeader(dc);
  if (options_.weekNumbers) PaintWeekNumbers(dc, days.FirstDay());
  const int month = MonthOf(currentDate);
  for (int i = 0; i < kMonthCells; ++i) {
    // Cell i is the grid's first day plus i. A null result from Find paints the cell with its
    // number but no content.
    const int day = days.FirstDay() + i;
    PaintCell(dc, i, day, days.Find(day), currentDate, today, month);
  }
  // The preview needs both the option and a non-empty pane from the layout.
  if (options_.preview && !layout_.preview.IsEmpty()) PaintPreview(dc, days, currentDate);
}

void CMonthPainter::PaintHeader(gdi::Dc& dc) {
  const Rect& h = layout_.header;
  // The header background reaches left over the week-number column when the layout has one.
  dc.FillRect(
      Rect{layout_.weekNumbers.IsEmpty() ? h.left : layout_.weekNumbers.left, h.top, h.right, h.bottom},
      res_->Colour(u"Month.HeaderBkgd"));
  // A black rule, headerLine pixels high, runs just under the header.
  dc.FillRect(Rect{h.left, h.bottom, h.right, h.bottom + layout_.headerLine}, gdi::kBlack);
  dc.SelectFont(headerFont_);
  dc.SetBkMode(gdi::BkMode::Transparent);
  for (int c = 0; c < kMonthColumns; ++c) {
    const Rect& cell = layout_.cells[c].cell;
    const int weekday = (options_.firstWeekday + c) % 7;
    // Weekday 6 takes the Saturday colour and weekday 0 the Sunday colour; the rest take the
    // weekday colour.
    dc.SetTextColor(res_->Colour(weekday == 6   ? u"Month.HeaderSat"
                                 : weekday == 0 ? u"Month.HeaderSun"
                                                : u"Month.HeaderWeek"));
    const Rect place{cell.left, h.top, cell.right, h.bottom};
    // Tag -1 records header text as outside the grid in the drawn-text log.
    DrawFittedText(dc, WeekdayName(c), FitPlace{place, place, -1, &drawn_}, tf::Center | tf::VCenter);
  }
}

void CMonthPainter::PaintWeekNumbers(gdi::Dc& dc, int gridFirst) {
  dc.FillRect(layout_.weekNumbers, res_->Colour(u"Month.HeaderBkgd"));
  dc.SelectFont(cellFont_);
  dc.SetTextColor(res_->Colour(u"Month.HeaderWeek"));
  for (int r = 0; r < kMonthRows; ++r) {
    // Row r's first cell gives the vertical span. The number is for that row's first day, computed
    // with calendarFirstWeekday, which is a separate option from the grid's firstWeekday.
    const Rect& cell = layout_.cells[r * kMonthColumns].cell;
    const int week =
        WeekNumber(options_.weekMethod, options_.calendarFirstWeekday, gridFirst + r * kMonthColumns);
    const Rect place{layout_.weekNumbers.left, cell.top, layout_.weekNumbers.right, cell.bottom};
    DrawFittedText(dc, plat::PrintToString(u"%d", week), FitPlace{place, place, -1, &drawn_}, tf::Center);
  }
}

void CMonthPainter::PaintCell(gdi::Dc& dc, int index, int day, const CDayItems* items, double currentDate,
                              double today, int month) {
  const MonthCellGeometry& g = layout_.cells[index];
  // Empty cells are skipped whole, so their fill stays zeroed from Paint.
  if (g.cell.IsEmpty()) return;
  const bool current = day == static_cast<int>(std::floor(currentDate));
  // Colours are chosen by priority: the current date wins over today, today over a day of the
  // shown month, and other months' days get the alternate colour. With currentDate 45000.7, the
  // cell for day 45000 is current.
  const char16_t* background = current                                      ? u"Month.BkgdSel"
                               : day == static_cast<int>(std::floor(today)) ? u"Month.BkgdToday"
                               : MonthOf(day) == month                      ? u"Month.Bkgd"
                                                                            : u"Month.BkgdAlt";
  dc.FillRect(g.cell, res_->Colour(background));
  const int weekday = WeekdayOf(day);
  dc.SelectFont(cellFont_);
  dc.SetBkMode(gdi::BkMode::Transparent);
  dc.SetTextColor(res_->Colour(current        ? u"Month.DateSel"
                               : weekday == 6 ? u"Month.DateSat"
                               : weekday == 0 ? u"Month.DateSun"
                                              : u"Month.DateWeek"));
  // Tagged with the cell index so the drawn-text log ties the number to its cell.
  DrawFittedText(dc, plat::PrintToString(u"%d", DayOfMonth(day)), FitPlace{g.dayNumber, g.cell, index, &drawn_},
                 tf::Left);
  if (items) PaintContent(dc, index, *items);
}

void CMonthPainter::PaintContent(gdi::Dc& dc, int index, const CDayItems& items) {
  const MonthCellGeometry& g = layout_.cells[index];
  // Clips every mode to the inner rectangle. The Restore at the end undoes the clip, so each case
  // leaves by break, never by return.
  const int depth = dc.Save();
  dc.IntersectClip(g.inner);
  // What the content stands for: every item, unless the mode says otherwise below.
  const int all = items.EventCount() + items.AppointmentCount() + items.TaskCount();
  // Counts events as well. The counts mode below recounts only appointments and tasks, and text
  // mode overwrites this default too.
  fill_[index] = options_.display == MonthDisplay::kNothing ? CellFill{0, all} : CellFill{all, 0};
  switch (options_.display) {
    case MonthDisplay::kNothing:
      break;
    case MonthDisplay::kStatusBar: {
      // Only where the whole bar fits: a narrow cell shows none rather than a
      // bar cut to its first hours.
      const Rect r = layout_.InCell(index, layout_.content);
      // Uses the same whole-bar test as StatusBarFits, but with this paint's bar_ and the cell's
      // own content rectangle.
      if (r.Height() > 2 * bar_.border && StatusBarGeometryFor(bar_, r.Width()).hours == bar_.hourCount)
        DrawHourlyStatus(bar_, dc, r, &items);
      break;
    }
    case MonthDisplay::kCounts: {
      const std::u16string text = MonthCountText(items);
      // No count text keeps the default fill of all items shown.
      if (text.empty()) break;
      dc.SelectFont(countFont_);
      dc.SetTextColor(gdi::kBlack);
      const Rect place = layout_.InCell(index, layout_.content);
      // Counts are not cut: a count that does not fit whole is left out.
      const int total = items.AppointmentCount() + items.TaskCount();
      // Measuring first keeps DrawFittedText from ever shortening the counts, and a draw that
      // returns 0 also counts as hidden. Events are in neither number: 2 appointments and 1 task
      // drawn give 3 shown and 0 hidden.
      if (dc.TextExtent(text).cx <= place.Width() && dc.GetTextMetrics().height <= place.Height() &&
          DrawFittedText(dc, text, FitPlace{place, g.cell, index, &drawn_}, tf::Right | tf::Bottom) > 0)
        fill_[index] = CellFill{total, 0};
      else
        fill_[index] = CellFill{0, total};
      break;
    }
    case MonthDisplay::kIcons:
    case MonthDisplay::kIconsAlike: {
      // Passes the layout's number of icon slots as the limit, and the loop indexes layout_.icons
      // by the same i.
      const std::vector<MonthIcon> icons = MonthIconsOf(items, static_cast<int>(layout_.icons.size()));
      for (std::size_t i = 0; i < icons.size(); ++i) {
        const Rect place = layout_.InCell(index, layout_.icons[i]);
        // Icons are square, sized by their slot's width.
        const int size = place.Width();
        gdi::IconPtr icon;
        switch (icons[i].kind) {
          case MonthIcon::kEvents:
            icon = res_->SpecialIconFor(CCategoryRegistry::kSpecialEvents, size);
            // The events icon falls back to the named "event" icon.
            if (!icon) icon = NamedIcon(*res_, u"event", size, true);
            break;
          case MonthIcon::kUncategorised:
            icon = res_->SpecialIconFor(CCategoryRegistry::kSpecialUncategorised, size);
            break;
          case MonthIcon::kCategory:
            icon = res_->CategoryIconFor(icons[i].category, size);
            break;
        }
        if (icon) {
          dc.DrawIcon(*icon, place.left, place.top, size, size);
        } else {
          // A category without an icon shows its colour.
          gdi::ColorRef colour = res_->Colour(u"Month.DateWeek");
          if (icons[i].kind == MonthIcon::kCategory) {
            CCategoryItemsVariable one;
            one.Add(icons[i].category);
            res_->CategoryColour(one, colour);
          }
          dc.FillRect(place, colour);
        }
      }
      break;
    }
    case MonthDisplay::kMarkers: {
      // Without marker slots the cell shows no markers.
      if (layout_.markers.empty()) break;
      const MonthDayMarkers m = MonthMarkersOf(items);
      const Rect first = layout_.InCell(index, layout_.markers[0]);
      const int size = first.Width();
      // A missing named icon is drawn as a framed square in the weekday date colour.
      auto draw = [&](const char16_t* name, const Rect& place) {
        if (gdi::IconPtr icon = NamedIcon(*res_, name, size, true))
          dc.DrawIcon(*icon, place.left, place.top, size, size);
        else
          dc.FrameRect(place, res_->Colour(u"Month.DateWeek"));
      };
      // All-day, morning and evening markers share the first slot, each drawn over the previous
      // one.
      if (m.allDay) draw(u"allday", first);
      if (m.morning) draw(u"morning", first);
      if (m.evening) draw(u"evening", first);
      // A task takes the first slot only when m.Any() is false. Otherwise it takes the second slot
      // when there is one, else nothing.
      if (m.task) {
        if (!m.Any())
          draw(u"task1", first);
        else if (layout_.markers.size() > 1)
          draw(u"task1", layout_.InCell(index, layout_.markers[1]));
      }
      break;
    }
    case MonthDisplay::kText: {
      dc.SelectFont(textFont_);
      dc.SetTextColor(gdi::kBlack);
      // The floor of 1 keeps the division below from dividing by zero.
      const int line = std::max(1, textLineHeight_);
      int y = g.dayNumber.bottom;
      // For example, an inner bottom of 60, a day number bottom of 20 and a line of 9 give 4
      // lines.
      const int fit = std::max(0, (g.inner.bottom - y) / line);  // whole lines only
      const int total = items.EventCount() + items.AppointmentCount() + items.TaskCount();
      int shown = 0;
      // The fitted line count is passed as MonthTextLines' limit.
      for (const std::u16string& text : MonthTextLines(*res_, items, fit)) {
        DrawFittedText(dc, text, FitPlace{Rect{g.inner.left, y, g.inner.right, y + line}, g.cell, index, &drawn_},
                       tf::Left);
        y += line;
        ++shown;
      }
      // With 7 items and 4 lines drawn, the fill is 4 shown and 3 hidden.
      fill_[index] = CellFill{shown, total - shown};
      break;
    }
  }
  dc.Restore(depth);
}

void CMonthPainter::PaintPreview(gdi::Dc& dc, const CMonthDayLists& days, double currentDate) {
  const Rect& pane = layout_.preview;
  const Rect& title = layout_.previewTitle;
  // The pane is cleared to white before the caption, title and list are drawn over it.
  dc.FillRect(pane, gdi::kWhite);
  const Rect& caption = layout_.previewCaption;
  dc.FillRect(caption, res_->Colour(u"List.Bkgd"));
  dc.SelectFont(titleFont_);
  dc.SetBkMode(gdi::BkMode::Transparent);
  dc.SetTextColor(gdi::kBlack);
  // The caption text is inset 2 pixels on each side.
  const Rect captionText{caption.left + 2, caption.top, caption.right - 2, caption.bottom};
  // The width returned is where the caption text ends, which places the legend.
  const int captionWidth =
      DrawFittedText(dc, res_->Text(19200, u"Preview"), FitPlace{captionText, caption, -1, &drawn_}, tf::VCenter);
  // What the cells' counts mean, beside the caption.
  if (options_.display == MonthDisplay::kCounts) {
    // The legend starts 8 pixels after the caption text and is right-aligned in what is left.
    const Rect legend{captionText.left + captionWidth + 8, caption.top, captionText.right, caption.bottom};
    DrawFittedText(dc, res_->Text(24400, u"Appointments/Tasks"), FitPlace{legend, caption, -1, &drawn_},
                   tf::Right | tf::VCenter);
  }
  dc.FillRect(title, res_->Colour(u"Month.HeaderBkgd"));
  const int day = static_cast<int>(std::floor(currentDate));
  const CDayItems* items = days.Find(day);
  std::u16string date =
      (screen_.screenWidth <= 240 && layout_.previewSide) ? ShortDate(day) : MediumDate(day);
  dc.SelectFont(titleFont_);
  dc.SetBkMode(gdi::BkMode::Transparent);
  const int weekday = WeekdayOf(day);
  dc.SetTextColor(res_->Colour(weekday == 6   ? u"Month.HeaderSat"
                               : weekday == 0 ? u"Month.HeaderSun"
                                              : u"Month.HeaderWeek"));
  const StatusBarSettings& bar = bar_;
  Rect barRect;
  if (layout_.previewSide) {
    // In the side layout the date takes the title's upper half, and the hour bar fills the lower
    // half inset by 2 pixels.
    const int half = title.top + title.Height() / 2;
    const Rect place{title.left, title.top, title.right, half};
    if (dc.TextExtent(date).cx > place.Width()) date = ShortDate(day);
    DrawFittedText(dc, date, FitPlace{place, title, -1, &drawn_}, tf::Center | tf::VCenter);
    barRect = Rect{title.left + 2, half + 2, title.right - 2, title.bottom - 2};
  } else {
    // The date takes what it needs (the short date when the medium one would
    // take more than half), the bar the rest.
    const int most = title.Width() / 2 - 2;
    if (dc.TextExtent(date).cx > most) date = ShortDate(day);
    const int width = std::min(dc.TextExtent(date).cx, most);
    const Rect place{title.left + 2, title.top, title.left + 2 + width, title.bottom};
    DrawFittedText(dc, date, FitPlace{place, title, -1, &drawn_}, tf::Left | tf::VCenter);
    // The bar starts 6 pixels after the date and runs to 2 pixels from the right edge.
    barRect = Rect{place.right + 6, title.top + 2, title.right - 2, title.bottom - 2};
  }
  // Unlike the cells, the preview draws the bar when at least one hour fits. Items may be null
  // when the day is not loaded.
  if (!barRect.IsEmpty() && StatusBarGeometryFor(bar, barRect.Width()).hours > 0)
    DrawHourlyStatus(bar, dc, barRect, items);

  const Rect list{pane.left, title.bottom, pane.right, pane.bottom};
  if (list.IsEmpty()) return;
  // The rows are built and laid out again only when the day, its items or
  // the pane changed.
  const PreviewKey key{day, days.Generation(), list};
  if (!(key == previewKey_)) {
    previewRows_.Clear();
    // A day with no items leaves the rows empty.
    if (items) previewRows_.MergeDay(*items, false, true);
    preview_.SetRows(&previewRows_, &previewOptions_);
    // The list is laid out inside the rectangle under the title.
    preview_.Layout(kLayoutRemembered, 0, 0, &list);
    previewKey_ = key;
  }
  preview_.Paint(dc, &list);
}
