// The view order page: one switch per view in the view manager's order; the
// menu moves the selected view up, down, to the top or to the end (greyed
// where the move is not possible). Ending the page stores the order of the
// switched-on views in the view manager and in "App.ViewOrder".
#pragma once

#include <memory>
#include <vector>

#include "settings/pages/SettingsDlgBase.h"

inline constexpr std::uint32_t kCmdMoveUp = 13100, kCmdMoveDown = 13101, kCmdMoveToEnd = 13102,
                               kCmdMoveToTop = 13103;

class CSettingsDlg_ViewOrdering : public CSettingsDlg_Base {
 public:
  int Show(plat::ui::WindowId parent);
  void PopulateOptions(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam) override;
  void OnCommand(plat::ui::WindowId w, std::uint32_t id, plat::ui::WindowId control,
                 std::uint32_t code) override;
  void OnInitMenuPopup(plat::ui::WindowId w, std::uintptr_t menu, int index, bool systemMenu) override;
  void Accept() override;
  // The order the rows show: the ids of the switched-on views joined by ",".
  std::u16string OrderText() const;

 private:
  void StoreOrder();
  std::vector<std::unique_ptr<COptionYesNo>> switches_;
  bool stored_ = false;
};
