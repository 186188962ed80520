/*
 * Lets the user switch views on or off and reorder them. Show builds one yes/no option per entry
 * in the view manager's order, then runs the dialog. PopulateOptions adds one row per option,
 * using the view number as both the option id and the row id. The move commands reorder the list
 * rows. Accept stores the order of the switched-on rows in the view manager and in
 * "App.ViewOrder", and stored_ limits that to once per Show.
 */
#include "settings/pages/SettingsDlgViewOrdering.h"

#include "base/Language.h"
#include "settings/OptionStore.h"
#include "settings/pages/SettingsPageServices.h"
#include "views/ViewManager.h"

namespace ui = plat::ui;

namespace {
constexpr int kTitle = 1400, kIcon = 277;
std::u16string Label(int id) { return std::u16string(LoadText(static_cast<std::uint32_t>(id)).View()); }
}  // namespace

int CSettingsDlg_ViewOrdering::Show(ui::WindowId parent) {
  const SettingsPageServices& s = PageServices();
  // Returns 0 without showing anything when either service is missing.
  if (!s.settings || !s.views) return 0;
  // The options are rebuilt on every Show. The rows receive raw pointers, and unique_ptr keeps
  // each option at a fixed address as the vector grows.
  switches_.clear();
  for (const CViewManager::OrderEntry& e : s.views->Order()) {
    CView* view = s.views->FindView(e.viewId);
    auto sw = std::make_unique<COptionYesNo>();
    sw->InitYesNo(nullptr, false, ViewNumber(e.viewId), u"", 0, e.enabled, true);
    sw->SetValue(e.enabled ? 1 : 0);
    // A view the manager cannot find gets an empty name.
    sw->SetName(view ? std::u16string(view->GetName().View()) : std::u16string());
    switches_.push_back(std::move(sw));
  }
  // Cleared so that Accept stores again in this run.
  stored_ = false;
  const int result = DoModal(parent, kDialogTemplateCaptioned, Label(kTitle), true, kIcon);
  return result;
}

void CSettingsDlg_ViewOrdering::PopulateOptions(ui::WindowId w, std::uintptr_t, std::intptr_t) {
  auto bar = ui::Menu::Make();
  bar->Append(kCmdDialogDone, Label(407));
  auto popup = ui::Menu::Make();
  popup->Append(kCmdMoveUp, Label(650));
  popup->Append(kCmdMoveDown, Label(651));
  popup->Append(kCmdMoveToTop, Label(652));
  popup->Append(kCmdMoveToEnd, Label(653));
  bar->AppendSubmenu(Label(462), popup);
  CreateMenuBar(w, bar);
  for (auto& sw : switches_) rows_.AddOptionRow(sw.get(), static_cast<std::uint32_t>(sw->Id()));
}

void CSettingsDlg_ViewOrdering::OnInitMenuPopup(ui::WindowId, std::uintptr_t menu, int, bool) {
  auto* m = reinterpret_cast<ui::Menu*>(menu);
  if (!m) return;
  const int selected = list_.SelectedIndex();
  // With no selection (-1), up and top are greyed; OnCommand also ignores down and end in that
  // case.
  const bool first = selected <= 0, last = selected >= list_.Count() - 1;
  m->Enable(kCmdMoveUp, !first);
  m->Enable(kCmdMoveToTop, !first);
  m->Enable(kCmdMoveDown, !last);
  m->Enable(kCmdMoveToEnd, !last);
}

// Walks the rows in their current list order, skipping switched-off views. For example, rows 3
// (on), 1 (off) and 7 (on) give "3,7". The id's ASCII digits are widened to char16_t.
std::u16string CSettingsDlg_ViewOrdering::OrderText() const {
  std::u16string text;
  for (int i = 0; i < list_.Count(); ++i) {
    const OptionRow* row = list_.RowAtPosition(i);
    auto* sw = row ? dynamic_cast<COptionYesNo*>(row->option) : nullptr;
    if (!sw || !sw->IsYes()) continue;
    if (!text.empty()) text += u',';
    for (char c : std::to_string(row->id)) text += static_cast<char16_t>(c);
  }
  return text;
}

void CSettingsDlg_ViewOrdering::StoreOrder() {
  // The stored_ guard stops the order from being stored twice in one run.
  if (stored_) return;
  stored_ = true;
  const SettingsPageServices& s = PageServices();
  const std::u16string order = OrderText();
  // Applies the order to the view manager's current view id.
  s.views->SetOrderFromText(s.views->CurrentId(), order);
  if (auto* o = dynamic_cast<COptionText*>(s.settings->FindByKey(u"App.ViewOrder"))) o->SetValue(order);
}

void CSettingsDlg_ViewOrdering::Accept() {
  // Only Accept stores the order; other ways of ending leave the view order unchanged.
  StoreOrder();
  EndDialogWith(1);
}

void CSettingsDlg_ViewOrdering::OnCommand(ui::WindowId w, std::uint32_t id, ui::WindowId control,
                                          std::uint32_t code) {
  // The index is read before the move. The guards stop the first row from moving up and the last
  // row from moving down.
  const int selected = list_.SelectedIndex();
  switch (id) {
    case kCmdMoveUp:
      if (selected > 0) list_.MoveRowUp();
      break;
    case kCmdMoveDown:
      if (selected >= 0 && selected < list_.Count() - 1) list_.MoveRowDown();
      break;
    case kCmdMoveToTop:
      if (selected > 0) list_.MoveRowToTop();
      break;
    case kCmdMoveToEnd:
      if (selected >= 0 && selected < list_.Count() - 1) list_.MoveRowToEnd();
      break;
    default:
      // Other commands go to the base page and return without the redraw below.
      CSettingsDlg_Base::OnCommand(w, id, control, code);
      return;
  }
  list_.RedrawAll();
}
