/*
 * Builds the general page's rows: a fixed set of text rows, then one row per view. A row's action
 * opens the matching page, hook dialog or view options, then hands focus back to the list. Show
 * wraps the base page so that a view changed while the page was open is passed on to the main
 * window.
 */
#include "settings/pages/SettingsDlgApplication.h"

#include "base/Language.h"
#include "base/WindowMessages.h"
#include "settings/pages/SettingsPageServices.h"
#include "settings/pages/SettingsPages.h"
#include "views/ViewManager.h"

namespace ui = plat::ui;

namespace {

std::u16string Label(int id) { return std::u16string(LoadText(static_cast<std::uint32_t>(id)).View()); }

PageTable GeneralTable() {
  PageTable s;
  s.name = "general";
  s.titleId = 429;
  s.iconId = 100;
  return s;
}

}  // namespace

CSettingsDlg_Application::CSettingsDlg_Application() : CSettingsDlg_Page(GeneralTable()) {}

void CSettingsDlg_Application::AddTableRows() {
  const SettingsPageServices& s = PageServices();
  if (s.showAbout) {
    // The first "%s" in the About text is replaced by a fixed name. An empty text becomes that
    // name, and a text without "%s" stays as it is.
    std::u16string about = Label(17512);
    const std::size_t at = about.find(u"%s");
    if (at != std::u16string::npos)
      about.replace(at, 2, u"Daymire");
    else if (about.empty())
      about = u"Daymire";
    rows_.AddTextRow(kRowAbout, about, true);
  }
  rows_.AddTextRow(kRowGlobal, Label(1900), true);
  if (s.showColourList) rows_.AddTextRow(kRowColourList, Label(2004), true);
  if (s.showCategories) rows_.AddTextRow(kRowCategories, Label(804), true);
  if (s.showThemes) rows_.AddTextRow(kRowThemes, Label(22000), true);
  rows_.AddTextRow(kRowCalendar, Label(4100), true);
  rows_.AddTextRow(kRowReminders, Label(658), true);
  rows_.AddTextRow(kRowPreviews, Label(4210), true);
  if (!s.views) return;
  for (const CViewManager::OrderEntry& e : s.views->Order()) {
    CView* view = s.views->FindView(e.viewId);
    if (!view) continue;
    // The view's number goes in the low bits under kRowViewBit, so view number 3 gets row id
    // 0x80000003. Views the manager cannot find get no row.
    rows_.AddTextRow(kRowViewBit | static_cast<std::uint32_t>(ViewNumber(e.viewId)),
                     std::u16string(view->GetName().View()), true);
  }
}

int CSettingsDlg_Application::Show(ui::WindowId parent) {
  const SettingsPageServices& s = PageServices();
  const ViewId before = s.views ? s.views->CurrentId() : ViewId::kNone;
  const int result = CSettingsDlg_Page::Show(parent);
  // Only a change of current view across the page posts kMsgSwitchView, which carries the new
  // view's number.
  if (s.views && s.views->CurrentId() != before && s.mainWindow)
    ui::Post(s.mainWindow, kMsgSwitchView, static_cast<std::uintptr_t>(ViewNumber(s.views->CurrentId())), 0);
  return result;
}

void CSettingsDlg_Application::OnRowAction(std::uint32_t rowId) {
  const SettingsPageServices& s = PageServices();
  const ui::WindowId w = window_;
  if (rowId & kRowViewBit) {
    // Clearing kRowViewBit gives back the view number that AddTableRows packed into the id.
    if (CView* view = s.views ? s.views->FindView(ViewIdOf(static_cast<int>(rowId & ~kRowViewBit))) : nullptr)
      view->ShowOptions(w);
  } else {
    switch (rowId) {
      case kRowAbout:
        if (s.showAbout) s.showAbout(w);
        break;
      case kRowGlobal:
        ShowSettingsPage("global", w);
        break;
      case kRowColourList:
        if (s.showColourList) s.showColourList(w, w);
        break;
      case kRowCategories:
        if (s.showCategories) s.showCategories(w);
        break;
      case kRowThemes:
        if (s.showThemes) s.showThemes(w);
        break;
      case kRowCalendar:
        ShowSettingsPage("calendar", w);
        break;
      case kRowReminders:
        ShowSettingsPage("reminders", w);
        break;
      case kRowPreviews:
        ShowSettingsPage("previews", w);
        break;
      default:
        break;
    }
  }
  // Focus returns to the list after any action, including ids that match no row.
  if (list_.Window()) ui::SetFocusTo(list_.Window());
}
