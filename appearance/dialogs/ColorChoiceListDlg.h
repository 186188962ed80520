// CColorChoiceListDlg: every colour of the colour scheme in one list, each row
// its label with a swatch. Opening a row picks its colour in the colour
// picker; the menu resets the selected colour or all of them. When the
// dialog ends, the category store's event colour follows "Contact.Event".
//
// Threads: the window thread.
#pragma once

#include "settings/pages/SettingsDlgBase.h"

class CColorScheme;
class COptionStore;

class CColorChoiceListDlg : public CSettingsDlg_Base {
 public:
  // Edits the scheme in place; settings gives the picker its palette option.
  void Run(plat::ui::WindowId owner, CColorScheme& colours, COptionStore* settings);

  std::intptr_t OnInitDialog(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                             unsigned initFlags) override;
  void PopulateOptions(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam) override;
  void OnCommand(plat::ui::WindowId w, std::uint32_t id, plat::ui::WindowId control,
                 std::uint32_t code) override;
  std::intptr_t OnOtherMessage(plat::ui::WindowId w, std::uint32_t message, std::uintptr_t wparam,
                               std::intptr_t lparam) override;

 private:
  CColorScheme* colours_ = nullptr;
  COptionStore* settings_ = nullptr;
};
