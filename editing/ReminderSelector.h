// The reminder lead-time selector: a number (0 to 98) and a unit (minutes,
// hours, days, weeks). The owner sets and reads the lead time in minutes
// (kMsgSelectorSet, kMsgSelectorGet). Up and Down step the number or the
// unit (the number wraps from 98 to 0 and from 0 to 60); Enter on the
// keypad, or after the d-pad's action key, steps the number (minutes by the
// quarter hour up to 90, then back to 0) or the unit; elsewhere Enter is the
// dialog's OK. Typed digits set the number: two digits make one number.
#pragma once

#include <cstdint>
#include <string>

#include "editing/FieldSelector.h"

class CReminderSelector : public CFieldSelector {
 public:
  static constexpr int kUnitMinutes = 0, kUnitHours = 1, kUnitDays = 2, kUnitWeeks = 3;
  static constexpr int kMaxNumber = 98;
  static constexpr int kNumberBelowZero = 60;  // Down on 0

  // Lets the class make windows (registered) or stops it.
  static void Register(bool registered);
  static CReminderSelector* Of(plat::ui::WindowId w);

  void SetMinutes(std::int64_t minutes);
  std::int64_t Minutes() const;
  int Number() const { return number_; }
  int Unit() const { return unit_; }
  static std::int64_t UnitMinutes(int unit);
  // The number after Enter on a number of minutes: the next quarter hour up
  // to 90, then 0.
  static int NextQuarterStep(int number);

 protected:
  int FieldCount() const override { return 2; }
  std::u16string FieldText(int field) const override;
  int BoxWidth(int field, const plat::gdi::Font& font) const override;
  void Step(int field, int delta) override;
  void EnterStep(int field) override;
  void Digit(int field, int digit) override;
  std::intptr_t OnMessage(std::uint32_t m, std::uintptr_t wp, std::intptr_t lp, bool* handled) override;

 private:
  void StepNumber(int delta);
  int number_ = 15;
  int unit_ = kUnitMinutes;
};

// What the start-up registers (and unregisters when asked).
void RegisterReminderSelector(bool registered);
