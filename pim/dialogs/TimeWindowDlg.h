// CTimeWindowDlg: one category's time window as an option list: whether the
// weekday range counts, its start and end, and the same for the weekend.
// Done keeps the edits (a range whose end is not after its start is not
// valid and is dropped); Back does the same.
//
// Threads: the window thread.
#pragma once

#include <string>

#include "pim/CategoryRegistry.h"
#include "settings/Option.h"
#include "settings/OptionStore.h"
#include "settings/pages/SettingsDlgBase.h"

class CTimeWindowDlg : public CSettingsDlg_Base {
 public:
  // True when the window was changed (written to `window`).
  bool Run(plat::ui::WindowId owner, const std::u16string& category, TimeWindow& window);
  // The window the rows hold now.
  TimeWindow Value() const;

  std::intptr_t OnInitDialog(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                             unsigned initFlags) override;
  void PopulateOptions(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam) override;

 private:
  COptionStore store_;
  COptionYesNo weekday_;
  COptionTime weekdayFrom_;
  COptionTime weekdayTo_;
  COptionYesNo weekend_;
  COptionTime weekendFrom_;
  COptionTime weekendTo_;
};
