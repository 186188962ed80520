// The reminders page: the lead times of appointments, events and tasks. A
// lead time of none stands for a switched-off reminder: the page shows none
// for a reminder whose switch ("Rmd.ApptOn", ...) is off, and when it ends
// each switch is on exactly when its lead time is not none.
#pragma once

#include "settings/pages/SettingsPage.h"

class CSettingsDlg_Reminders : public CSettingsDlg_Page {
 public:
  CSettingsDlg_Reminders();

 protected:
  bool Prepare() override;
  void OnEnded(int result) override;
};
