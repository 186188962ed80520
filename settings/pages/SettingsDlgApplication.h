// The general page: About, the global page, colours, categories, themes, the
// calendar, reminders and previews pages, then one row per view (in the view
// manager's order) opening that view's page. Rows whose dialog the program
// does not offer (an empty hook of SettingsPageServices) are left out. When
// the page ends and the current view changed meanwhile, the main window is
// asked to switch to it.
#pragma once

#include "settings/pages/SettingsPage.h"
#include "views/ViewIds.h"

inline constexpr std::uint32_t kRowAbout = 9501, kRowGlobal = 9000, kRowColourList = 9104,
                               kRowCategories = 9105, kRowThemes = 9117, kRowCalendar = 9107,
                               kRowReminders = 9100, kRowPreviews = 9116, kRowCalendarTasks = 9110,
                               kRowHourlyBar = 9108, kRowIcons = 9111;
// A view's row: its id with the top bit set.
inline constexpr std::uint32_t kRowViewBit = 0x80000000u;

class CSettingsDlg_Application : public CSettingsDlg_Page {
 public:
  CSettingsDlg_Application();
  int Show(plat::ui::WindowId parent) override;

 protected:
  void AddTableRows() override;
  void OnRowAction(std::uint32_t rowId) override;
};
