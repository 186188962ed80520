/*
 * Validate accepts a name only when it holds neither ";" nor ","; otherwise it shows warning
 * message 807/724 and returns false.
 */
#include "pim/dialogs/CategoryNameEditDlg.h"

#include "base/Message.h"

bool CCategoryNameEditDlg::Validate(const std::u16string& text) {
  if (text.find_first_of(u";,") == std::u16string::npos) return true;
  ShowMessage(reinterpret_cast<MessageOwner>(static_cast<std::uintptr_t>(Window().value)), 807, 724,
              plat::ui::mbstyle::Ok | plat::ui::mbstyle::IconWarning);
  return false;
}
