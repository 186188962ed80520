// The global page: fonts, view menu and start view, the view order page,
// colour use, input, navigation bar, confirmations, and whether Daymire is the
// desktop's calendar, contacts and tasks program. Those three options mirror
// the desktop's state while the page is open: they are read from it before
// the page opens and the changed ones applied when it ends. After the page the
// item fonts take "App.Font" and "App.Cleartype".
#pragma once

#include "settings/pages/SettingsPage.h"

inline constexpr std::uint32_t kRowViewOrder = 9106;

class CSettingsDlg_Global : public CSettingsDlg_Page {
 public:
  CSettingsDlg_Global();

 protected:
  bool Prepare() override;
  void OnRowAction(std::uint32_t rowId) override;
  void OnEnded(int result) override;
};
