// CApptRemindSelectDlg: the reminder lead-time picker (a reminder selector
// under the title strip).
#pragma once

#include <string>

#include "editing/SelectorPickerDlg.h"

class CApptRemindSelectDlg : public CSelectorPickerDlg {
 public:
  CApptRemindSelectDlg();

  // Shows the lead time `minutes` (a negative one as 0). 1 accepted:
  // *outMinutes is the lead time chosen, or with None *outNone is set and
  // *outMinutes is the lead time first shown. 0 cancelled: nothing is written.
  int Run(plat::ui::WindowId parent, int minutes, const std::u16string& title, int* outMinutes, bool noneAllowed,
          bool* outNone);

 protected:
  void SetSelectorValue(plat::ui::WindowId selector) override;
  void ReadSelectorValue(plat::ui::WindowId selector) override;

 private:
  int shown_ = 0;
  int chosen_ = 0;
};
