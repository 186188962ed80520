/*
 * Registers editors for the two text option kinds; each starts from the option's current text,
 * runs its dialog, and reports a text change only when the dialog returns 1.
 */
#include "settings/pages/TextOptionEditors.h"

#include <string>

#include "editing/SubjectLocationEditorDlg.h"
#include "editing/TextEditDlg.h"
#include "settings/Option.h"
#include "settings/pages/SettingsDlgBase.h"

namespace {

std::u16string CurrentText(const COption& option) {
  // A text option without a value starts empty; other kinds fall back to their variant's text.
  if (const auto* t = dynamic_cast<const COptionText*>(&option)) return t->Value().value_or(u"");
  return option.ToVariant().text;
}

OptionEditResult Changed(const std::u16string& text) {
  OptionEditResult r;
  r.changed = true;
  r.value = COptionValue::Text(text);
  return r;
}

}  // namespace

void RegisterTextOptionEditors() {
  SetOptionEditor(kKindText, [](plat::ui::WindowId parent, const COption& option) {
    std::u16string text = CurrentText(option);
    // Any result but 1 returns a default result, leaving the option unchanged.
    if (CTextEditDlg::Run(parent, text, option.Name(), false) != 1) return OptionEditResult{};
    return Changed(text);
  });
  SetOptionEditor(kKindTextLocation, [](plat::ui::WindowId parent, const COption& option) {
    std::u16string text = CurrentText(option);
    if (CSubjectLocationEditorDlg::Run(parent, text, option.Name(), CSubjectLocationEditorDlg::kLocation) !=
        1)
      return OptionEditResult{};
    return Changed(text);
  });
}
