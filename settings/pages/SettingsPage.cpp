/*
 * Runs a settings page described by a PageTable. Show checks for a settings store, lets Prepare
 * make a date picture chooser for each date row whose option exists, and runs the dialog. It then
 * writes every chooser back and calls OnEnded. While the dialog is built, PopulateOptions adds the
 * menu and the rows allowed by RowShown, then applies the dependent rules. OnOptionChanged and
 * OnCommand reapply those rules, plus the exclusive pairs, as options change or are reset. Derived
 * pages hook in through Prepare, AddTableRows, OnRowAction, OnRowChanged and OnEnded.
 */
#include "settings/pages/SettingsPage.h"

#include "base/Language.h"
#include "settings/OptionStore.h"
#include "settings/pages/SettingsPageServices.h"
#include "views/DateTimeFormat.h"

namespace ui = plat::ui;

namespace {

constexpr int kLabelFurtherOptions = 1810;
constexpr int kLabelColours = 12500;

std::u16string Label(int id) { return std::u16string(LoadText(static_cast<std::uint32_t>(id)).View()); }

}  // namespace

// Every set condition bit must hold. For example, kNeedsPhone | kNotEastAsian shows the row only
// with a phone and a non-East-Asian interface; a value of 0 always shows it.
bool CSettingsDlg_Page::RowShown(const PageRow& row) {
  const SettingsPageServices& s = PageServices();
  if ((row.when & kOnlyTouch) && !s.pocketPc) return false;
  if ((row.when & kOnlyKeypad) && s.pocketPc) return false;
  if ((row.when & kNeedsPhone) && !s.hasPhone) return false;
  if ((row.when & kNotEastAsian) && s.eastAsian) return false;
  return true;
}

// Returns nullptr when there is no store or no option has the key.
COption* CSettingsDlg_Page::SettingsOption(const char16_t* key) const {
  const SettingsPageServices& s = PageServices();
  return s.settings ? s.settings->FindByKey(key) : nullptr;
}

bool CSettingsDlg_Page::Prepare() {
  // Choosers are rebuilt in table order on every Prepare. AddTableRows relies on that order to
  // pair them with their rows.
  choosers_.clear();
  for (const PageRow& row : table_.rows) {
    if (row.kind != PageRow::Kind::kDayDate && row.kind != PageRow::Kind::kTitleDate) continue;
    auto* target = dynamic_cast<COptionText*>(SettingsOption(row.key));
    if (!target) continue;  // not on this device: the row is left out
    auto chooser = std::make_unique<CDatePictureChooser>();
    const auto table = row.kind == PageRow::Kind::kDayDate ? CDatePictureChooser::Table::kDayDates
                                                           : CDatePictureChooser::Table::kTitleDates;
    // If one chooser fails, Prepare fails and Show returns 0 without showing the page.
    if (!chooser->Init(target, table, Label(row.stringId), Today())) return false;
    choosers_.push_back(std::move(chooser));
  }
  return true;
}

int CSettingsDlg_Page::Show(ui::WindowId parent) {
  if (!PageServices().settings || !Prepare()) return 0;
  const int result = DoModal(parent, kDialogTemplateCaptioned, Label(table_.titleId), true, table_.iconId);
  // Choosers write back and OnEnded runs whatever the result, including a cancelled page.
  for (auto& chooser : choosers_) chooser->WriteBack();
  OnEnded(result);
  return result;
}

void CSettingsDlg_Page::AddTableRows() {
  const SettingsPageServices& s = PageServices();
  std::size_t chooser = 0;
  for (const PageRow& row : table_.rows) {
    if (!RowShown(row)) continue;
    switch (row.kind) {
      case PageRow::Kind::kOption:
        if (COption* o = SettingsOption(row.key)) rows_.AddOptionRow(o, row.id);
        break;
      case PageRow::Kind::kColour:
        if (COption* o = s.colours ? s.colours->FindByKey(row.key) : nullptr)
          rows_.AddOptionRow(o, row.id, true);
        break;
      case PageRow::Kind::kText:
        rows_.AddTextRow(row.id, Label(row.stringId), true);
        break;
      case PageRow::Kind::kDayDate:
      case PageRow::Kind::kTitleDate:
        // The chooser index carries across rows and only moves forward, so each date row finds the
        // chooser whose target is its option. For example, with choosers for A and B and row A
        // hidden, row B skips A's chooser and matches B. All date rows share the id
        // kRowDatePicture.
        for (; chooser < choosers_.size(); ++chooser) {
          if (choosers_[chooser]->Target() == SettingsOption(row.key)) {
            rows_.AddOptionRow(&choosers_[chooser]->Option(), kRowDatePicture);
            // Advanced here because the break skips the loop's own increment.
            ++chooser;
            break;
          }
        }
        break;
    }
  }
}

void CSettingsDlg_Page::PopulateOptions(ui::WindowId w, std::uintptr_t, std::intptr_t) {
  CreateMenuBar(w, BuildPageMenu(table_.withMore, table_.menuFlags));
  if (table_.viewPage) rows_.AddTextRow(kRowMorePages, Label(kLabelFurtherOptions), true);
  AddTableRows();
  if (table_.viewPage && PageServices().showColourList)
    rows_.AddTextRow(kRowColours, Label(kLabelColours), true);
  // Applied after every row exists, so dependents start read-only when their switch is off.
  ApplyDependents();
}

void CSettingsDlg_Page::ApplyDependents() {
  for (const PageRule& rule : table_.dependents) {
    auto* on = dynamic_cast<COptionYesNo*>(SettingsOption(rule.switchKey));
    if (!on) continue;
    // The read-only flag is set in both directions, so turning a switch on makes its dependents
    // editable again.
    for (const char16_t* key : rule.dependents)
      if (COption* o = SettingsOption(key)) o->SetReadOnly(!on->IsYes());
  }
}

void CSettingsDlg_Page::RedrawList() {
  list_.RedrawAll();
  if (window_) ui::Invalidate(window_);
}

int CSettingsDlg_Page::OnOptionAction(int, std::uint32_t rowId, char16_t) {
  // The colours row opens the colour list only when that service exists; every action returns 1.
  if (rowId == kRowColours) {
    if (PageServices().showColourList) PageServices().showColourList(window_, window_);
    return 1;
  }
  OnRowAction(rowId);
  return 1;
}

void CSettingsDlg_Page::OnOptionChanged(int rowIndex, std::uint32_t rowId) {
  COption* changed = list_.OptionOfRow(rowIndex);
  if (!changed) return;
  bool redraw = false;
  for (const PageRule& rule : table_.dependents) {
    // ApplyDependents applies every rule, not just the one that matched.
    if (changed->Key() == rule.switchKey) {
      ApplyDependents();
      redraw = true;
    }
  }
  // Each pair acts only from its first key: when the changed option is the first and is now on,
  // the second is set off.
  for (const auto& [first, second] : table_.exclusive) {
    auto* a = dynamic_cast<COptionYesNo*>(changed);
    if (a && changed->Key() == first && a->IsYes()) {
      if (auto* b = dynamic_cast<COptionYesNo*>(SettingsOption(second))) b->SetValue(0);
      redraw = true;
    }
  }
  // Runs after the rules so the derived page sees their effects; the redraw comes last.
  OnRowChanged(changed, rowId);
  if (redraw) RedrawList();
}

void CSettingsDlg_Page::OnCommand(ui::WindowId w, std::uint32_t id, ui::WindowId control,
                                  std::uint32_t code) {
  // The base handles the reset first, since a reset can change a switch and the rules must then be
  // reapplied.
  CSettingsDlg_Base::OnCommand(w, id, control, code);
  if (id == kCmdResetPage || id == kCmdResetItem) {
    ApplyDependents();
    RedrawList();
  }
}
