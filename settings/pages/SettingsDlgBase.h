// CSettingsDlg_Base: a dialog whose content is one full-size option list
// (control id 2000): the base of the settings pages and the item editors.
// A derived dialog makes its options and rows in PopulateOptions, runs its
// own actions in OnOptionAction and reacts to changes in OnOptionChanged.
//
// A row opened (the action key, a tap, Right on a row that cannot cycle)
// runs the row's own action, or the editor that fits its option's kind
// (registered with SetOptionEditor by the parts that build them; options with
// choices fall back to the choice dialog); the value the editor returns is
// stored by the kind's rules (StoreEditedValue).
//
// Back accepts the dialog like its Done key: the values edited in the list
// stay as they are, nothing is dropped.
#pragma once

#include <cstdint>
#include <functional>

#include "editing/DialogWnd.h"
#include "settings/Option.h"
#include "settings/pages/OptionListWindow.h"

// The row that opens another page.
inline constexpr std::uint32_t kRowMorePages = 9109;

// What an editor returns: no change, "none" chosen, or a value.
struct OptionEditResult {
  bool changed = false;
  bool none = false;
  COptionValue value;
};
using OptionEditor = std::function<OptionEditResult(plat::ui::WindowId parent, const COption& option)>;
// The editor of an option kind (colour, text, date, time, duration ...);
// an empty editor removes it. Set on the window thread before dialogs run.
void SetOptionEditor(int kind, OptionEditor editor);
// Stores an edited value by the kind's rules: a date of none is the no-date
// value; a time of none sets none and resets, a time of 1440 minutes or more
// becomes 720; a duration of none sets none and resets, otherwise the value
// is capped at the option's maximum and none cleared; other kinds take the
// value as it is. True when the option took it.
bool StoreEditedValue(COption& option, const OptionEditResult& result);

class CSettingsDlg_Base : public CDialogWnd {
 public:
  CSettingsDlg_Base() = default;
  ~CSettingsDlg_Base() override = default;

  std::intptr_t OnInitDialog(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                             unsigned initFlags) override;
  void LayoutControls(plat::ui::WindowId w, const plat::ui::Rect& client) override;
  void OnSetFocus(plat::ui::WindowId losing) override;
  void OnCommand(plat::ui::WindowId w, std::uint32_t id, plat::ui::WindowId control,
                 std::uint32_t code) override;
  void OnDestroy(plat::ui::WindowId w) override;
  std::intptr_t OnGetDlgCode(plat::ui::WindowId w, std::intptr_t message) override { return 1; }
  std::intptr_t OnKeyDown(std::uint32_t key, std::intptr_t keyData) override { return 1; }
  std::intptr_t OnOtherMessage(plat::ui::WindowId w, std::uint32_t message, std::uintptr_t wparam,
                               std::intptr_t lparam) override;
  void Accept() override { EndDialogWith(1); }

  virtual void PopulateOptions(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam) {}
  virtual int OnOptionAction(int rowIndex, std::uint32_t rowId, char16_t key) { return 1; }
  virtual void OnOptionChanged(int rowIndex, std::uint32_t rowId) {}

  // The page menu: Done on the left; a menu of More Options (withMore),
  // Reset Item (flags bit 0) and Reset Page (flags bit 1), attached when it
  // holds anything or flags bit 2 is set.
  plat::ui::MenuPtr BuildPageMenu(bool withMore, unsigned flags) const;

  COptionListWindow& List() { return list_; }
  OptionRowList& Rows() { return rows_; }

 protected:
  COptionListWindow list_;
  OptionRowList rows_;
};
