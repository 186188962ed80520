// CViewSelectDialog: the view selection. A small dialog over the main window
// holding a view picker (CViewPickerWnd) with one cell per enabled view of
// the view manager's order, the current view selected. OK, Done (the single
// soft key) and the picker's confirmation end it with the selected view; the
// Back key ends it with none.
//
// Threads: the window thread only (it runs modally).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "editing/DialogWnd.h"
#include "views/ViewIds.h"
#include "views/ViewPicker.h"

class CViewManager;

class CViewSelectDialog : public CDialogWnd {
 public:
  // The name of a view whose own name is empty (the view-key table's).
  using FallbackName = std::function<std::u16string(ViewId)>;

  // Runs the dialog over parent; the chosen view, or kNone when cancelled.
  static ViewId Run(plat::ui::WindowId parent, CViewManager& manager, FallbackName fallback = nullptr);

  // The icon size for a screen: 64 pixels at 192 dpi or more, 44 from 131,
  // else 32; one size smaller with more than 6 views on a screen less than
  // 240 pixels high (or at most 240 high with icons of 44 or more).
  static int IconSizeFor(int dpi, int screenHeight, int viewCount);

  CViewSelectDialog(CViewManager& manager, FallbackName fallback);

  std::intptr_t OnInitDialog(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                             unsigned initFlags) override;
  void LayoutControls(plat::ui::WindowId w, const plat::ui::Rect& client) override;
  void OnCommand(plat::ui::WindowId w, std::uint32_t id, plat::ui::WindowId control, std::uint32_t code) override;
  void OnSettingChange(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam) override;
  std::intptr_t OnOtherMessage(plat::ui::WindowId w, std::uint32_t message, std::uintptr_t wparam,
                               std::intptr_t lparam) override;
  // Back released: cancelled.
  void Accept() override { EndDialogWith(0); }

  const CViewPickerWnd& Picker() const { return picker_; }

 private:
  // Builds the cells from the manager's order with `selected` chosen, sizes
  // the dialog to the picker and centres it over its parent.
  void Rebuild(ViewId selected);
  void Finish();

  CViewManager& manager_;
  FallbackName fallback_;
  CViewPickerWnd picker_;
  plat::ui::WindowId parent_;
};
