/*
 * Implements the item editors' shared ending and text-row helpers, with connection and settings
 * taken from the current editor services when constructed. OK and Done go to Finish(false), Back
 * goes through Accept to Finish(true), and Cancel ends with kEditorCancelled. Finish chooses
 * between ending untouched, saving and ending, or staying open after a cancelled or refused save.
 * The notes and categories helpers run the entries of CurrentEditorDialogs and change the item
 * only after a result of 1.
 */
#include "editing/editors/ItemEditorBase.h"

#include "base/Language.h"
#include "base/Log.h"
#include "editing/editors/EditorDialogs.h"
#include "editing/editors/StoreErrorMessage.h"
#include "platform/controls/Controls.h"
#include "settings/SettingsStore.h"

namespace ui = plat::ui;

namespace {
constexpr std::uint32_t kTextNone = 7000, kTextNoEntries = 7002, kTextNotes = 2405;
}  // namespace

CPIMDlg_ItemEditorBase::CPIMDlg_ItemEditorBase() {
  const EditorServices& services = CurrentEditorServices();
  connection_ = services.connection;
  // Without settings in the services, the global settings are used.
  settings_ = services.settings ? services.settings : CurrentSettings();
}

COption* CPIMDlg_ItemEditorBase::RowOption(std::uint32_t rowId) const {
  const OptionRow* row = rows_.FindRow(rowId);
  return row ? row->option : nullptr;
}

int CPIMDlg_ItemEditorBase::Run(ui::WindowId parent, std::uint32_t titleId, int iconId) {
  // A negative DoModal code means the dialog never opened; any other code is the value passed to
  // EndDialogWith.
  const int code = DoModal(parent, kDialogTemplateCaptioned, Label(titleId), true, iconId);
  if (code < 0) return kEditorNotOpened;
  return code;
}

void CPIMDlg_ItemEditorBase::SetUpSoftKeys(ui::WindowId w) {
  CreateMenuBar(w, StandardSoftKeyMenu(2), true);
  OverrideBackKey();
}

void CPIMDlg_ItemEditorBase::OnCommand(ui::WindowId w, std::uint32_t id, ui::WindowId control,
                                       std::uint32_t code) {
  switch (id) {
    case ui::kCommandOk:
    case kCmdDialogDone:
      Finish(false);
      break;
    case ui::kCommandCancel:
    case kCmdDialogCancel:
      EndDialogWith(kEditorCancelled);
      break;
    default:
      CSettingsDlg_Base::OnCommand(w, id, control, code);
      break;
  }
}

// For example, OK on a new item with no edits still saves it, since only Back lets an untouched
// new item end as kEditorUnchanged.
void CPIMDlg_ItemEditorBase::Finish(bool back) {
  // An existing item nobody changed is not rewritten (a save would, for one,
  // drop the reminder of an appointment in the past); Back on an untouched
  // new item makes none.
  if (!changed_ && (!IsNewItem() || back)) {
    EndDialogWith(kEditorUnchanged);
    return;
  }
  lastSave_ = SaveItem();
  // Cleared before each attempt, so a saved or cancelled save leaves 0.
  lastError_ = 0;
  switch (lastSave_) {
    case PimSaveResult::kSaved:
      EndDialogWith(kEditorSaved);
      return;
    case PimSaveResult::kCancelled:
      // The user stopped the save at the store's question: keep editing.
      LogText(u"Saving the item was cancelled at the question; the editor stays open");
      break;
    default:
      // The code comes from the save result together with the wrapper's failure status, and is
      // shown over the editor's own window.
      lastError_ = StoreErrorCode(lastSave_, SaveFailure());
      ShowStoreError(Window(), lastError_);
      break;
  }
  // Reached only when the editor stays open; the rows are redrawn with their kept edits.
  Refresh();
}

void CPIMDlg_ItemEditorBase::Refresh() {
  list_.RedrawAll();
  if (Window()) ui::Invalidate(Window());
}

std::u16string CPIMDlg_ItemEditorBase::ShownText(std::u16string_view text, std::uint32_t emptyId) {
  return text.empty() ? Label(emptyId) : std::u16string(text);
}

// A key below the blank (a control key or 0) adds nothing. For example, field "ab" with key 'c'
// gives "ab c", and an empty field with 'c' gives "c".
std::u16string CPIMDlg_ItemEditorBase::StartText(std::u16string_view field, char16_t key) {
  std::u16string text(field);
  if (key >= u' ') {
    if (!text.empty()) text += u' ';
    text += key;
  }
  return text;
}

std::u16string CPIMDlg_ItemEditorBase::Label(std::uint32_t id) { return std::u16string(LoadText(id).View()); }

std::u16string CPIMDlg_ItemEditorBase::CategoriesText(const COutlookMobilePIMItem& item) {
  return ShownText(item.CategoryTextForSave(), kTextNoEntries);
}

bool CPIMDlg_ItemEditorBase::EditCategories(COutlookMobilePIMItem& item) {
  const auto& dialog = CurrentEditorDialogs().categories;
  if (!dialog) return false;
  std::u16string text = item.CategoryTextForSave();
  if (dialog(Window(), text) != 1) return false;
  // Text accepted unchanged is no change, so the caller does not mark the editor changed.
  if (text == item.CategoryTextForSave()) return false;
  item.SetCategoryText(text);
  return true;
}

bool CPIMDlg_ItemEditorBase::EditNotes(COutlookMobilePIMItem& item, char16_t key) {
  const auto& dialog = CurrentEditorDialogs().text;
  if (!dialog) return false;
  std::u16string text = StartText(item.notes.View(), key);
  if (dialog(Window(), text, Label(kTextNotes), true) != 1) return false;
  // Unlike the categories, accepted text is written and reported as changed even when it equals
  // the old notes.
  item.SetNotes(text.c_str());
  return true;
}
