// CPIMPreviewDialog: one appointment or task shown read-only as its HTML
// page in a full-screen dialog, with the actions on it: edit, delete, beam,
// mark complete (tasks) and create the counterpart item (a task from an
// appointment, an appointment from a task). A contact has no page: it opens
// in the contact screens (ContactScreens.h), the card or the editor.
//
// Soft keys: Edit on the left, a menu on the right (Edit, Mark Complete for
// an open task, Delete, Beam, Create Task / Create Appointment, Cancel). On a
// keypad device the right soft key opens the menu and Up, Down and Enter
// choose; Back closes the preview. A "contact:" link tapped in the page
// opens that contact's card above the preview.
//
// Threads: the window thread only; the dialog runs modally on it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/CommandIds.h"
#include "editing/DialogWnd.h"
#include "editing/HtmlItemPreview.h"
#include "platform/store/StoreTypes.h"

class CPimConnection;
class COptionStore;
struct CViewResources;

// What the preview and the contact screens reach.
struct PreviewServices {
  CPimConnection* connection = nullptr;
  const COptionStore* settings = nullptr;
  const COptionStore* colours = nullptr;
  std::u16string face;  // the program's text font
  bool eastAsian = false;
  // The texts and "App.ConfirmOnDelete" of the delete questions (null: the
  // process-wide set, ViewResources()).
  const CViewResources* resources = nullptr;
  // Opens the item's editor: 1 when it saved (or was accepted), 0 when it was
  // cancelled or could not be opened. Unset: the preview offers no Edit.
  std::function<int(plat::ui::WindowId parent, plat::store::ItemKind kind, std::uint32_t id, double date)>
      edit;
};

// Commands of the preview.
inline constexpr std::uint32_t kCmdPreviewEdit = 11009;
inline constexpr std::uint32_t kCmdPreviewCreateTask = kCmdMakeTask;
inline constexpr std::uint32_t kCmdPreviewCreateAppointment = kCmdMakeAppointment;
inline constexpr std::uint32_t kCmdPreviewMarkComplete = 11302;
inline constexpr std::uint32_t kCmdPreviewDelete = kCmdDeleteItem;
inline constexpr std::uint32_t kCmdPreviewBeam = kCmdBeamItem;

// Messages of the preview to itself.
inline constexpr std::uint32_t kMsgPreviewBuild = 3024;

class CPIMPreviewDialog : public CDialogWnd {
 public:
  explicit CPIMPreviewDialog(PreviewServices services) : services_(std::move(services)) {}
  ~CPIMPreviewDialog() override;

  // Shows the item: an appointment (kind 1) or task (kind 3) in the preview,
  // a contact (kind 2) in its editor when edit is set, else in its card.
  // date: the occurrence's start as the views know it; occurrenceDate: the
  // occurrence (NoDate when the caller has none). True when the preview was
  // closed (or the editor opened from it saved); false when it could not be
  // shown, the item could not be read, or the editor opened from it was
  // cancelled. The parent may be none.
  bool Show(plat::ui::WindowId parent, std::uint32_t id, plat::store::ItemKind kind, double date, bool edit,
            double occurrenceDate);

  std::intptr_t OnInitDialog(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                             unsigned initFlags) override;
  void LayoutControls(plat::ui::WindowId w, const plat::ui::Rect& client) override;
  void OnSetFocus(plat::ui::WindowId losing) override;
  void OnCommand(plat::ui::WindowId w, std::uint32_t id, plat::ui::WindowId control,
                 std::uint32_t code) override;
  std::intptr_t OnOtherMessage(plat::ui::WindowId w, std::uint32_t message, std::uintptr_t wparam,
                               std::intptr_t lparam) override;
  void OnDestroy(plat::ui::WindowId w) override;

  // The preview of the current run (null outside a run) and the menu the
  // right soft key opens (tools and tests).
  CHtmlPreviewDialog* Preview() { return preview_.get(); }
  const plat::ui::MenuPtr& ActionMenu() const { return actions_; }

 private:
  // Whether the task is open (no completion date, the complete flag clear).
  bool TaskIsOpen() const;
  // The page of the item into the viewer; false when the item cannot be read.
  bool BuildPage();
  const CViewResources& Resources() const;
  // The item's indicator icons (named as the views name them) at the right of
  // the title strip.
  void ShowIndicatorIcons(const std::vector<std::u16string>& names);
  void CreateCounterpart();
  void MessageBox(std::uint32_t textId, unsigned style);

  PreviewServices services_;
  std::uint32_t id_ = 0;
  plat::store::ItemKind kind_ = plat::store::ItemKind::kAppointment;
  double date_ = 0;
  double occurrenceDate_ = 0;
  std::unique_ptr<CHtmlPreviewDialog> preview_;
  plat::ui::MenuPtr actions_;
  bool unreadable_ = false;  // the item of this run could not be read
};
