/*
 * Reminder lead-time control built on CFieldSelector: the lead time is number_ (field 0) times the
 * minutes of unit_ (field 1). SetMinutes splits a minute count into the largest unit that divides
 * it exactly, and Minutes multiplies it back. Step, EnterStep and Digit edit the two fields in
 * place. OnMessage is how the owner sets, reads, refreshes and sizes the control.
 */
#include "editing/ReminderSelector.h"

#include <algorithm>
#include <array>

#include "base/Language.h"
#include "editing/SelectorMessages.h"
#include "platform/controls/Controls.h"
#include "platform/gdi/Text.h"
#include "platform/text/Print.h"

namespace ui = plat::ui;
namespace gdi = plat::gdi;

namespace {

constexpr std::array<std::uint32_t, 4> kUnitText = {500, 502, 507, 505};  // minutes, hours, days, weeks
// Minutes per unit, in the order of the kUnit constants: an hour is 60, a day 24 × 60 = 1440 and a
// week 7 × 1440 = 10080.
constexpr std::array<std::int64_t, 4> kUnitSize = {1, 60, 1440, 10080};
// The steps of Enter on minutes; past the last one the number wraps to 0.
constexpr std::array<int, 6> kQuarterSteps = {15, 30, 45, 60, 75, 90};

std::u16string UnitName(int unit) {
  return std::u16string(LoadText(kUnitText[static_cast<std::size_t>(std::clamp(unit, 0, 3))]).View());
}

}  // namespace

void CReminderSelector::Register(bool registered) {
  RegisterSelectorClass(kReminderSelectorClass, [] { return std::make_unique<CReminderSelector>(); },
                        registered);
}

void RegisterReminderSelector(bool registered) { CReminderSelector::Register(registered); }

CReminderSelector* CReminderSelector::Of(ui::WindowId w) {
  return dynamic_cast<CReminderSelector*>(CFieldSelector::Of(w));
}

std::int64_t CReminderSelector::UnitMinutes(int unit) { return kUnitSize[static_cast<std::size_t>(std::clamp(unit, 0, 3))]; }

void CReminderSelector::SetMinutes(std::int64_t m) {
  if (m < 0) m = 0;
  // Weeks are tested before days because every multiple of 10080 is also a multiple of 1440. So
  // 2880 gives 2 days, 120 gives 2 hours and 90 stays 90 minutes.
  if (m == 0)
    unit_ = kUnitMinutes;
  else if (m % 10080 == 0)
    unit_ = kUnitWeeks;
  else if (m % 1440 == 0)
    unit_ = kUnitDays;
  else if (m % 60 != 0)
    unit_ = kUnitMinutes;
  else
    unit_ = kUnitHours;
  // The number is not limited when set: 100 minutes stay 100 minutes (capped
  // only so that it stays a number the control can hold).
  number_ = static_cast<int>(std::min<std::int64_t>(m / UnitMinutes(unit_), 0x7FFFFFFF));
  // Clearing the pending digit makes the next typed digit start a new number instead of being
  // appended to this one.
  SetDigitPending(false);
  Redraw();
}

// Computed in 64 bits, since number_ can be large once SetMinutes has set it.
std::int64_t CReminderSelector::Minutes() const { return static_cast<std::int64_t>(number_) * UnitMinutes(unit_); }

int CReminderSelector::NextQuarterStep(int number) {
  for (int step : kQuarterSteps) {
    if (step > number) return step;
  }
  return 0;
}

std::u16string CReminderSelector::FieldText(int field) const {
  if (field == 0) return plat::PrintToString(u"%d", number_);
  return UnitName(unit_);
}

int CReminderSelector::BoxWidth(int field, const gdi::Font& font) const {
  if (field == 0) return gdi::MeasureText(font, u"999").cx + ui::Scaled(2);
  int widest = 0;
  for (int u = 0; u < 4; ++u) widest = std::max(widest, gdi::MeasureText(font, UnitName(u)).cx);
  return widest + ui::Scaled(4);
}

void CReminderSelector::StepNumber(int delta) {
  const long long n = static_cast<long long>(number_) + delta;
  // 98 + 1 wraps to 0 and 0 - 1 goes to kNumberBelowZero (60); the sum is taken in 64 bits.
  number_ = n > kMaxNumber ? 0 : n < 0 ? kNumberBelowZero : static_cast<int>(n);
}

// On the unit, adding 3 modulo 4 steps back one unit, so Down on minutes gives weeks.
void CReminderSelector::Step(int field, int delta) {
  if (field == 0)
    StepNumber(delta);
  else
    unit_ = (unit_ + (delta > 0 ? 1 : 3)) % 4;
}

void CReminderSelector::EnterStep(int field) {
  if (field != 0) {
    unit_ = (unit_ + 1) % 4;
  } else if (unit_ != kUnitMinutes) {
    StepNumber(1);
  } else {
    number_ = NextQuarterStep(number_);
  }
}

void CReminderSelector::Digit(int field, int digit) {
  if (field != 0) return;
  if (!DigitPending()) {
    number_ = digit;
    SetDigitPending(true);
    return;
  }
  const long long n = static_cast<long long>(number_) * 10 + digit;
  // The first digit replaces the number and later ones are appended; a result of 100 or more
  // restarts from the new digit. Typing 4, 2, 7 gives 4, then 42, then 7.
  number_ = n >= 100 ? digit : static_cast<int>(n);
}

std::intptr_t CReminderSelector::OnMessage(std::uint32_t m, std::uintptr_t wp, std::intptr_t, bool* handled) {
  switch (m) {
    case kMsgSelectorSet:
      *handled = true;
      // Only the low 32 bits of wp are taken, read as unsigned.
      SetMinutes(static_cast<std::int64_t>(static_cast<std::uint32_t>(wp)));
      return 0;
    case kMsgSelectorRefresh:
      *handled = true;
      Relayout();
      Redraw();
      return 0;
    case kMsgSelectorGet:
      *handled = true;
      // Minutes above 0x7FFFFFFF are capped to fit the 32-bit slot; a null wp writes nothing but
      // still returns 1.
      if (wp) *reinterpret_cast<std::int32_t*>(wp) = static_cast<std::int32_t>(std::min<std::int64_t>(Minutes(), 0x7FFFFFFF));
      return 1;
    case kMsgSelectorSize:
      *handled = true;
      return PackedPreferredSize();
    default:
      return 0;
  }
}
