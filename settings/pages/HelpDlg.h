// CHelpDlg: a page of read-only text (a multi-line edit filling the page)
// with Done on the left soft key. An empty text shows nothing.
#pragma once

#include <string>

#include "editing/DialogWnd.h"

class CHelpDlg : public CDialogWnd {
 public:
  // 0 without text, else what the dialog ended with (1).
  int Show(plat::ui::WindowId parent, const std::u16string& text, const std::u16string& title, int iconId);

  std::intptr_t OnInitDialog(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                             unsigned initFlags) override;
  void LayoutControls(plat::ui::WindowId w, const plat::ui::Rect& client) override;
  void OnCommand(plat::ui::WindowId w, std::uint32_t id, plat::ui::WindowId control,
                 std::uint32_t code) override;
  plat::ui::WindowId Edit() const { return edit_; }

 private:
  std::u16string text_;
  plat::ui::WindowId edit_;
};
