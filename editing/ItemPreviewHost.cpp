/*
 * Shows an appointment or task preview in a modal dialog. Show stores the item's kind, id and
 * occurrence times and then starts the dialog. OnInitDialog builds the matching HTML preview in
 * the dialog window and, when it cannot, ends the dialog with kUnreadable. Layout stretches the
 * viewer over the client area, and the Done, OK and Cancel commands all close the dialog with 1.
 */
#include "editing/ItemPreviewHost.h"

#include "base/Log.h"
#include "editing/PreviewContent.h"

namespace ui = plat::ui;
using plat::store::ItemKind;

int CItemPreviewHost::Show(ui::WindowId parent, ItemKind kind, std::uint32_t id, double start, double end) {
  // Every other kind is refused before any dialog appears.
  if (kind != ItemKind::kAppointment && kind != ItemKind::kTask) return kUnreadable;
  kind_ = kind;
  id_ = id;
  start_ = start;
  end_ = end;
  return DoModal(parent, kDialogTemplateCaptioned, std::u16string(), false, -1);
}

std::intptr_t CItemPreviewHost::OnInitDialog(ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                                             unsigned) {
  CDialogWnd::OnInitDialog(w, wparam, lparam, 0);
  CreateMenuBar(w, StandardSoftKeyMenu(1));
  const bool appointment = kind_ == ItemKind::kAppointment;
  const PreviewAppearance look = PreviewAppearanceFrom(services_.settings, services_.colours, services_.face,
                                                       services_.eastAsian, appointment);
  bool shown = false;
  if (appointment) {
    auto preview = std::make_unique<CHtmlApptPreview>();
    if (preview->CreateViewer(w))
      shown = BuildApptPreview(*preview, services_.connection, id_, start_, end_, look, services_.settings);
    // preview_ is kept even when the viewer could not be made, so Preview() and OnDestroy see it;
    // LayoutControls checks for a viewer id before placing it.
    preview_ = std::move(preview);
  } else {
    auto preview = std::make_unique<CHtmlTaskPreview>();
    if (preview->CreateViewer(w)) shown = BuildTaskPreview(*preview, services_.connection, id_, look);
    preview_ = std::move(preview);
  }
  // Reached when either making the viewer or building the page failed.
  if (!shown) {
    LogText(u"item preview: the item cannot be read");
    EndDialogWith(kUnreadable);
    return 1;
  }
  ui::SetFocusTo(preview_->Viewer());
  return 1;
}

void CItemPreviewHost::LayoutControls(ui::WindowId, const ui::Rect& client) {
  if (preview_ && preview_->Viewer()) ui::Place(preview_->Viewer(), client);
}

void CItemPreviewHost::OnCommand(ui::WindowId, std::uint32_t id, ui::WindowId, std::uint32_t) {
  // Cancel (Back) ends with the same result as Done.
  if (id == kCmdDialogDone || id == ui::kCommandOk || id == ui::kCommandCancel) EndDialogWith(1);
}

void CItemPreviewHost::OnDestroy(ui::WindowId) {
  // Destroying the viewer here also puts the dialog's own window procedure back before the window
  // goes.
  if (preview_) preview_->DestroyViewer();
}
