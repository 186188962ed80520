// CPIMDlg_AppointmentEditor: creates and edits one appointment, or one
// occurrence of a series. The whole dialog is an option list whose rows are
// bound to the fields of an appointment wrapper: a change on a row goes into
// the wrapper at once (with the rows it drags along), and OK or Back saves
// the wrapper to the store.
//
// Start and end are each a date row and a time row, read together as one
// date and time: moving the start moves the end by as much, across midnight
// when it comes to that; an end put before the start pulls the start along.
//
// Threads: the window thread only.
#pragma once

#include <cstdint>
#include <string>

#include "editing/editors/ItemEditorBase.h"

class CPIMDlg_AppointmentEditor : public CPIMDlg_ItemEditorBase {
 public:
  enum RowId : std::uint32_t {
    kRowSubject = 100,
    kRowLocation = 101,
    kRowStartDate = 102,
    kRowStartTime = 103,
    kRowEndDate = 104,
    kRowEndTime = 105,
    kRowAllDay = 106,
    kRowReminder = 107,
    kRowRepeat = 108,
    kRowBusy = 109,
    kRowSensitivity = 110,
    kRowCategories = 111,
    kRowNotes = 112,
    kRowAttendees = 113,
  };

  CPIMDlg_AppointmentEditor() = default;

  // A new appointment: no start gives today 12:00 to 13:00; no end, an hour
  // after the start. The dialog's result (EditorResult).
  int EditNew(plat::ui::WindowId parent, double start, double end, const std::u16string& categories);
  // An existing appointment, for the occurrence at `occurrenceStart` when it
  // is part of a series (the user is asked). kEditorNotOpened when it cannot
  // be opened.
  int EditExisting(plat::ui::WindowId parent, std::uint32_t id, double occurrenceStart);

  // The two steps of the above without the dialog (tests and benchmarks).
  void PrepareNew(double start, double end, const std::u16string& categories);
  bool PrepareExisting(plat::ui::WindowId parent, std::uint32_t id, double occurrenceStart);
  // Makes the rows from the wrapper (PopulateOptions does this).
  void BuildRows();

  void PopulateOptions(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam) override;
  int OnOptionAction(int rowIndex, std::uint32_t rowId, char16_t key) override;
  void OnOptionChanged(int rowIndex, std::uint32_t rowId) override;

  COutlookMobileAppointment& Item() { return item_; }
  std::uint32_t InitialRepeat() const { return initialRepeat_; }

 protected:
  PimSaveResult SaveItem() override;
  bool IsNewItem() const override { return isNew_; }
  const plat::store::Status& SaveFailure() const override { return item_.saveFailure; }

 private:
  double RowsStart() const;
  double RowsEnd() const;
  void ShowStart(double when);
  void ShowEnd(double when);
  void TakeRows();  // the wrapper takes S and E
  void RebuildRepeat();
  void ApplyReadOnly();
  std::u16string AttendeeText() const;
  bool EditText(std::uint32_t rowId, char16_t key);

  COutlookMobileAppointment item_;
  bool isNew_ = true;
  double initialStart_ = 0, initialEnd_ = 0;
  bool initialRecurring_ = false, initialAllDay_ = false;
  std::uint32_t initialRepeat_ = 0;
  // S and E as the rows showed them after the last change.
  double shownStart_ = 0, shownEnd_ = 0;

  COptionText subject_, location_, categories_, attendees_, notes_;
  COptionDate startDate_, endDate_;
  COptionTime startTime_, endTime_;
  COptionYesNo allDay_;
  COptionDuration reminder_;
  COptionDwordCompact repeat_;
  COptionDword busy_, sensitivity_;
};
