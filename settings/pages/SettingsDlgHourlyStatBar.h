// The hourly status bar page: the bar's hours and work hours and its
// colours, with a preview of the bar below the list. The hours keep their
// order: a begin later than the work begin moves the work begin with it, an
// end earlier than the work end moves the work end, and the other way round.
#pragma once

#include "settings/pages/SettingsPage.h"

class CSettingsDlg_HourlyStatBar : public CSettingsDlg_Page {
 public:
  CSettingsDlg_HourlyStatBar();
  void LayoutControls(plat::ui::WindowId w, const plat::ui::Rect& client) override;
  std::intptr_t OnPaint() override;
  const plat::ui::Rect& Preview() const { return preview_; }

 protected:
  void OnRowChanged(COption* option, std::uint32_t rowId) override;

 private:
  plat::ui::Rect listRect_{};
  plat::ui::Rect preview_{};
};
