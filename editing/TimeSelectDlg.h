// CTimeSelectDlg: the time picker (a time selector under the title strip).
#pragma once

#include <string>

#include "editing/SelectorPickerDlg.h"

class CTimeSelectDlg : public CSelectorPickerDlg {
 public:
  CTimeSelectDlg();

  // Shows now (useNow) or the time of `minutes` (minutes of the day; a value
  // outside the day shows noon). 1 accepted: *outMinutes is hour × 60 +
  // minute, or with None *outNone is set and *outMinutes is the time first
  // shown. 0 cancelled: nothing is written.
  int Run(plat::ui::WindowId parent, int minutes, const std::u16string& title, int* outMinutes, bool useNow,
          bool noneAllowed, bool* outNone);

 protected:
  void SetSelectorValue(plat::ui::WindowId selector) override;
  void ReadSelectorValue(plat::ui::WindowId selector) override;

 private:
  int shown_ = 0;   // the minutes first shown
  int chosen_ = 0;
};
