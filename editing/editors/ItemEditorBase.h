// What the appointment and task editors share: the rows' names from the
// language texts, the text rows that open a dialog of their own, and the way
// the editor ends.
//
// Ending: OK and Back both save (Back never drops an edit); nothing is
// written when nothing was changed on an existing item (or when Back leaves
// a new item untouched), and the result says so. A save the user cancels at
// a question of the store, or one the store refuses (the error message is
// shown), leaves the editor open with every edit. Cancel ends without saving.
//
// Threads: the window thread only.
#pragma once

#include <cstdint>
#include <string>

#include "editing/editors/ItemEditors.h"
#include "pim/PimItem.h"
#include "settings/OptionStore.h"
#include "settings/pages/SettingsDlgBase.h"

// A list option drawn compactly (the repeat rows).
class COptionDwordCompact : public COptionDword {
 public:
  COptionDwordCompact() { compact_ = true; }
};

class CPIMDlg_ItemEditorBase : public CSettingsDlg_Base {
 public:
  CPIMDlg_ItemEditorBase();
  ~CPIMDlg_ItemEditorBase() override = default;

  void OnCommand(plat::ui::WindowId w, std::uint32_t id, plat::ui::WindowId control,
                 std::uint32_t code) override;
  void Accept() override { Finish(true); }

  // Runs the dialog on the caption template with a title and icon; the
  // editor's result (EditorResult).
  int Run(plat::ui::WindowId parent, std::uint32_t titleId, int iconId);
  // Writes the edits into the wrapper and saves it, without ending the
  // dialog (OK and Back do this first).
  PimSaveResult SaveNow() { return SaveItem(); }
  // The option of a row (null for an unknown row).
  COption* RowOption(std::uint32_t rowId) const;
  // Whether a row was changed since the editor opened.
  bool Changed() const { return changed_; }
  // How the last save attempt ended (kSaved before any).
  PimSaveResult LastSave() const { return lastSave_; }
  // The store error code of the last failed save (0 when none).
  std::uint32_t LastErrorCode() const { return lastError_; }

 protected:
  // Writes the edits into the wrapper (patterns, all-day times) and saves it.
  virtual PimSaveResult SaveItem() = 0;
  virtual bool IsNewItem() const = 0;
  // Why the wrapper's last save failed.
  virtual const plat::store::Status& SaveFailure() const = 0;

  // The soft keys and the Back key (the first step of PopulateOptions).
  void SetUpSoftKeys(plat::ui::WindowId w);
  // OK or Back: save and end, or stay open (see the top of this file).
  void Finish(bool back);
  void MarkChanged() { changed_ = true; }
  void Refresh();

  // A text row's shown value: the text, or string emptyId when it is empty.
  static std::u16string ShownText(std::u16string_view text, std::uint32_t emptyId);
  // The text a text dialog starts from: the field, with a typed character
  // appended (after a blank when the field is not empty).
  static std::u16string StartText(std::u16string_view field, char16_t key);
  static std::u16string Label(std::uint32_t id);
  // The categories row's text (joined names, or string 7002).
  static std::u16string CategoriesText(const COutlookMobilePIMItem& item);
  // Runs the categories dialog on a copy of the item's categories; true when
  // they changed.
  bool EditCategories(COutlookMobilePIMItem& item);
  // Runs the text dialog (notes); true when the text changed.
  bool EditNotes(COutlookMobilePIMItem& item, char16_t key);

  COptionStore texts_;  // names and choice texts (holds no options)
  CPimConnection* connection_ = nullptr;
  const COptionStore* settings_ = nullptr;

 private:
  bool changed_ = false;
  PimSaveResult lastSave_ = PimSaveResult::kSaved;
  std::uint32_t lastError_ = 0;
};
