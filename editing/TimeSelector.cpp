/*
 * Implements the hour, minute and AM/PM selector on top of CFieldSelector. The base class calls
 * FieldText, BoxWidth, Step, EnterStep, Digit and OtherChar for whichever field is focused. hour_
 * stays in 0..23 and minute_ in 0..59 whatever the clock shows. The mark is not a value of its
 * own: toggling it moves hour_ by 12. ReadLocale decides the number of fields and their texts, and
 * the owner sets and reads the time through OnMessage.
 */
#include "editing/TimeSelector.h"

#include <algorithm>

#include "editing/SelectorMessages.h"
#include "platform/controls/Controls.h"
#include "platform/gdi/Text.h"
#include "platform/text/Print.h"
#include "platform/time/Clock.h"

namespace ui = plat::ui;
namespace gdi = plat::gdi;

void CTimeSelector::Register(bool registered) {
  RegisterSelectorClass(kTimeSelectorClass, [] { return std::make_unique<CTimeSelector>(); }, registered);
}

void RegisterTimeSelector(bool registered) { CTimeSelector::Register(registered); }

CTimeSelector* CTimeSelector::Of(ui::WindowId w) { return dynamic_cast<CTimeSelector*>(CFieldSelector::Of(w)); }

void CTimeSelector::OnCreated() {
  ReadLocale();
  // The selector starts at the current time until the owner sends kMsgSelectorSet.
  const plat::LocalTime now = plat::Clock::Now();
  hour_ = now.hour;
  minute_ = now.minute;
}

void CTimeSelector::ReadLocale(const plat::locale::LocaleInfo* info) {
  std::shared_ptr<const plat::locale::LocaleInfo> current;
  if (!info) {
    current = plat::locale::Current();
    info = current.get();
  }
  if (!info) return;
  separator_ = info->timeSeparator.empty() ? std::u16string(u":") : info->timeSeparator;
  clock24_ = info->clock24;
  am_ = info->am;
  pm_ = info->pm;
  // The hour has a leading zero when the time picture writes it with two letters.
  const std::u16string& picture = info->timeNoSeconds.empty() ? info->timeFormat : info->timeNoSeconds;
  // rfind with position 0 tests whether the picture starts with the letters. For example, "hh:mm
  // tt" gives a leading zero and "h:mm" does not.
  leadingZero_ = picture.rfind(u"hh", 0) == 0 || picture.rfind(u"HH", 0) == 0;
  // After a locale change the field count can change between 2 and 3. These two lines move the
  // focus off a field that no longer exists, and Relayout then rebuilds the boxes.
  if (!clock24_ && FocusedField() >= FieldCount()) SetFocusedField(0);
  if (clock24_ && FocusedField() == kFieldMark) SetFocusedField(kFieldHour);
  Relayout();
  Redraw();
}

void CTimeSelector::SetTime(int hour, int minute) {
  hour_ = std::clamp(hour, 0, 23);
  minute_ = std::clamp(minute, 0, 59);
  SetDigitPending(false);
  Redraw();
}

std::u16string CTimeSelector::HourText() const {
  int shown = hour_;
  // On a 12-hour clock, 0 and 12 both show as 12. For example, 13 shows as 1.
  if (!clock24_) shown = hour_ % 12 == 0 ? 12 : hour_ % 12;
  return plat::PrintToString(leadingZero_ ? u"%02d" : u"%d", shown);
}

std::u16string CTimeSelector::MinuteText() const { return plat::PrintToString(u"%02d", minute_); }

std::u16string CTimeSelector::MarkText() const { return hour_ < 12 ? am_ : pm_; }

std::u16string CTimeSelector::FieldText(int field) const {
  switch (field) {
    case kFieldHour:
      return HourText();
    case kFieldMinute:
      return MinuteText();
    default:
      return MarkText();
  }
}

int CTimeSelector::BoxWidth(int, const gdi::Font& font) const {
  // Each field box gets the same width: the widest of "24", the AM text, the PM text and the
  // separator, plus two scaled pixels.
  int widest = gdi::MeasureText(font, u"24").cx;
  for (const std::u16string* t : {&am_, &pm_, &separator_}) widest = std::max(widest, gdi::MeasureText(font, *t).cx);
  return widest + ui::Scaled(2);
}

void CTimeSelector::StepHour(int delta) {
  int h = hour_ + delta;
  // A single correction each way keeps the hour in 0..23 for any delta from -24 to 24. The largest
  // delta used is 12, from ToggleMark.
  if (h > 23) h -= 24;
  if (h < 0) h += 24;
  hour_ = h;
}

void CTimeSelector::Step(int field, int delta) {
  switch (field) {
    case kFieldHour:
      StepHour(delta);
      break;
    case kFieldMinute:
      minute_ += delta;
      // The minute wraps only to the far end of the range. Past 59 becomes 0 and below 0 becomes
      // 59, whatever the size of delta.
      if (minute_ > 59) minute_ = 0;
      if (minute_ < 0) minute_ = 59;
      break;
    default:
      ToggleMark();  // Up and Down alike
      break;
  }
}

void CTimeSelector::EnterStep(int field) {
  switch (field) {
    case kFieldHour:
      StepHour(1);
      break;
    case kFieldMinute:
      // Traced: 7 becomes 15, 44 becomes 45, and 45 or 50 becomes 60 % 60, which is 0.
      minute_ = (minute_ / 15 + 1) * 15 % 60;  // the next quarter, 0 after 45
      break;
    default:
      ToggleMark();
      break;
  }
}

void CTimeSelector::HourDigit(int digit) {
  const bool afternoon = hour_ >= 12;
  // half is taken from the hour before the digit, so typing on a 12-hour clock stays in the same
  // half of the day.
  const int half = afternoon ? 12 : 0;
  if (clock24_) {
    if (!DigitPending()) {
      hour_ = digit;
      SetDigitPending(true);
      return;
    }
    const int v = hour_ * 10 + digit;
    // In 24-hour mode a second digit that makes the hour larger than 23 starts over with that
    // digit. For example, 2 then 5 gives 5, and 1 then 9 gives 19.
    hour_ = v > 23 ? digit : v;
    return;
  }
  if (!DigitPending()) {
    if (digit == 0) return;  // a 12-hour clock has no hour 0 to begin with
    hour_ = digit + half;
    SetDigitPending(true);
    return;
  }
  // Traced for an afternoon hour: first digit 1 gives 13. A second digit 1 gives t = 11 and an
  // hour of 23. A 2 gives 12. A 5 gives t = 15 and an hour of 17.
  const int t = (hour_ % 12) * 10 + digit;
  if (t == 12)
    hour_ = half;  // 12 AM is 0:xx, 12 PM is 12:xx
  else if (t == 10 || t == 11)
    hour_ = t + half;
  else
    hour_ = digit + half;  // above 12 (or a single digit after 12): the digit alone
}

void CTimeSelector::Digit(int field, int digit) {
  switch (field) {
    case kFieldHour:
      HourDigit(digit);
      break;
    case kFieldMinute:
      if (!DigitPending()) {
        minute_ = digit;
        SetDigitPending(true);
      } else {
        const int v = minute_ * 10 + digit;
        minute_ = v >= 60 ? digit : v;
      }
      break;
    default:
      ToggleMark();
      break;
  }
}

bool CTimeSelector::OtherChar(int field, char16_t) {
  // Any character typed on the mark field toggles AM and PM, so the letters of the locale's texts
  // need not be matched.
  if (field != kFieldMark) return false;
  ToggleMark();
  return true;
}

std::intptr_t CTimeSelector::OnMessage(std::uint32_t m, std::uintptr_t, std::intptr_t lp, bool* handled) {
  switch (m) {
    case kMsgSelectorSet:
      *handled = true;
      // A null lparam is accepted and changes nothing. SetTime clamps the values and ends any
      // two-digit entry in progress.
      if (const auto* t = reinterpret_cast<const plat::LocalTime*>(lp)) SetTime(t->hour, t->minute);
      return 0;
    case kMsgSelectorRefresh:
      *handled = true;
      ReadLocale();
      return 0;
    case kMsgSelectorGet:
      *handled = true;
      if (auto* t = reinterpret_cast<plat::LocalTime*>(lp)) {
        t->hour = hour_;
        t->minute = minute_;
      }
      // The get reply is 1, even when lparam is null. CTimeSelectDlg::ReadSelectorValue relies on
      // this value.
      return 1;
    case kMsgSelectorSize:
      *handled = true;
      return PackedPreferredSize();
    // Messages not listed here leave *handled untouched.
    default:
      return 0;
  }
}
