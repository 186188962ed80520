// CSelectorPickerDlg: what the time and reminder pickers share. A dialog with
// the title strip whose only control is one selector (control id 2000),
// centred below the strip; the soft keys are Done and either None (when the
// caller allows it) or Cancel. Done, OK, the action key on the touch edition
// and the release of Back read the selector's value and accept; None accepts
// with the none flag; Cancel ends without a value. On a touch device
// without a keyboard the input panel is raised while the picker is open.
//
// The caller's outputs are written only when the picker is accepted.
#pragma once

#include <cstdint>
#include <string>

#include "editing/DialogWnd.h"

class CSelectorPickerDlg : public CDialogWnd {
 public:
  // Whether the picker ended with acceptance, and with None.
  bool Accepted() const { return accepted_; }
  bool NoneChosen() const { return none_; }
  plat::ui::WindowId Selector() const { return selector_; }

  std::intptr_t OnInitDialog(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                             unsigned initFlags) override;
  void LayoutControls(plat::ui::WindowId w, const plat::ui::Rect& client) override;
  void OnSetFocus(plat::ui::WindowId losing) override;
  void OnCommand(plat::ui::WindowId w, std::uint32_t id, plat::ui::WindowId control,
                 std::uint32_t code) override;
  void OnDestroy(plat::ui::WindowId w) override;
  void Accept() override;

 protected:
  CSelectorPickerDlg(const char16_t* selectorClass, int fontStyle);
  // Runs the dialog; 1 accepted, 0 cancelled (or the dialog could not be made).
  int RunPicker(plat::ui::WindowId parent, const std::u16string& title, bool noneAllowed);
  // Gives the selector its first value, and reads the value back on acceptance.
  virtual void SetSelectorValue(plat::ui::WindowId selector) = 0;
  virtual void ReadSelectorValue(plat::ui::WindowId selector) = 0;

 private:
  void End(bool accept, bool none);

  const char16_t* selectorClass_;
  int fontStyle_;
  bool noneAllowed_ = false;
  bool accepted_ = false;
  bool none_ = false;
  bool panelRaised_ = false;
  plat::ui::WindowId selector_;
};
