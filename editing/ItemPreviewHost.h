// The dialog that shows an item's preview: the HTML page of an appointment
// (the occurrence asked for) or of a task filling the dialog, with Done on
// the left soft key; Back accepts it like Done. The item preview dialog with
// its menus and item actions builds on it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "editing/DialogWnd.h"
#include "editing/HtmlItemPreview.h"
#include "platform/store/StoreTypes.h"

class CPimConnection;
class COptionStore;

// What the preview reads besides the item.
struct PreviewServices {
  CPimConnection* connection = nullptr;
  const COptionStore* settings = nullptr;
  const COptionStore* colours = nullptr;
  std::u16string face;  // the program's text font
  bool eastAsian = false;
};

class CItemPreviewHost : public CDialogWnd {
 public:
  // Result of Show when the item cannot be read.
  static constexpr int kUnreadable = 2;

  explicit CItemPreviewHost(PreviewServices services) : services_(std::move(services)) {}

  // Shows the item modally: 1 when closed, kUnreadable when it cannot be read.
  int Show(plat::ui::WindowId parent, plat::store::ItemKind kind, std::uint32_t id, double start, double end);

  std::intptr_t OnInitDialog(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                             unsigned initFlags) override;
  void LayoutControls(plat::ui::WindowId w, const plat::ui::Rect& client) override;
  void OnCommand(plat::ui::WindowId w, std::uint32_t id, plat::ui::WindowId control,
                 std::uint32_t code) override;
  void OnDestroy(plat::ui::WindowId w) override;

  // The preview shown (null before Show).
  CHtmlPreviewDialog* Preview() { return preview_.get(); }

 private:
  PreviewServices services_;
  plat::store::ItemKind kind_ = plat::store::ItemKind::kAppointment;
  std::uint32_t id_ = 0;
  double start_ = 0, end_ = 0;
  std::unique_ptr<CHtmlPreviewDialog> preview_;
};
