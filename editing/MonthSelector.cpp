/*
 * Two-field month picker control built on CFieldSelector: field 0 shows the month's name and field
 * 1 the year, both held in month_ and year_ within 1 to 12 and kFirstYear to kLastYear. Keys reach
 * it through the Step, EnterStep and OtherKey hooks. Changed redraws and sends the parent one
 * command: kMonthToday right after the star key, kMonthChanged otherwise. The owner drives it with
 * the kMsgMonth* messages, which pass OLE day numbers, and SetMonth itself notifies no one.
 */
#include "editing/MonthSelector.h"

#include <algorithm>
#include <cmath>

#include "base/CalendarTexts.h"
#include "editing/SelectorMessages.h"
#include "platform/controls/Controls.h"
#include "platform/gdi/Text.h"
#include "platform/text/Print.h"
#include "platform/time/Clock.h"
#include "platform/time/Time.h"

namespace ui = plat::ui;
namespace gdi = plat::gdi;

namespace {

// Brings any year into the range by wrapping, not clamping: with a span of 1100, 3000 gives 1900
// and 1899 gives 2999. The extra + span keeps C++'s negative remainder from falling below the
// range.
int WrapYear(int year) {
  constexpr int span = CMonthSelector::kLastYear - CMonthSelector::kFirstYear + 1;
  return CMonthSelector::kFirstYear + (((year - CMonthSelector::kFirstYear) % span) + span) % span;
}

}  // namespace

void CMonthSelector::Register(bool registered) {
  RegisterSelectorClass(kMonthSelectorClass, [] { return std::make_unique<CMonthSelector>(); }, registered);
}

CMonthSelector* CMonthSelector::Of(ui::WindowId w) { return dynamic_cast<CMonthSelector*>(CFieldSelector::Of(w)); }

void CMonthSelector::OnCreated() {
  const plat::LocalTime now = plat::Clock::Now();
  SetMonth(now.year, now.month);
}

void CMonthSelector::SetMonth(int year, int month) {
  month_ = std::clamp(month, 1, 12);
  year_ = std::clamp(year, kFirstYear, kLastYear);
  Redraw();
}

std::u16string CMonthSelector::FieldText(int field) const {
  if (field == kFieldMonth) return MonthName(month_);
  return plat::PrintToString(u"%d", year_);
}

int CMonthSelector::BoxWidth(int field, const gdi::Font& font) const {
  if (field == kFieldYear) return gdi::MeasureText(font, u"99999").cx + ui::Scaled(2);
  int widest = 0;
  for (int m = 1; m <= 12; ++m) widest = std::max(widest, gdi::MeasureText(font, MonthName(m)).cx);
  return widest + ui::Scaled(4);
}

void CMonthSelector::Step(int field, int delta) {
  if (field == kFieldYear) {
    year_ = WrapYear(year_ + delta);
    return;
  }
  // Carries the month into the year: December plus 1 gives January of the next year, and January
  // minus 1 gives December of the previous one. January 1900 minus 1 then wraps to December 2999.
  int m = month_ + delta;
  int y = year_;
  while (m > 12) {
    m -= 12;
    ++y;
  }
  while (m < 1) {
    m += 12;
    --y;
  }
  month_ = m;
  year_ = WrapYear(y);
}

void CMonthSelector::EnterStep(int) {
  if (const ui::WindowId parent = ui::Parent(Window())) ui::Post(parent, ui::msg::Command, ui::kCommandOk, 0);
}

bool CMonthSelector::OtherKey(int, std::uint32_t key) {
  if (key != ui::key::Star) return false;
  const plat::LocalTime now = plat::Clock::Now();
  month_ = now.month;
  year_ = std::clamp(now.year, kFirstYear, kLastYear);
  // today_ stays set until Changed reads it, so the next notification carries kMonthToday and only
  // then is the flag cleared.
  today_ = true;
  return true;
}

void CMonthSelector::Changed() {
  Redraw();
  Notify(today_ ? kMonthToday : kMonthChanged);
  today_ = false;
}

void CMonthSelector::Notify(std::uint32_t code) {
  const ui::WindowId parent = ui::Parent(Window());
  if (!parent) return;
  ui::Send(parent, ui::msg::Command, static_cast<std::uintptr_t>(ui::MakeParam(ui::ControlId(Window()), code)),
           static_cast<std::intptr_t>(Window().value));
}

std::intptr_t CMonthSelector::OnMessage(std::uint32_t m, std::uintptr_t wp, std::intptr_t, bool* handled) {
  switch (m) {
    case kMsgMonthSet: {
      *handled = true;
      plat::LocalTime t;
      // wp carries the day number as a 32-bit integer. A number that does not convert leaves the
      // month as it was, and SetMonth tells the parent nothing either way.
      if (plat::FromOleDate(static_cast<double>(static_cast<std::int32_t>(wp)), t)) SetMonth(t.year, t.month);
      return 0;
    }
    case kMsgMonthRedraw:
      *handled = true;
      Relayout();
      Redraw();
      return 0;
    case kMsgMonthGet: {
      *handled = true;
      plat::LocalTime t;
      t.year = year_;
      t.month = month_;
      t.day = 1;
      double d = 0;
      // Still returns 1 when wp is null or the date does not convert; nothing is written then.
      if (wp && plat::ToOleDate(t, d)) *reinterpret_cast<std::int32_t*>(wp) = static_cast<std::int32_t>(d);
      return 1;
    }
    case kMsgMonthSize:
      *handled = true;
      return PackedPreferredSize();
    default:
      return 0;
  }
}
