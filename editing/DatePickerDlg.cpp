/*
 * Runs the date picker. PickDate normalises its settings, registers the month selector and day
 * grid window classes, runs a CDatePickerDlg, and unregisters both classes before it returns. The
 * dialog creates the two child windows itself and keeps the day in day_, mirroring every change
 * into both: SetDay goes through the grid, which clamps it, then tells the selector. The grid
 * reports Enter, taps and Back with its own messages, and Finish reads the grid's day before the
 * dialog ends, so Day() holds the day last shown once DoModal returns.
 */
#include "editing/DatePickerDlg.h"

#include <algorithm>
#include <cmath>

#include "base/Language.h"
#include "editing/DayGrid.h"
#include "editing/MonthSelector.h"
#include "editing/SelectorMessages.h"
#include "platform/controls/Controls.h"
#include "platform/locale/Locale.h"
#include "platform/time/Clock.h"
#include "platform/time/Time.h"

namespace ui = plat::ui;
namespace gdi = plat::gdi;

namespace {

constexpr std::uint32_t kLabelDone = 407, kLabelCancel = 409, kLabelNone = 723;

std::u16string Label(std::uint32_t id) { return std::u16string(LoadText(id).View()); }

long TodayDay() {
  double d = 0;
  // When the clock can't be converted, the grid's first day stands in for today.
  return plat::ToOleDate(plat::Clock::Now(), d) ? static_cast<long>(std::floor(d)) : CDayGrid::MinDay();
}

// The day of an OLE date the grid can show, or today.
long UsableDay(double date) {
  if (!std::isfinite(date)) return TodayDay();
  // NaN, infinities and days outside MinDay..MaxDay all fall back to today; the time of day is
  // dropped.
  const double day = std::floor(date);
  if (day < static_cast<double>(CDayGrid::MinDay()) || day > static_cast<double>(CDayGrid::MaxDay()))
    return TodayDay();
  return static_cast<long>(day);
}

}  // namespace

int LocaleWeekMethod() {
  const auto info = plat::locale::Current();
  // Without locale information the method is 1.
  return info && info->firstDayOfWeek == 1 ? 2 : 1;
}

int PickDate(ui::WindowId parent, int templateId, const std::u16string& title, double* date, bool noneAllowed,
             bool daysFirst, int weekMethod, int firstWeekday, gdi::FontPtr dayFont, gdi::FontPtr headerFont) {
  if (weekMethod == kWeekMethodLocale) weekMethod = LocaleWeekMethod();
  if (firstWeekday != 0 && firstWeekday != 1 && firstWeekday != 6) firstWeekday = 1;
  // The classes are flagged as registered only around this dialog; afterwards a new grid's Create
  // returns -1.
  CMonthSelector::Register(true);
  CDayGrid::Register(true);
  // With a null date the picker starts on today and nothing is written back.
  const double start = date ? *date : plat::Clock::NowOle();
  CDatePickerDlg dlg(UsableDay(start), noneAllowed, daysFirst, weekMethod, firstWeekday, std::move(dayFont),
                     std::move(headerFont));
  int result = dlg.DoModal(parent, templateId, title, true, -1);
  // Any other modal result counts as Cancel, and None also counts as Cancel when it isn't allowed.
  if (result != kPickDateChosen && result != kPickDateNone) result = kPickDateCancelled;
  if (result == kPickDateNone && !noneAllowed) result = kPickDateCancelled;
  if (result == kPickDateChosen && date) {
    // The day chosen with the time of day the caller had (none for a missing date).
    const double old = *date;
    // The caller's fraction is kept only when its date was a usable, non-negative day: 45000.75
    // with day 45003 chosen gives 45003.75, while NaN or a negative date gives the bare day.
    const bool hadDay = std::isfinite(old) && std::floor(old) == static_cast<double>(UsableDay(old));
    const double fraction = hadDay && old >= 0 ? old - std::floor(old) : 0.0;
    *date = static_cast<double>(dlg.Day()) + fraction;
  }
  CDayGrid::Register(false);
  CMonthSelector::Register(false);
  return result;
}

CDatePickerDlg::CDatePickerDlg(long day, bool noneAllowed, bool daysFirst, int weekMethod, int firstWeekday,
                               gdi::FontPtr dayFont, gdi::FontPtr headerFont)
    : day_(day),
      noneAllowed_(noneAllowed),
      daysFirst_(daysFirst),
      weekMethod_(weekMethod),
      firstWeekday_(firstWeekday),
      dayFont_(dayFont ? std::move(dayFont) : ui::ControlsFont(9, false)),
      headerFont_(headerFont ? std::move(headerFont) : ui::ControlsFont(9, true)) {}

std::intptr_t CDatePickerDlg::OnInitDialog(ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam, unsigned) {
  CDialogWnd::OnInitDialog(w, wparam, lparam, 0);
  ui::WindowParams p;
  p.style = ui::style::Child | ui::style::Visible | ui::style::TabStop;
  p.parent = w;
  // Both children start over the whole client area; LayoutControls places them further down.
  p.rect = ui::ClientRect(w);
  p.className = kDayGridClass;
  p.controlId = kDayGridControlId;
  grid_ = ui::MakeWindow(p);
  p.className = kMonthSelectorClass;
  p.controlId = kMonthSelectorControlId;
  month_ = ui::MakeWindow(p);
  // The message carries the address of the headerFont_ member itself.
  if (month_) ui::Send(month_, ui::msg::SetFont, reinterpret_cast<std::uintptr_t>(&headerFont_), 0);
  if (CDayGrid* g = CDayGrid::Of(grid_)) {
    g->SetFirstWeekday(firstWeekday_);
    g->SetWeekMethod(weekMethod_);
    g->SetFonts(dayFont_, headerFont_);
  }
  auto menu = ui::Menu::Make();
  menu->Append(kCmdDialogDone, Label(kLabelDone));
  // With None allowed it takes Cancel's place on the menu; the platform's cancel command still
  // ends with Cancel.
  if (noneAllowed_)
    menu->Append(kCmdPickNone, Label(kLabelNone));
  else
    menu->Append(kCmdDialogCancel, Label(kLabelCancel));
  CreateMenuBar(w, menu, false);
  ui::SetText(w, title_);
  SetDay(day_);
  ui::Rect client = ui::ClientRect(w);
  // The title strip's height is kept free above the controls.
  if (strip_) client.top += CurrentTitleStripMetrics().height;
  LayoutControls(w, client);
  const ui::WindowId first = daysFirst_ || !month_ ? grid_ : month_;
  if (first) ui::SetFocusTo(first);
  return 1;
}

void CDatePickerDlg::SetDay(long day) {
  if (CDayGrid* g = CDayGrid::Of(grid_)) {
    g->SetDate(day);
    // day_ reads the grid's value back, so it holds the clamped day rather than the one passed in.
    day_ = g->Date();
  } else {
    day_ = day;
  }
  if (month_) ui::Send(month_, kMsgMonthSet, static_cast<std::uintptr_t>(day_), 0);
}

void CDatePickerDlg::LayoutControls(ui::WindowId, const ui::Rect& client) {
  int bottomOfMonth = client.top;
  if (month_ && ui::Exists(month_)) {
    const std::intptr_t size = ui::Send(month_, kMsgMonthSize, 0, 0);
    const int width = static_cast<int>(ui::LowWord(static_cast<std::uintptr_t>(size)));
    const int height = static_cast<int>(ui::HighWord(static_cast<std::uintptr_t>(size)));
    const int top = client.top + ui::Scaled(1);
    // The selector replies with its size packed, width in the low word and height in the high. It
    // is centred, so a width of 200 in a client 240 wide starts 20 right of client.left.
    ui::Place(month_, ui::Rect::FromSize(client.left + std::max(0, (client.Width() - width) / 2), top, width, height));
    bottomOfMonth = top + height;
  }
  if (grid_ && ui::Exists(grid_)) {
    const int top = bottomOfMonth + ui::Scaled(2);
    // The grid keeps a 5-pixel scaled margin on each side and is at least 1 pixel high.
    ui::Place(grid_, ui::Rect{client.left + ui::Scaled(5), top, client.right - ui::Scaled(5),
                              std::max(top + 1, client.bottom - ui::Scaled(1))});
  }
}

void CDatePickerDlg::OnSetFocus(ui::WindowId) {
  if (grid_ && ui::Exists(grid_)) ui::SetFocusTo(grid_);
}

void CDatePickerDlg::Finish(int result) {
  // Keys or taps may have moved the grid since the last SetDay, so its day is read before ending.
  if (const CDayGrid* g = CDayGrid::Of(grid_)) day_ = g->Date();
  EndDialogWith(result);
}

void CDatePickerDlg::OnCommand(ui::WindowId, std::uint32_t id, ui::WindowId, std::uint32_t code) {
  if (id == static_cast<std::uint32_t>(kMonthSelectorControlId) && (code == kMonthChanged || code == kMonthToday)) {
    if (code == kMonthToday) {
      SetDay(TodayDay());
      if (grid_) ui::SetFocusTo(grid_);
      return;
    }
    const CMonthSelector* s = CMonthSelector::Of(month_);
    if (!s) return;
    plat::LocalTime t;
    plat::FromOleDate(static_cast<double>(day_), t);
    plat::LocalTime moved;
    moved.year = s->Year();
    moved.month = s->Month();
    // The day of the month is kept where the new month has it: 31 moved to a 30-day month becomes
    // 30.
    moved.day = std::min(t.day, plat::DaysInMonth(s->Year(), s->Month()));
    double d = 0;
    if (plat::ToOleDate(moved, d)) SetDay(static_cast<long>(d));
    return;
  }
  switch (id) {
    case ui::kCommandOk:
    case kCmdDialogDone:
      Finish(kPickDateChosen);
      break;
    case ui::kCommandCancel:
    case kCmdDialogCancel:
      Finish(kPickDateCancelled);
      break;
    case kCmdPickNone:
      if (noneAllowed_) Finish(kPickDateNone);
      break;
    default:
      break;
  }
}

std::intptr_t CDatePickerDlg::OnOtherMessage(ui::WindowId, std::uint32_t message, std::uintptr_t, std::intptr_t) {
  if (message == kMsgDayGridAccept) {
    Finish(kPickDateChosen);
    return 1;
  }
  if (message == kMsgDayGridCancel) {
    Finish(kPickDateCancelled);
    return 1;
  }
  return 0;
}

void CDatePickerDlg::OnDestroy(ui::WindowId) {
  if (const CDayGrid* g = CDayGrid::Of(grid_)) day_ = g->Date();
  // The grid's day is saved before the children go, and the ids are cleared so later calls reach
  // no window.
  grid_ = month_ = ui::WindowId{};
}
