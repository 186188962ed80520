// The month selector of the date picker: the month's name and the year
// (1900 to 2999). Up and Down step the focused field (the month runs on into
// the next or previous year; the year wraps from 2999 to 1900 and back), the
// star key goes to today's month. Every change is told to the parent as a
// command with the control id and kMonthChanged (kMonthToday for the star).
#pragma once

#include <string>

#include "editing/FieldSelector.h"

class CMonthSelector : public CFieldSelector {
 public:
  static constexpr int kFirstYear = 1900, kLastYear = 2999;
  static constexpr int kFieldMonth = 0, kFieldYear = 1;

  static void Register(bool registered);
  static CMonthSelector* Of(plat::ui::WindowId w);

  int Month() const { return month_; }
  int Year() const { return year_; }
  // Shows a month (a year outside the range is brought into it); tells no one.
  void SetMonth(int year, int month);

 protected:
  int FieldCount() const override { return 2; }
  std::u16string FieldText(int field) const override;
  int BoxWidth(int field, const plat::gdi::Font& font) const override;
  void Step(int field, int delta) override;
  // Enter as a stepping key accepts the picker's date (the dialog's OK).
  void EnterStep(int field) override;
  void Digit(int field, int digit) override {}
  bool OtherKey(int field, std::uint32_t key) override;
  bool LeftLeavesControl() const override { return true; }
  std::intptr_t OnMessage(std::uint32_t m, std::uintptr_t wp, std::intptr_t lp, bool* handled) override;
  void OnCreated() override;
  void Changed() override;

 private:
  void Notify(std::uint32_t code);
  int month_ = 1;
  int year_ = 2000;
  bool today_ = false;
};
