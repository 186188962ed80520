// CKeysHelpDlg: the help screen of the desktop's F1 (or "?"): the keys of the
// view shown, what its soft keys are labelled now, and the keys every view
// has, as read-only text that scrolls (arrows, wheel, page keys). Done (the
// left soft key), Back or Esc close it.
//
// Threads: the window thread.
#pragma once

#include <string>

#include "editing/DialogWnd.h"
#include "views/ViewIds.h"

class CKeysHelpDlg : public CDialogWnd {
 public:
  static constexpr int kTextId = 2000;

  // The help text: the view's keys, the soft keys' labels (empty: none), the
  // keys of every view.
  static std::u16string Text(ViewId view, const std::u16string& leftSoftKey, const std::u16string& rightSoftKey);
  // Shows the help of a view whose soft-key bar is `softKeys` (may be none).
  static void Show(plat::ui::WindowId parent, ViewId view, plat::ui::WindowId softKeys);

  std::intptr_t OnInitDialog(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                             unsigned initFlags) override;
  void LayoutControls(plat::ui::WindowId w, const plat::ui::Rect& client) override;
  void OnCommand(plat::ui::WindowId w, std::uint32_t id, plat::ui::WindowId control,
                 std::uint32_t code) override;
  void OnActivate(plat::ui::WindowId w, int state, plat::ui::WindowId other, bool minimised) override;

  plat::ui::WindowId TextBox() const { return box_; }

 private:
  std::u16string text_;
  plat::ui::WindowId box_;
};
