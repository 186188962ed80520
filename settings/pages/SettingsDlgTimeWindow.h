// The time window page of one category: whether the window is on, and for
// weekdays and for the weekend whether the range counts and its hours (from,
// to; 0 to 24). Rows that cannot matter are read-only: the range rows while
// the window is off, the hours while the window is off or their range does
// not count. A from later than its to moves the to with it, and the other way
// round. The help row explains the filter (a help page on a touch device, a
// message box on a keypad device).
#pragma once

#include <string>

#include "pim/CategoryRegistry.h"
#include "settings/pages/SettingsDlgBase.h"

inline constexpr std::uint32_t kRowWindowOn = 100, kRowWeekdayValid = 200, kRowWeekendValid = 201,
                               kRowWeekdayFrom = 300, kRowWeekdayTo = 301, kRowWeekendFrom = 302,
                               kRowWeekendTo = 303, kRowWindowHelp = 400;

class CSettingsDlg_TimeBasedCategoryFiltering : public CSettingsDlg_Base {
 public:
  // Reads the window into the page's options.
  explicit CSettingsDlg_TimeBasedCategoryFiltering(const TimeWindow& window);
  // Runs the page (title: the category's name); what it ended with.
  int Show(plat::ui::WindowId parent, const std::u16string& title);
  // The window as the page's options hold it.
  TimeWindow Result() const;

  void PopulateOptions(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam) override;
  int OnOptionAction(int rowIndex, std::uint32_t rowId, char16_t key) override;
  void OnOptionChanged(int rowIndex, std::uint32_t rowId) override;
  void OnCommand(plat::ui::WindowId w, std::uint32_t id, plat::ui::WindowId control,
                 std::uint32_t code) override;
  void ApplyReadOnly();
  // The help text: string 17600, then strings 17601 to 17603 each after two
  // line breaks, at most 2047 characters.
  static std::u16string HelpText();

 private:
  COptionYesNo on_;
  COptionDword weekdayValid_, weekendValid_;
  COptionDword weekdayFrom_, weekdayTo_, weekendFrom_, weekendTo_;
};

// Shows the page for a category's window; true (with the window changed)
// when the page was accepted.
bool ShowTimeWindowPage(plat::ui::WindowId parent, const std::u16string& title, TimeWindow& window);
