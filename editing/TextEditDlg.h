// CTextEditDlg: free text in one line or several. OK (the left soft key, or
// Back with an empty box) asks Validate, then ends with 1 when the text
// (trailing blanks and tabs removed) differs from the given one, which it
// then replaces; Cancel ends with 0 and leaves the text alone. The menu
// inserts the date and time or a contact's name (and phone number), and
// offers the clipboard commands. Back in a box that holds text removes a
// character; held, it empties the box.
//
// Threads: the window thread.
#pragma once

#include <string>

#include "editing/DialogWnd.h"

class CTextEditDlg : public CDialogWnd {
 public:
  // The text box's control id.
  static constexpr int kBoxId = 2000;

  // 1 when OK was chosen, the text passed Validate and differs from `text`
  // (which then holds it); 0 otherwise.
  static int Run(plat::ui::WindowId parent, std::u16string& text, const std::u16string& title,
                 bool multiLine);
  int RunDialog(plat::ui::WindowId parent, std::u16string& text, const std::u16string& title, bool multiLine);

  std::intptr_t OnInitDialog(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                             unsigned initFlags) override;
  void LayoutControls(plat::ui::WindowId w, const plat::ui::Rect& client) override;
  void OnSetFocus(plat::ui::WindowId losing) override;
  void OnActivate(plat::ui::WindowId w, int state, plat::ui::WindowId other, bool minimised) override;
  void OnHotKey(plat::ui::WindowId w, int id, std::uint32_t modifiers, std::uint32_t key) override;
  void OnCommand(plat::ui::WindowId w, std::uint32_t id, plat::ui::WindowId control,
                 std::uint32_t code) override;
  void OnInitMenuPopup(plat::ui::WindowId w, std::uintptr_t menu, int index, bool systemMenu) override;
  void Accept() override { Ok(); }

  // Whether the typed text may be taken; a validator that says no shows its
  // own message and the dialog stays open.
  virtual bool Validate(const std::u16string& text) { return true; }

  plat::ui::WindowId Box() const { return box_; }

 protected:
  void Ok();

  std::u16string given_;
  std::u16string result_;
  bool multiLine_ = false;
  plat::ui::WindowId box_;
  bool backToBox_ = false;
};
