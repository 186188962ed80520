// COptionChoiceDlg: the editor of an option with a list of choices: a dialog
// whose whole content is an option list with one text row per choice. The
// current choice is selected at the start; a tap or the action key on a row,
// or Done with a row selected, chooses it; Cancel leaves the option as it
// was. A choice whose text cannot be read is not listed, and the rows keep a
// map to their choices so the value chosen is never shifted by it.
#pragma once

#include <vector>

#include "editing/DialogWnd.h"
#include "settings/pages/OptionListWindow.h"

class COption;

class COptionChoiceDlg : public CDialogWnd {
 public:
  // Runs the dialog for the option: 1 chosen, 0 cancelled or no option.
  int Show(plat::ui::WindowId parent, COption* option);

  std::intptr_t OnInitDialog(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                             unsigned initFlags) override;
  void LayoutControls(plat::ui::WindowId w, const plat::ui::Rect& client) override;
  void OnSetFocus(plat::ui::WindowId losing) override;
  void OnCommand(plat::ui::WindowId w, std::uint32_t id, plat::ui::WindowId control,
                 std::uint32_t code) override;
  std::intptr_t OnOtherMessage(plat::ui::WindowId w, std::uint32_t message, std::uintptr_t wparam,
                               std::intptr_t lparam) override;
  // Back accepts like Done: the selected row is chosen (with none selected
  // the dialog ends without a change).
  void Accept() override;

  COptionListWindow& List() { return list_; }
  // The choice index of each row.
  const std::vector<int>& RowChoices() const { return rowChoice_; }

 private:
  void Choose(int row);

  COptionListWindow list_;
  OptionRowList rows_;
  std::vector<int> rowChoice_;
  COption* option_ = nullptr;
};
