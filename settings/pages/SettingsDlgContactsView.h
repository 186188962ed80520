// The Contacts view's page. When it ends the settings are saved; when smart
// search is on and it or one of its three search fields changed, the user is
// told that the search fields are read as the contacts load again.
#pragma once

#include <string>

#include "settings/pages/SettingsPage.h"

class CSettingsDlg_ContactsView : public CSettingsDlg_Page {
 public:
  CSettingsDlg_ContactsView();

 protected:
  bool Prepare() override;
  void OnEnded(int result) override;

 private:
  std::u16string Snapshot() const;
  std::u16string before_;
};
