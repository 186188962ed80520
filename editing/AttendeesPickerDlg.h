// CAttendeesPickerDlg: the attendees of an appointment in a list (name on the
// left, address on the right, shortened from its end to fit), with Add (the
// contact chooser; an address can be typed in), Remove and Cancel. Done (or
// Back) writes the rows back into the attendee list when anything changed.
// An empty list opens the contact chooser at once.
//
// CAttendeesListView: the list control of the picker and its rows, each a
// record of the list's own buffer.
//
// Threads: the window thread.
#pragma once

#include <string>
#include <vector>

#include "editing/DialogWnd.h"
#include "pim/AttendeeList.h"

class CAttendeesListView {
 public:
  static constexpr int kControlId = 2000;

  plat::ui::WindowId Create(plat::ui::WindowId parent);
  plat::ui::WindowId Window() const { return list_; }
  // Replaces the rows by the records (copied into the list's buffer); the
  // first row is selected.
  void SetRecords(const std::vector<AttendeeRecord>& records);
  // Appends a record and selects it.
  void Append(const AttendeeRecord& record);
  // Removes the selected row; the row after it (or the last) is selected.
  bool RemoveSelected();
  const std::vector<AttendeeRecord>& Records() const { return records_; }
  int Selected() const;
  // The width rows are drawn in: the list's width less a shown scroll bar.
  int DrawWidth() const;
  // The address as drawn in `width` pixels: shortened from its end one
  // character at a time until it fits.
  static std::u16string FitAddress(const plat::gdi::Font& font, std::u16string_view address, int width);

 private:
  void Rebuild(int select);
  void PaintRow(plat::gdi::Dc& dc, const plat::ui::Rect& row, int index, bool selected) const;

  plat::ui::WindowId list_;
  std::vector<AttendeeRecord> records_;
  plat::gdi::FontPtr font_;
};

class CAttendeesPickerDlg : public CDialogWnd {
 public:
  // 1 when the rows were changed and accepted (the list then holds them);
  // 0 otherwise, also for OK without a change and for a missing list.
  static int Run(plat::ui::WindowId parent, AttendeeList* list);
  int RunDialog(plat::ui::WindowId parent, AttendeeList* list);

  std::intptr_t OnInitDialog(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                             unsigned initFlags) override;
  void LayoutControls(plat::ui::WindowId w, const plat::ui::Rect& client) override;
  void OnSetFocus(plat::ui::WindowId losing) override;
  void OnCommand(plat::ui::WindowId w, std::uint32_t id, plat::ui::WindowId control,
                 std::uint32_t code) override;
  void Accept() override { Ok(); }

  CAttendeesListView& ListView() { return view_; }

 private:
  void Ok();
  void AddAttendee();

  AttendeeList* list_ = nullptr;
  CAttendeesListView view_;
  bool changed_ = false;
};
