/*
 * Implements the day grid window class: a week-number column and seven by six day cells below a
 * row of weekday letters, drawn off-screen and copied in one block. GridProc creates a CDayGrid
 * for each window on Create, keeps it in the window's user data and deletes it on Destroy. Every
 * other message goes to CDayGrid::Proc through DayGridAccess. The chosen day lives in date_,
 * clamped into MinDay..MaxDay, with firstCell_ recomputed alongside it. Arrow keys, Star and taps
 * move the day and keep a sibling month selector in step, while Enter, taps and Back are reported
 * to the parent as kMsgDayGridAccept or kMsgDayGridCancel.
 */
#include "editing/DayGrid.h"

#include <algorithm>
#include <cmath>

#include "base/CalendarTexts.h"
#include "editing/MonthSelector.h"
#include "editing/SelectorMessages.h"
#include "platform/controls/Controls.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Text.h"
#include "platform/text/Print.h"
#include "platform/time/Clock.h"
#include "platform/time/Time.h"

namespace ui = plat::ui;
namespace gdi = plat::gdi;

namespace {

constexpr gdi::ColorRef kGreyDay = 0xC0C0C0;
constexpr gdi::ColorRef kCaptionColour = 0x803000;  // the active caption's colour (dark blue)

// Set by Register; while it is false no grid window can be created.
bool gRegistered = false;  // window thread only

long DayOf(int year, int month, int day) {
  plat::LocalTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  double d = 0;
  return plat::ToOleDate(t, d) ? static_cast<long>(d) : 0;
}

plat::LocalTime TimeOf(long day) {
  plat::LocalTime t;
  plat::FromOleDate(static_cast<double>(day), t);
  return t;
}

long TodayDay() {
  double d = 0;
  return plat::ToOleDate(plat::Clock::Now(), d) ? static_cast<long>(std::floor(d)) : 0;
}

std::intptr_t GridProc(ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp);

}  // namespace

// Gives the window procedure access to CDayGrid's private Proc and window_.
struct DayGridAccess {
  static std::intptr_t Call(CDayGrid* g, ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
    return g->Proc(w, m, wp, lp);
  }
  static void Attach(CDayGrid* g, ui::WindowId w) { g->window_ = w; }
};

namespace {

std::intptr_t GridProc(ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
  if (m == ui::msg::Create) {
    // Returning -1 from Create refuses the window while the class is unregistered.
    if (!gRegistered) return -1;
    auto* g = new CDayGrid;
    DayGridAccess::Attach(g, w);
    // window_ and the user data are set before Proc sees Create, so Proc can use window_ from the
    // start.
    ui::SetUserData(w, reinterpret_cast<std::intptr_t>(g));
    return DayGridAccess::Call(g, w, m, wp, lp);
  }
  auto* g = reinterpret_cast<CDayGrid*>(ui::UserData(w));
  // Messages that arrive before Create or after Destroy have no grid and get the default handling.
  if (!g) return ui::DefaultProc(w, m, wp, lp);
  if (m == ui::msg::Destroy) {
    // The user data is cleared before the delete, so Of and GridProc then find null instead of the
    // freed grid.
    ui::SetUserData(w, 0);
    delete g;
    return 0;
  }
  return DayGridAccess::Call(g, w, m, wp, lp);
}

}  // namespace

void CDayGrid::Register(bool registered) {
  gRegistered = registered;
  // The class is defined once and stays defined; Register(false) only clears the flag.
  if (registered && !ui::IsClassDefined(kDayGridClass))
    ui::DefineClass(ui::WindowClass{kDayGridClass, GridProc, gdi::kWhite});
}

bool CDayGrid::IsRegistered() { return gRegistered && ui::IsClassDefined(kDayGridClass); }

CDayGrid* CDayGrid::Of(ui::WindowId w) {
  if (!w || ui::ClassName(w) != kDayGridClass) return nullptr;
  return reinterpret_cast<CDayGrid*>(ui::UserData(w));
}

long CDayGrid::MinDay() { return DayOf(kFirstYear, 1, 1); }
long CDayGrid::MaxDay() { return DayOf(kLastYear, 12, 31); }

long CDayGrid::FirstCellOf(long day, int firstWeekday) {
  const plat::LocalTime t = TimeOf(day);
  const long first = DayOf(t.year, t.month, 1);
  const int weekday = plat::DayOfWeek(t.year, t.month, 1);
  // The grid starts on the week that holds the 1st: with the 1st on weekday 3 and firstWeekday 1,
  // (3 - 1 + 7) % 7 = 2 days earlier; with firstWeekday 6 and the 1st on weekday 0, 1 day earlier.
  return first - (weekday - firstWeekday + 7) % 7;
}

void CDayGrid::SetFirstWeekday(int weekday) {
  // Weekdays other than 0, 1 and 6 fall back to 1.
  firstWeekday_ = weekday == 0 || weekday == 1 || weekday == 6 ? weekday : 1;
  firstCell_ = FirstCellOf(date_, firstWeekday_);
  if (window_) ui::Invalidate(window_);
}

void CDayGrid::SetFonts(gdi::FontPtr dayFont, gdi::FontPtr headerFont) {
  dayFont_ = dayFont ? std::move(dayFont) : ui::ControlsFont(9, false);
  headerFont_ = headerFont ? std::move(headerFont) : ui::ControlsFont(9, true);
  Layout();
  if (window_) ui::Invalidate(window_);
}

void CDayGrid::SetDate(long day) {
  date_ = std::clamp(day, MinDay(), MaxDay());
  firstCell_ = FirstCellOf(date_, firstWeekday_);
  if (window_) ui::Invalidate(window_);
}

void CDayGrid::Layout() {
  if (!window_) return;
  if (!dayFont_ || !headerFont_) {
    dayFont_ = ui::ControlsFont(9, false);
    headerFont_ = ui::ControlsFont(9, true);
  }
  const ui::Rect client = ui::ClientRect(window_);
  // The header is 6/5 of the header font's height and the week column is as wide as "999" plus 10
  // scaled pixels. The rest is split into 7 columns and 6 rows, so a client 240 wide with a
  // 30-pixel week column gives cells 30 wide.
  geo_.headerHeight = headerFont_->Metrics().height * 6 / 5;
  geo_.weekColumn = gdi::MeasureText(*dayFont_, u"999").cx + ui::Scaled(10);
  geo_.cellWidth = std::max(0, (client.Width() - geo_.weekColumn) / 7);
  geo_.cellHeight = std::max(0, (client.Height() - geo_.headerHeight) / 6);
  for (int i = 0; i < 42; ++i) {
    geo_.cells[static_cast<std::size_t>(i)] = ui::Rect::FromSize(
        geo_.weekColumn + (i % 7) * geo_.cellWidth, geo_.headerHeight + (i / 7) * geo_.cellHeight, geo_.cellWidth,
        geo_.cellHeight);
  }
}

ui::WindowId CDayGrid::MonthSelector() const {
  const ui::WindowId parent = ui::Parent(window_);
  if (!parent) return {};
  for (ui::WindowId c : ui::Children(parent)) {
    // The month selector is found as a sibling by its class; the first match is used.
    if (ui::ClassName(c) == kMonthSelectorClass) return c;
  }
  return {};
}

void CDayGrid::MoveTo(long day) {
  SetDate(day);
  if (const ui::WindowId month = MonthSelector()) {
    const CMonthSelector* s = CMonthSelector::Of(month);
    const plat::LocalTime t = TimeOf(date_);
    // The selector is told only when the month shown changes, or when it can't be read.
    if (!s || s->Month() != t.month || s->Year() != t.year)
      ui::Send(month, kMsgMonthSet, static_cast<std::uintptr_t>(date_), 0);
  }
}

void CDayGrid::Tell(std::uint32_t message) {
  if (const ui::WindowId parent = ui::Parent(window_)) ui::Send(parent, message, 0, 0);
}

bool CDayGrid::OnKey(std::uint32_t key) {
  switch (key) {
    case ui::key::Left:
      MoveTo(date_ - 1);
      return true;
    case ui::key::Right:
      MoveTo(date_ + 1);
      return true;
    case ui::key::Down:
      MoveTo(date_ + 7);
      return true;
    case ui::key::Up:
      // Up in the first seven days of the month moves the focus to the month selector, when there
      // is one, instead of going a week back.
      if (TimeOf(date_).day <= 7) {
        if (const ui::WindowId month = MonthSelector()) {
          ui::SetFocusTo(month);
          return true;
        }
      }
      MoveTo(date_ - 7);
      return true;
    case ui::key::Star:
      MoveTo(TodayDay());
      return true;
    case ui::key::Return:
      Tell(kMsgDayGridAccept);
      return true;
    default:
      return false;
  }
}

void CDayGrid::OnTap(int x, int y) {
  if (ui::FocusedWindow() != window_) ui::SetFocusTo(window_);
  for (int i = 0; i < 42; ++i) {
    if (!geo_.cells[static_cast<std::size_t>(i)].Contains(x, y)) continue;
    const long day = CellDate(i);
    // A cell outside MinDay..MaxDay takes the focus but neither moves nor accepts.
    if (day < MinDay() || day > MaxDay()) return;
    MoveTo(day);
    Tell(kMsgDayGridAccept);
    return;
  }
}

void CDayGrid::Paint(gdi::Dc& dc) {
  const ui::Rect client = ui::ClientRect(window_);
  dc.FillRect(client, gdi::kWhite);
  // Restored at the end, so the font, colours and mode set here are undone.
  const int depth = dc.Save();
  dc.SetBkMode(gdi::BkMode::Transparent);
  const unsigned centred = gdi::TextFlags::Center | gdi::TextFlags::VCenter | gdi::TextFlags::SingleLine;

  // Weekday letters.
  dc.SelectFont(headerFont_);
  dc.SetTextColor(kCaptionColour);
  for (int c = 0; c < 7; ++c) {
    const ui::Rect r = ui::Rect::FromSize(geo_.weekColumn + c * geo_.cellWidth, 0, geo_.cellWidth, geo_.headerHeight);
    dc.DrawText(DayLetter((firstWeekday_ + c) % 7), r, centred);
  }
  // Week numbers, of each row's Monday.
  dc.SelectFont(dayFont_);
  // The column whose weekday is 1: (1+0)%7, (0+1)%7 and (6+2)%7 all give 1, so each row's week
  // number is taken from that cell.
  const int mondayOffset = firstWeekday_ == 1 ? 0 : firstWeekday_ == 6 ? 2 : 1;
  for (int row = 0; row < 6; ++row) {
    const ui::Rect r =
        ui::Rect::FromSize(0, geo_.headerHeight + row * geo_.cellHeight, geo_.weekColumn, geo_.cellHeight);
    const int week = WeekNumber(weekMethod_, firstWeekday_, static_cast<double>(CellDate(row * 7 + mondayOffset)));
    dc.DrawText(plat::PrintToString(u"%d", week), r, centred);
  }
  // Days.
  const long today = TodayDay();
  const plat::LocalTime current = TimeOf(date_);
  const bool focused = ui::FocusedWindow() == window_;
  for (int i = 0; i < 42; ++i) {
    const ui::Rect& r = geo_.cells[static_cast<std::size_t>(i)];
    const long day = CellDate(i);
    const plat::LocalTime t = TimeOf(day);
    gdi::ColorRef ink = t.month == current.month && t.year == current.year ? gdi::kBlack : kGreyDay;
    // Today gets a 1-pixel black frame, its inside highlighted when it is also the chosen day. The
    // chosen day elsewhere is highlighted only while the grid has the focus, and grey otherwise.
    if (day == today) {
      dc.FillRect(r, gdi::kBlack);
      const bool chosen = day == date_;
      dc.FillRect(r.Deflate(1, 1), chosen ? ui::kHighlightColor : gdi::kWhite);
      ink = chosen ? gdi::kWhite : gdi::kBlack;
    } else if (day == date_) {
      dc.FillRect(r, focused ? ui::kHighlightColor : kGreyDay);
      ink = gdi::kWhite;
    }
    dc.SetTextColor(ink);
    dc.DrawText(plat::PrintToString(u"%d", t.day), r, centred);
  }
  // The rules right of the week numbers and under the header.
  const int thickness = ui::Scaled(1) > 1 ? 2 : 1;
  for (int i = 0; i < thickness; ++i) {
    dc.FillRect(ui::Rect{geo_.weekColumn - 1 - i, 0, geo_.weekColumn - i, client.bottom}, gdi::kBlack);
    dc.FillRect(ui::Rect{0, geo_.headerHeight - 1 - i, client.right, geo_.headerHeight - i}, gdi::kBlack);
  }
  dc.Restore(depth);
}

std::intptr_t CDayGrid::Proc(ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
  switch (m) {
    case ui::msg::Create: {
      const plat::LocalTime now = plat::Clock::Now();
      // A new grid starts on today until its owner sets a day.
      SetDate(DayOf(now.year, now.month, now.day));
      return 0;
    }
    case ui::msg::Size:
      Layout();
      ui::Invalidate(w);
      return 0;
    case ui::msg::Paint: {
      ui::PaintScope scope(w);
      // Drawn aside and copied in one block.
      const ui::Rect client = ui::ClientRect(w);
      // The buffer is at least 1 by 1, so a zero-sized client still has a bitmap to draw into.
      gdi::Bitmap buffer(std::max(1, client.Width()), std::max(1, client.Height()));
      {
        // The back DC ends with this block, before the buffer is copied out.
        gdi::Dc back(buffer);
        Paint(back);
      }
      scope.dc().Blit(client, buffer, 0, 0);
      return 0;
    }
    case ui::msg::EraseBackground:
      // Erasing is skipped, because Paint fills the whole client itself.
      return 1;
    case ui::msg::SetFocus:
    case ui::msg::KillFocus:
      // The chosen cell's colour depends on the focus, so focus changes repaint.
      ui::Invalidate(w);
      return 0;
    case ui::msg::GetDialogCode:
      // The dialog then passes the arrows and other keys, Enter among them, on to the grid.
      return ui::dlgcode::WantArrows | ui::dlgcode::WantAllKeys;
    case ui::msg::KeyDown:
      if (OnKey(static_cast<std::uint32_t>(wp))) return 0;
      break;
    case ui::msg::KeyUp:
      if (wp == ui::key::Back) {
        Tell(kMsgDayGridCancel);
        return 0;
      }
      break;
    case ui::msg::LButtonDown:
      OnTap(ui::SignedLow(lp), ui::SignedHigh(lp));
      return 0;
    case ui::msg::LButtonUp:
      // Taps act on the press; the release is swallowed.
      return 0;
    default:
      break;
  }
  return ui::DefaultProc(w, m, wp, lp);
}
