// The date picker: a month selector over a day grid, under the title strip.
// PickDate runs it: the date is chosen with the grid (a tap or Enter on a
// day, Done, or Back), None (when allowed) chooses no date, Cancel leaves
// the date as it was. Only a chosen date is written back, with its time of
// day kept.
#pragma once

#include <cstdint>
#include <string>

#include "editing/DialogWnd.h"
#include "platform/gdi/Font.h"

// PickDate's results.
inline constexpr int kPickDateChosen = 0;
inline constexpr int kPickDateNone = 1;
inline constexpr int kPickDateCancelled = 255;

// The week-number method that stands for the locale's own.
inline constexpr int kWeekMethodLocale = -1;

// Runs the date picker on `templateId` with `title` for *date (an OLE date; a
// missing or unusable one starts on today). Callers pass "App.DatePickFocus"
// as daysFirst (the grid has the focus first, else the month selector),
// "Cal.WeekOne" as weekMethod and "Cal.1stDayOfWeek" as firstWeekday (0, 1
// or 6; others count as 1), the 9-point normal and bold fonts (null: the
// interface font). Returns kPickDateChosen (and *date is set),
// kPickDateNone or kPickDateCancelled.
int PickDate(plat::ui::WindowId parent, int templateId, const std::u16string& title, double* date,
             bool noneAllowed, bool daysFirst, int weekMethod, int firstWeekday, plat::gdi::FontPtr dayFont,
             plat::gdi::FontPtr headerFont);

// The locale's week-number method (the ISO weeks where weeks start on Monday,
// else the weeks from 1 January).
int LocaleWeekMethod();

class CDatePickerDlg : public CDialogWnd {
 public:
  CDatePickerDlg(long day, bool noneAllowed, bool daysFirst, int weekMethod, int firstWeekday,
                 plat::gdi::FontPtr dayFont, plat::gdi::FontPtr headerFont);

  long Day() const { return day_; }
  plat::ui::WindowId Grid() const { return grid_; }
  plat::ui::WindowId MonthSelector() const { return month_; }

  std::intptr_t OnInitDialog(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                             unsigned initFlags) override;
  void LayoutControls(plat::ui::WindowId w, const plat::ui::Rect& client) override;
  void OnSetFocus(plat::ui::WindowId losing) override;
  void OnCommand(plat::ui::WindowId w, std::uint32_t id, plat::ui::WindowId control,
                 std::uint32_t code) override;
  std::intptr_t OnOtherMessage(plat::ui::WindowId w, std::uint32_t message, std::uintptr_t wparam,
                               std::intptr_t lparam) override;
  void OnDestroy(plat::ui::WindowId w) override;
  // Back accepts the date shown, as Done does.
  void Accept() override { Finish(kPickDateChosen); }

 private:
  void Finish(int result);
  void SetDay(long day);

  long day_;
  bool noneAllowed_;
  bool daysFirst_;
  int weekMethod_;
  int firstWeekday_;
  plat::gdi::FontPtr dayFont_, headerFont_;
  plat::ui::WindowId grid_, month_;
};
