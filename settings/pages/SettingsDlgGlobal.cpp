/*
 * Reads the default programs into the settings before the global page runs. When the page ends, it
 * applies them, then the fonts.
 */
#include "settings/pages/SettingsDlgGlobal.h"

#include "settings/pages/SettingsDlgViewOrdering.h"
#include "settings/pages/SettingsPageServices.h"

CSettingsDlg_Global::CSettingsDlg_Global() : CSettingsDlg_Page(*FindPageTable("global")) {}

bool CSettingsDlg_Global::Prepare() {
  const SettingsPageServices& s = PageServices();
  if (s.readDefaultPrograms) s.readDefaultPrograms(*s.settings);
  return CSettingsDlg_Page::Prepare();
}

void CSettingsDlg_Global::OnRowAction(std::uint32_t rowId) {
  // Only the view-order row acts, and only with a view manager; the list is redrawn after the
  // ordering page closes.
  if (rowId != kRowViewOrder || !PageServices().views) return;
  CSettingsDlg_ViewOrdering page;
  page.Show(window_);
  RedrawList();
}

void CSettingsDlg_Global::OnEnded(int) {
  const SettingsPageServices& s = PageServices();
  if (s.applyDefaultPrograms) s.applyDefaultPrograms(*s.settings);
  if (s.applyFonts) s.applyFonts();
}
