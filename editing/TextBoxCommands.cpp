/*
 * Gives the text pickers one place to build the insert-contact submenu, set menu states from the
 * box's focus, selection, text and the clipboard, and carry out box commands. Dialogs call
 * UpdateTextBoxMenu when a menu opens, and RunTextBoxCommand for ids they do not handle
 * themselves.
 */
#include "editing/TextBoxCommands.h"

#include "base/Language.h"
#include "editing/ContactChooserDlg.h"
#include "platform/controls/Clipboard.h"
#include "platform/controls/Edit.h"

namespace ui = plat::ui;

std::u16string PickerLabel(int stringId) {
  return std::u16string(LoadText(static_cast<std::uint32_t>(stringId)).View());
}

ui::MenuPtr InsertContactMenu() {
  auto m = ui::Menu::Make();
  m->Append(kCmdInsertContactName, PickerLabel(11003));
  m->Append(kCmdInsertContactPhone, PickerLabel(11004));
  return m;
}

void UpdateTextBoxMenu(ui::Menu& menu, ui::WindowId box, bool focused) {
  auto [a, b] = ui::EditSelection(box);
  // When the box is not focused, every command here is disabled.
  bool selection = focused && a != b;
  bool text = focused && !ui::Text(box).empty();
  menu.Enable(kCmdInsertContactName, focused);
  menu.Enable(kCmdInsertContactPhone, focused);
  menu.Enable(kCmdCut, selection);
  menu.Enable(kCmdCopy, selection);
  menu.Enable(kCmdCut2, selection);
  menu.Enable(kCmdPaste, focused && ui::ClipboardHasText());
  menu.Enable(kCmdSelectAllClear, text);
}

bool RunTextBoxCommand(ui::WindowId dialog, ui::WindowId box, std::uint32_t id) {
  switch (id) {
    case kCmdInsertContactName: {
      ContactChoice c;
      // The name is inserted with a trailing blank; an empty name inserts nothing.
      if (ChooseContact(dialog, 0, c) && !c.name.empty()) ui::EditReplaceSelection(box, c.name + u" ");
      break;
    }
    case kCmdInsertContactPhone: {
      ContactChoice c;
      if (ChooseContact(dialog, kChooserPropPhone, c)) {
        std::u16string s;
        if (!c.name.empty()) s += c.name + u" ";
        // Name and number each get a trailing blank, and either may be missing.
        if (!c.value.empty()) s += c.value + u" ";
        if (!s.empty()) ui::EditReplaceSelection(box, s);
      }
      break;
    }
    case kCmdCut:
    case kCmdCut2:
      ui::Send(box, ui::editmsg::Cut);
      break;
    case kCmdCopy:
      ui::Send(box, ui::editmsg::Copy);
      break;
    case kCmdPaste:
      ui::Send(box, ui::editmsg::Paste);
      break;
    case kCmdClearSelection:
      ui::Send(box, ui::editmsg::Clear);
      break;
    case kCmdSelectAllClear:
      ui::EditSelectAll(box);
      ui::Send(box, ui::editmsg::Clear);
      break;
    default:
      return false;
  }
  // A contact chooser may have run, so the focus goes back to the box if it still exists.
  if (ui::Exists(box)) ui::SetFocusTo(box);
  return true;
}
