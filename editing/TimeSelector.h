// The time selector: hour, minute and, on a 12-hour clock, the AM/PM mark.
// The clock (12 or 24 hours, the separator, the hour's leading zero, the AM
// and PM texts) is the user's locale's, read when the window is made and on
// kMsgSelectorRefresh. The owner sets and reads hour and minute with
// kMsgSelectorSet and kMsgSelectorGet (a plat::LocalTime).
#pragma once

#include <string>

#include "editing/FieldSelector.h"
#include "platform/locale/Locale.h"

class CTimeSelector : public CFieldSelector {
 public:
  static constexpr int kFieldHour = 0, kFieldMinute = 1, kFieldMark = 2;

  static void Register(bool registered);
  static CTimeSelector* Of(plat::ui::WindowId w);

  void SetTime(int hour, int minute);
  int Hour() const { return hour_; }
  int Minute() const { return minute_; }
  bool Clock24() const { return clock24_; }
  // Reads the clock of a locale (the current one when null).
  void ReadLocale(const plat::locale::LocaleInfo* info = nullptr);
  // The texts shown.
  std::u16string HourText() const;
  std::u16string MinuteText() const;
  std::u16string MarkText() const;

 protected:
  int FieldCount() const override { return clock24_ ? 2 : 3; }
  std::u16string FieldText(int field) const override;
  int BoxWidth(int field, const plat::gdi::Font& font) const override;
  std::u16string TextAfter(int field) const override { return field == kFieldHour ? separator_ : std::u16string(); }
  void Step(int field, int delta) override;
  void EnterStep(int field) override;
  void Digit(int field, int digit) override;
  bool OtherChar(int field, char16_t c) override;
  bool TapOnBoxSteps(int field) const override { return field == kFieldMark; }
  std::intptr_t OnMessage(std::uint32_t m, std::uintptr_t wp, std::intptr_t lp, bool* handled) override;
  void OnCreated() override;

 private:
  void StepHour(int delta);
  void ToggleMark() { StepHour(12); }
  void HourDigit(int digit);

  int hour_ = 0;
  int minute_ = 0;
  std::u16string separator_ = u":";
  std::u16string am_ = u"AM", pm_ = u"PM";
  bool leadingZero_ = false;
  bool clock24_ = false;
};

void RegisterTimeSelector(bool registered);
