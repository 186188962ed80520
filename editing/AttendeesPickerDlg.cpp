/*
 * Shows an appointment's attendees in a list control whose row texts are placeholders: each row
 * carries its index into CAttendeesListView's own copy of the records, and PaintRow draws the name
 * and address from that copy. CAttendeesPickerDlg loads the attendee list into the view when the
 * dialog starts. Add (through the contact chooser) and Remove edit only the copy, and it is
 * written back only on OK after a change. Every change to the records goes through Rebuild, which
 * refills the whole control, so row indexes and record indexes stay equal.
 */
#include "editing/AttendeesPickerDlg.h"

#include <algorithm>

#include "base/FontSet.h"
#include "editing/ContactChooserDlg.h"
#include "editing/TextBoxCommands.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Edit.h"
#include "platform/controls/ListView.h"
#include "platform/gdi/Text.h"

namespace ui = plat::ui;
namespace gdi = plat::gdi;

namespace {

constexpr int kTitleId = 10101;
constexpr int kIconId = 242;
constexpr std::uint32_t kCmdAdd = kCmdAddToList;  // 12200

// Each row's own text: a placeholder the rows are painted over.
const std::u16string& Placeholder() {
  static const std::u16string text = std::u16string(113, u' ') + u"x";
  return text;
}

}  // namespace

// ---- CAttendeesListView -------------------------------------------------------

ui::WindowId CAttendeesListView::Create(ui::WindowId parent) {
  list_ = ui::MakeListView(parent, ui::Rect{0, 0, 10, 10}, kControlId);
  // The item font set's 9-point font, else the 9-point controls font; with font_ still null,
  // PaintRow draws nothing.
  if (CFontSet* fonts = ItemFontSet()) font_ = fonts->GetFont(9, 0);
  if (!font_) font_ = ui::ControlsFont(9);
  ui::SetListFont(list_, font_);
  ui::SetListRowPainter(list_, [this](gdi::Dc& dc, const ui::Rect& row, int index, bool selected) {
    PaintRow(dc, row, index, selected);
  });
  return list_;
}

void CAttendeesListView::Rebuild(int select) {
  ui::ListClear(list_);
  for (std::size_t i = 0; i < records_.size(); ++i)
    ui::ListInsertRow(list_, -1, Placeholder(), static_cast<std::intptr_t>(i));
  // The selection is clamped into the rows: removing row 2 of 3 calls Rebuild(2), which selects
  // row 1, the new last; with no rows left nothing is selected.
  if (!records_.empty()) ui::ListSelect(list_, std::clamp(select, 0, static_cast<int>(records_.size()) - 1));
}

void CAttendeesListView::SetRecords(const std::vector<AttendeeRecord>& records) {
  records_ = records;
  Rebuild(0);
}

void CAttendeesListView::Append(const AttendeeRecord& record) {
  records_.push_back(record);
  Rebuild(static_cast<int>(records_.size()) - 1);
}

bool CAttendeesListView::RemoveSelected() {
  int sel = Selected();
  // No selection (-1) or one past the records removes nothing and returns false, so the caller
  // leaves changed_ alone.
  if (sel < 0 || sel >= static_cast<int>(records_.size())) return false;
  records_.erase(records_.begin() + sel);
  // Rebuilding with the old index selects the row that followed the removed one.
  Rebuild(sel);
  return true;
}

int CAttendeesListView::Selected() const { return ui::ListSelected(list_); }

int CAttendeesListView::DrawWidth() const {
  // The client area already leaves out a shown scroll bar.
  return ui::ClientRect(list_).Width();
}

std::u16string CAttendeesListView::FitAddress(const gdi::Font& font, std::u16string_view address, int width) {
  // Dropping characters from the end one at a time stops at the longest
  // beginning that fits: FitCount finds the same without measuring each.
  if (width <= 0) return {};
  return std::u16string(address.substr(0, gdi::FitCount(font, address, width)));
}

void CAttendeesListView::PaintRow(gdi::Dc& dc, const ui::Rect& row, int index, bool selected) const {
  std::intptr_t data = ui::ListRowData(list_, index);
  // Row data outside the records, or no font, leaves the row unpainted.
  if (data < 0 || data >= static_cast<std::intptr_t>(records_.size()) || !font_) return;
  const AttendeeRecord& r = records_[static_cast<std::size_t>(data)];
  dc.FillRect(row, selected ? ui::kHighlightColor : gdi::kWhite);
  dc.SetTextColor(selected ? gdi::kWhite : gdi::kBlack);
  dc.SetBkMode(gdi::BkMode::Transparent);
  dc.SelectFont(font_);
  int width = DrawWidth();
  // The halves are split on the drawn width, not the row rectangle: with width 240 the name gets
  // row.left + 1 to 120 and the address 124 to 240, drawn against the right edge.
  int middle = width / 2;
  ui::Rect nameRect{row.left + 1, row.top, middle, row.bottom};
  dc.DrawText(r.name, nameRect, gdi::TextFlags::Left | gdi::TextFlags::VCenter | gdi::TextFlags::SingleLine);
  ui::Rect addrRect{middle + 4, row.top, width, row.bottom};
  std::u16string shown = FitAddress(*font_, r.address, addrRect.Width());
  dc.DrawText(shown, addrRect, gdi::TextFlags::Right | gdi::TextFlags::VCenter | gdi::TextFlags::SingleLine);
}

// ---- CAttendeesPickerDlg --------------------------------------------------------

int CAttendeesPickerDlg::Run(ui::WindowId parent, AttendeeList* list) {
  CAttendeesPickerDlg dlg;
  return dlg.RunDialog(parent, list);
}

int CAttendeesPickerDlg::RunDialog(ui::WindowId parent, AttendeeList* list) {
  // Without a list nothing is shown and 0 is returned.
  if (!list) return 0;
  list_ = list;
  changed_ = false;
  // Any modal result other than 1 is reported as 0.
  return DoModal(parent, kDialogTemplateCaptioned, PickerLabel(kTitleId), true, kIconId) == 1 ? 1 : 0;
}

std::intptr_t CAttendeesPickerDlg::OnInitDialog(ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                                                unsigned flags) {
  CDialogWnd::OnInitDialog(w, wparam, lparam, flags);
  auto popup = ui::Menu::Make();
  popup->Append(kCmdAdd, PickerLabel(822));
  popup->Append(kCmdRemove, PickerLabel(10102));
  popup->Append(kCmdDialogCancel, PickerLabel(409));
  auto menu = ui::Menu::Make();
  menu->Append(kCmdDialogDone, PickerLabel(407));
  menu->AppendSubmenu(PickerLabel(462), popup);
  CreateMenuBar(w, menu, false);
  view_.Create(w);
  OnSize(w, 0, 0, 0);
  view_.SetRecords(list_->GetRecords());
  ui::SetFocusTo(view_.Window());
  // Nobody to show yet: straight to the chooser.
  if (view_.Records().empty()) ui::Post(w, ui::msg::Command, kCmdAdd, 0);
  return 1;
}

void CAttendeesPickerDlg::LayoutControls(ui::WindowId, const ui::Rect& client) {
  if (view_.Window()) ui::Place(view_.Window(), client);
}

void CAttendeesPickerDlg::OnSetFocus(ui::WindowId) {
  if (view_.Window()) ui::SetFocusTo(view_.Window());
}

void CAttendeesPickerDlg::AddAttendee() {
  ContactChoice c;
  // A cancelled chooser changes nothing, not even changed_.
  if (!ChooseContact(window_, kChooserPropEmail, c)) return;
  changed_ = true;
  AttendeeRecord r;
  // Both fields are cut to kAttendeeFieldMax characters before they enter the copy.
  r.name = c.name.substr(0, kAttendeeFieldMax);
  r.address = c.value.substr(0, kAttendeeFieldMax);
  view_.Append(r);
  ui::SetFocusTo(view_.Window());
}

void CAttendeesPickerDlg::Ok() {
  // OK without a change ends with 0, as Cancel does, and leaves the attendee list untouched.
  if (!changed_) {
    EndDialogWith(0);
    return;
  }
  const auto& rows = view_.Records();
  // Reset is given the row count, then the rows are added back in the order shown.
  list_->Reset(rows.size());
  for (const AttendeeRecord& r : rows) list_->Add(r);
  EndDialogWith(1);
}

void CAttendeesPickerDlg::OnCommand(ui::WindowId, std::uint32_t id, ui::WindowId, std::uint32_t) {
  switch (id) {
    case kCmdAdd:
      AddAttendee();
      break;
    case kCmdRemove:
      // changed_ is set only when a row was really removed; the focus returns to the list either
      // way.
      if (view_.RemoveSelected()) changed_ = true;
      ui::SetFocusTo(view_.Window());
      break;
    case ui::kCommandOk:
    case kCmdDialogDone:
      Ok();
      break;
    case ui::kCommandCancel:
    case kCmdDialogCancel:
      EndDialogWith(0);
      break;
    default:
      break;
  }
}
