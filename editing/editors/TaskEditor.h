// CPIMDlg_TaskEditor: creates and edits one task. The whole dialog is an
// option list whose rows are bound to the fields of a task wrapper; a change
// on a row goes into the wrapper at once and moves the rows tied to it (the
// due date and the reminder follow the start date), and OK or Back saves the
// wrapper to the store.
//
// Threads: the window thread only.
#pragma once

#include <cstdint>
#include <string>

#include "editing/editors/ItemEditorBase.h"

class CPIMDlg_TaskEditor : public CPIMDlg_ItemEditorBase {
 public:
  enum RowId : std::uint32_t {
    kRowSubject = 100,
    kRowImportance = 101,
    kRowStatus = 102,
    kRowStartDate = 103,
    kRowDueDate = 104,
    kRowRepeat = 105,
    kRowReminderDate = 106,
    kRowReminderTime = 107,
    kRowCategories = 108,
    kRowSensitivity = 109,
    kRowNotes = 110,
  };

  CPIMDlg_TaskEditor() = default;

  // A new task; both dates are cut to whole days. Without a due date the task
  // gets neither date and no reminder. The dialog's result (EditorResult).
  int EditNew(plat::ui::WindowId parent, double start, double due, const std::u16string& categories);
  int EditExisting(plat::ui::WindowId parent, std::uint32_t id, double date);

  void PrepareNew(double start, double due, const std::u16string& categories);
  bool PrepareExisting(plat::ui::WindowId parent, std::uint32_t id, double date);
  void BuildRows();

  void PopulateOptions(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam) override;
  int OnOptionAction(int rowIndex, std::uint32_t rowId, char16_t key) override;
  void OnOptionChanged(int rowIndex, std::uint32_t rowId) override;

  COutlookMobileTask& Item() { return item_; }
  std::uint32_t InitialRepeat() const { return initialRepeat_; }

 protected:
  PimSaveResult SaveItem() override;
  bool IsNewItem() const override { return isNew_; }
  const plat::store::Status& SaveFailure() const override { return item_.saveFailure; }

 private:
  void RebuildRepeat();
  void ApplyReadOnly();
  double PickerStart(std::uint32_t rowId) const;
  // The time of day a new reminder takes ("Rmd.Task", 480 when none).
  std::uint32_t DefaultReminderMinutes() const;
  void LockReminderTime();

  COutlookMobileTask item_;
  bool isNew_ = true;
  double initialStart_ = NoDate, initialDue_ = NoDate, initialReminder_ = NoDate;
  std::uint32_t initialRepeat_ = 0;
  bool offerCustom_ = false;
  std::uint32_t initialReminderMinutes_ = 480;

  COptionText subject_, categories_, notes_;
  COptionDword importance_, status_, sensitivity_;
  COptionDate start_, due_, reminderDate_;
  COptionDwordCompact repeat_;
  COptionTime reminderTime_;
};
