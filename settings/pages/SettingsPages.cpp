/*
 * Runs settings pages by short name: a dedicated dialog class for names that have one, otherwise a
 * generic CSettingsDlg_Page over the matching table. Views map to page names through a fixed list,
 * and InstallViewSettingsPages registers the view-to-page function as the views' options hook.
 */
#include "settings/pages/SettingsPages.h"

#include "settings/pages/SettingsDlgApplication.h"
#include "settings/pages/SettingsDlgContactsView.h"
#include "settings/pages/SettingsDlgGlobal.h"
#include "settings/pages/SettingsDlgHourlyStatBar.h"
#include "settings/pages/SettingsDlgPreviews.h"
#include "settings/pages/SettingsDlgReminders.h"
#include "settings/pages/SettingsDlgViewOrdering.h"
#include "views/View.h"

namespace ui = plat::ui;

namespace {

// The calendar page opens its three sub-pages.
class CSettingsDlg_GlobalCalendar : public CSettingsDlg_Page {
 public:
  // Dereferenced without a check; MakeTables always builds a "calendar" table.
  CSettingsDlg_GlobalCalendar() : CSettingsDlg_Page(*FindPageTable("calendar")) {}

 protected:
  // Each matching id opens its sub-page modally with this page as parent; RedrawList runs after
  // every action, matched or not.
  void OnRowAction(std::uint32_t rowId) override {
    if (rowId == kRowCalendarTasks) ShowSettingsPage("caltasks", window_);
    if (rowId == kRowHourlyBar) ShowSettingsPage("hourly", window_);
    if (rowId == kRowIcons) ShowSettingsPage("icons", window_);
    RedrawList();
  }
};

struct ViewPage {
  ViewId view;
  const char* name;
};
// Only these seven views have pages; ViewPageName returns "" for any other.
constexpr ViewPage kViewPages[] = {{ViewId::kAgenda, "agenda"}, {ViewId::kToday, "today"},
                                   {ViewId::kWeek, "week"},     {ViewId::kMonth, "month"},
                                   {ViewId::kTasks, "tasks"},   {ViewId::kContacts, "contacts"},
                                   {ViewId::kSearch, "search"}};

}  // namespace

std::string ViewPageName(ViewId view) {
  for (const ViewPage& p : kViewPages)
    if (p.view == view) return p.name;
  return {};
}

// Names with their own dialog class are tested before the table lookup, so the tables named
// "global", "calendar", "hourly", "reminders", "previews" and "contacts" never reach the generic
// page here; "general" and "vieworder" have no table at all.
int ShowSettingsPage(const std::string& name, ui::WindowId parent) {
  if (name == "general") return ShowGeneralSettings(parent);
  if (name == "vieworder") {
    CSettingsDlg_ViewOrdering page;
    return page.Show(parent);
  }
  if (name == "global") {
    CSettingsDlg_Global page;
    return page.Show(parent);
  }
  if (name == "calendar") {
    CSettingsDlg_GlobalCalendar page;
    return page.Show(parent);
  }
  if (name == "hourly") {
    CSettingsDlg_HourlyStatBar page;
    return page.Show(parent);
  }
  if (name == "reminders") {
    CSettingsDlg_Reminders page;
    return page.Show(parent);
  }
  if (name == "previews") {
    CSettingsDlg_Previews page;
    return page.Show(parent);
  }
  if (name == "contacts") {
    CSettingsDlg_ContactsView page;
    return page.Show(parent);
  }
  const PageTable* table = FindPageTable(name);
  if (!table) return 0;
  CSettingsDlg_Page page(*table);
  return page.Show(parent);
}

std::vector<std::string> SettingsPageNames() {
  // The two names without a table come first, then the fourteen table names in table order,
  // sixteen in all.
  std::vector<std::string> names = {"general", "vieworder"};
  for (const PageTable& s : PageTables()) names.push_back(s.name);
  return names;
}

int ShowViewSettingsPage(ViewId view, ui::WindowId parent) {
  const std::string name = ViewPageName(view);
  // A view missing from kViewPages shows nothing and returns kNoOptionsPage.
  return name.empty() ? kNoOptionsPage : ShowSettingsPage(name, parent);
}

int ShowGeneralSettings(ui::WindowId parent) {
  CSettingsDlg_Application page;
  return page.Show(parent);
}

void InstallViewSettingsPages() { SetViewOptionsPage(ShowViewSettingsPage); }
