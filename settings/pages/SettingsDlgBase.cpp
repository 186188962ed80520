/*
 * Holds the part shared by every option-list dialog: the kind-to-editor table, the rules for
 * storing an edited value, and the handling of the list's posted messages. An opened row goes to
 * the derived dialog's own action, else to the editor of its option's kind, else to the choice
 * dialog. Setup creates the list before PopulateOptions fills rows_ and SetRows shows them.
 * Teardown drops the list's rows before freeing them.
 */
#include "settings/pages/SettingsDlgBase.h"

#include <map>

#include "base/Language.h"
#include "base/Log.h"
#include "base/Message.h"
#include "base/WindowMessages.h"
#include "settings/pages/OptionChoiceDlg.h"

namespace ui = plat::ui;

namespace {

std::map<int, OptionEditor>& Editors() {
  static std::map<int, OptionEditor> editors;  // window thread only
  return editors;
}

constexpr std::uint32_t kTextResetAllQuestion = 900;
constexpr std::uint32_t kLabelDone = 407, kLabelMenu = 462, kLabelMore = 1810, kLabelResetItem = 460,
                        kLabelResetPage = 1800;

std::u16string Label(std::uint32_t id) { return std::u16string(LoadText(id).View()); }

MessageOwner OwnerOf(ui::WindowId w) {
  return reinterpret_cast<MessageOwner>(static_cast<std::uintptr_t>(w.value));
}

}  // namespace

void SetOptionEditor(int kind, OptionEditor editor) {
  // Setting a kind again replaces its editor; an empty editor erases it.
  if (editor)
    Editors()[kind] = std::move(editor);
  else
    Editors().erase(kind);
}

bool StoreEditedValue(COption& option, const OptionEditResult& result) {
  if (!result.changed) return false;
  switch (option.Kind()) {
    case kKindDate:
      if (auto* d = dynamic_cast<COptionDate*>(&option)) {
        d->SetValue(result.none ? kNoDate : result.value.date);
        return true;
      }
      break;
    case kKindTime:
      if (auto* t = dynamic_cast<COptionTime*>(&option)) {
        if (result.none) {
          t->ResetToDefault();
          t->SetNone(true);
        } else {
          // A value of 1440 minutes or more, such as 1500, is stored as 720.
          t->SetValue(result.value.number >= 1440 ? 720 : result.value.number);
        }
        return true;
      }
      break;
    case kKindDuration:
      if (auto* d = dynamic_cast<COptionDuration*>(&option)) {
        if (result.none) {
          d->ResetToDefault();
          d->SetNone(true);
        } else {
          d->SetValue(result.value.number);  // capped at the maximum, none cleared
        }
        return true;
      }
      break;
    default:
      break;
  }
  // Kinds without a rule here take the value through FromVariant. So do the three kinds above when
  // the option is not of the matching class.
  return option.FromVariant(result.value);
}

std::intptr_t CSettingsDlg_Base::OnInitDialog(ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                                              unsigned) {
  CDialogWnd::OnInitDialog(w, wparam, lparam, 0);
  // The list must exist before SetRows, which fails without a window.
  list_.Create(w, kOptionListControlId);
  PopulateOptions(w, wparam, lparam);
  list_.SetRows(&rows_);
  ui::Rect client = ui::ClientRect(w);
  // With a title strip, the list starts below it, lowered by the strip's height.
  if (strip_) client.top += CurrentTitleStripMetrics().height;
  list_.Resize(&client);
  list_.SelectAndFocus(0);
  return 1;
}

void CSettingsDlg_Base::LayoutControls(ui::WindowId, const ui::Rect& client) {
  if (list_.Window()) list_.Resize(&client);
}

void CSettingsDlg_Base::OnSetFocus(ui::WindowId) {
  if (list_.Window()) ui::SetFocusTo(list_.Window());
}

void CSettingsDlg_Base::OnDestroy(ui::WindowId) {
  // The list forgets the rows first, so it never reads them after FreeRows frees them.
  list_.DropRows();
  rows_.FreeRows();
}

ui::MenuPtr CSettingsDlg_Base::BuildPageMenu(bool withMore, unsigned flags) const {
  auto bar = ui::Menu::Make();
  bar->Append(kCmdDialogDone, Label(kLabelDone));
  auto popup = ui::Menu::Make();
  if (withMore) {
    popup->Append(kCmdMoreOptions, Label(kLabelMore));
    popup->AppendSeparator();
  }
  if (flags & 1) popup->Append(kCmdResetItem, Label(kLabelResetItem));
  if (flags & 2) popup->Append(kCmdResetPage, Label(kLabelResetPage));
  // The menu is attached only when it holds an item or flags bit 2 asks for it. So flags 4 without
  // More gives an empty menu.
  if (popup->Count() > 0 || (flags & 4)) bar->AppendSubmenu(Label(kLabelMenu), popup);
  return bar;
}

void CSettingsDlg_Base::OnCommand(ui::WindowId w, std::uint32_t id, ui::WindowId, std::uint32_t) {
  switch (id) {
    case ui::kCommandOk:
    case ui::kCommandCancel:
    case kCmdDialogDone:
      // OK, Cancel and Done all accept, keeping the edited values.
      Accept();
      break;
    case kCmdMoreOptions:
      EndDialogWith(static_cast<int>(kCmdMoreOptions));
      break;
    case kCmdResetItem:
      if (COption* o = list_.OptionOfRow(list_.SelectedIndex())) {
        o->ResetToDefault();
        // A selection without an option, such as a text row, does nothing.
        list_.RedrawRow(-1);
        ui::Invalidate(w);
        if (strip_) ui::Invalidate(strip_);
      }
      break;
    case kCmdResetPage:
      // After a Yes, each row with an option is reset; text rows are skipped.
      if (ShowMessage(OwnerOf(w), kTextResetAllQuestion, 0, ui::mbstyle::YesNo | ui::mbstyle::IconQuestion) ==
          ui::answer::Yes) {
        for (int i = 0; i < list_.Count(); ++i) {
          if (COption* o = list_.OptionOfRow(i)) o->ResetToDefault();
        }
        ui::Invalidate(w);
        list_.RedrawAll();
      }
      break;
    default:
      break;
  }
}

std::intptr_t CSettingsDlg_Base::OnOtherMessage(ui::WindowId w, std::uint32_t message, std::uintptr_t wparam,
                                                std::intptr_t lparam) {
  const auto rowId = static_cast<std::uint32_t>(wparam);
  if (message == kMsgOptionEdit || message == kMsgOptionKey) {
    // kMsgOptionKey packs the row index into the signed low word and the typed character into the
    // high word; kMsgOptionEdit carries the index whole.
    const int index = message == kMsgOptionKey ? ui::SignedLow(lparam) : static_cast<int>(lparam);
    const char16_t key = message == kMsgOptionKey ? static_cast<char16_t>(ui::HighWord(lparam)) : 0;
    const OptionRow* row = list_.RowAtPosition(index);
    if (!row) return 1;
    COption* o = row->option;
    if (o && o->OwnAction()) {
      OnOptionAction(index, rowId, key);
    } else if (o && message == kMsgOptionEdit) {
      bool changed = false;
      const auto editor = Editors().find(o->Kind());
      if (editor != Editors().end()) {
        changed = StoreEditedValue(*o, editor->second(w, *o));
      } else if (o->GetChoiceCount() > 1) {
        const int before = o->GetCurrentIndex();
        COptionChoiceDlg choice;
        changed = choice.Show(w, o) == 1 && o->GetCurrentIndex() != before;
      } else {
        LogText(u"option list: no editor for this kind of option");
      }
      if (changed) OnOptionChanged(index, rowId);
    } else if (!o && message == kMsgOptionEdit) {
      if (rowId == kRowMorePages)
        ui::Post(w, ui::msg::Command, kCmdMoreOptions, 0);
      else
        OnOptionAction(index, rowId, 0);
    }
    list_.RedrawRow(index);
    if (list_.Window()) ui::SetFocusTo(list_.Window());
    return 1;
  }
  if (message == kMsgOptionCycled) {
    // A cycled text row is ignored; only option rows reach OnOptionChanged.
    if (list_.OptionOfRow(static_cast<int>(lparam))) OnOptionChanged(static_cast<int>(lparam), rowId);
    return 1;
  }
  return 0;
}
