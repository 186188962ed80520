/*
 * Lists every colour option of the colour scheme in a settings list and edits them in place. Run
 * stores the scheme and option store, and PopulateOptions adds one row per scheme colour. An
 * option-edit message opens the colour picker on the row's colour. The menu's reset-page command,
 * after a yes/no question, puts every row's option back to its default. Once the modal loop ends,
 * Run calls PassEventColour on the scheme.
 */
#include "appearance/dialogs/ColorChoiceListDlg.h"

#include "appearance/ColorScheme.h"
#include "appearance/dialogs/ColorPickerDlg.h"
#include "base/Language.h"
#include "base/Message.h"
#include "base/WindowMessages.h"
#include "platform/controls/Menu.h"

namespace ui = plat::ui;

namespace {

std::u16string Label(std::uint32_t id) { return std::u16string(LoadText(id).View()); }

MessageOwner OwnerOf(ui::WindowId w) { return reinterpret_cast<MessageOwner>(static_cast<std::uintptr_t>(w.value)); }

}  // namespace

void CColorChoiceListDlg::Run(ui::WindowId owner, CColorScheme& colours, COptionStore* settings) {
  colours_ = &colours;
  settings_ = settings;
  DoModal(owner, kDialogTemplateCaptioned, Label(467), true, 273);
  // This runs after DoModal returns, so it sees whatever colours the user left, resets included.
  colours.PassEventColour();
}

std::intptr_t CColorChoiceListDlg::OnInitDialog(ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                                                unsigned flags) {
  CSettingsDlg_Base::OnInitDialog(w, wparam, lparam, flags);
  auto popup = ui::Menu::Make();
  popup->Append(kCmdResetItem, Label(460));
  popup->Append(kCmdResetPage, Label(461));
  auto bar = ui::Menu::Make();
  bar->Append(kCmdDialogDone, Label(407));
  bar->AppendSubmenu(Label(462), popup);
  CreateMenuBar(w, bar);
  return 1;
}

void CColorChoiceListDlg::PopulateOptions(ui::WindowId, std::uintptr_t, std::intptr_t) {
  if (!colours_) return;
  // One row per scheme colour, in the scheme's own order. With colours_ null, the list stays
  // empty.
  for (int i = 0; i < colours_->Count(); ++i) rows_.AddOptionRow(colours_->OptionAt(i));
}

void CColorChoiceListDlg::OnCommand(ui::WindowId w, std::uint32_t id, ui::WindowId control, std::uint32_t code) {
  // Every command but reset-page goes to the base class, including the menu's reset-selected
  // entry.
  if (id != kCmdResetPage) {
    CSettingsDlg_Base::OnCommand(w, id, control, code);
    return;
  }
  if (ShowMessage(OwnerOf(w), 461, 463, 0, ui::mbstyle::YesNo | ui::mbstyle::IconQuestion) != ui::answer::Yes)
    return;
  // Rows without an option are skipped. The window and whole list are redrawn afterwards, since
  // every swatch may have changed.
  for (int i = 0; i < list_.Count(); ++i)
    if (COption* o = list_.OptionOfRow(i)) o->ResetToDefault();
  ui::Invalidate(w);
  list_.RedrawAll();
}

std::intptr_t CColorChoiceListDlg::OnOtherMessage(ui::WindowId w, std::uint32_t message, std::uintptr_t wparam,
                                                  std::intptr_t lparam) {
  if (message == kMsgOptionEdit) {
    const int index = static_cast<int>(lparam);
    auto* colour = dynamic_cast<COptionColor*>(list_.OptionOfRow(index));
    if (colour) {
      CColorPickerDlg picker;
      // The picker opens on the option's value, titled with its name. Only a result of 1 writes
      // the colour, but the row is redrawn and focus returned to the list either way.
      if (picker.Run(w, settings_, colour->GetValue(), colour->Name()) == 1)
        colour->FromVariant(COptionValue::Number(picker.Colour()));
      list_.RedrawRow(index);
      if (list_.Window()) ui::SetFocusTo(list_.Window());
      return 1;
    }
  }
  // Edit messages for rows that are not colour options fall through to the base class, as does
  // every other message.
  return CSettingsDlg_Base::OnOtherMessage(w, message, wparam, lparam);
}
