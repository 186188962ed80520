// CSyncAccountDlg: the account the program's Sync uses, asked when none is
// set up, when no password is kept for it, or when the server refused it:
// the server's address, the user name and the password (shown as bullets),
// under a line that says why it is asked.
//
// Keys: Up and Down move between the boxes; Enter moves to the next box and
// in the last one accepts (as Done, the left soft key); Back in a box that
// holds text removes a character (held: empties it), elsewhere it accepts;
// Cancel (the right soft key) and the desktop's Esc leave it. Accepting
// without an address or a user name says so and stays.
//
// Threads: the window thread.
#pragma once

#include <string>

#include "editing/DialogWnd.h"

class CSyncAccountDlg : public CDialogWnd {
 public:
  // The boxes' control ids.
  static constexpr int kAddressId = 2101;
  static constexpr int kUserId = 2102;
  static constexpr int kPasswordId = 2103;

  struct Fields {
    std::u16string address;
    std::u16string user;
    std::u16string password;
  };

  // 1 when accepted (`fields` then holds what was typed, the address and
  // user without blanks around them); 0 when cancelled.
  static int Run(plat::ui::WindowId parent, Fields& fields, const std::u16string& reason);

  std::intptr_t OnInitDialog(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                             unsigned initFlags) override;
  void LayoutControls(plat::ui::WindowId w, const plat::ui::Rect& client) override;
  void OnSetFocus(plat::ui::WindowId losing) override;
  void OnActivate(plat::ui::WindowId w, int state, plat::ui::WindowId other, bool minimised) override;
  void OnHotKey(plat::ui::WindowId w, int id, std::uint32_t modifiers, std::uint32_t key) override;
  void OnCommand(plat::ui::WindowId w, std::uint32_t id, plat::ui::WindowId control,
                 std::uint32_t code) override;
  void OnDestroy(plat::ui::WindowId w) override;
  std::intptr_t OnPaint() override;
  void Accept() override { Ok(); }

 private:
  void Ok();
  // Moves the focus to the box `by` boxes on (clamped); false when it stays.
  bool MoveFocus(int by);
  void FocusBox(int index);
  int FocusedBox() const;

  Fields fields_;
  std::u16string reason_;
  plat::ui::WindowId boxes_[3];
  plat::ui::Rect labels_[3];
  plat::ui::Rect reasonRect_;
  plat::ui::WindowId lastFocus_;
  bool backToBox_ = false;
  bool panelRaised_ = false;
};
