// CSettingsDlg_Themes: the themes page. The first row is the built-in look,
// then one row per theme folder (a sub-folder of Themes holding
// "colors.dat"), the backup "My Backup" among them once there is one.
// Choosing a row asks, then applies: the user's look is backed up first (not
// when the backup itself is applied), and a theme whose backup or colours
// fail changes nothing and says so. The menu renews or deletes the backup.
//
// Threads: the window thread.
#pragma once

#include <string>
#include <vector>

#include "base/CommandIds.h"
#include "appearance/Themes.h"
#include "settings/pages/SettingsDlgBase.h"

inline constexpr std::uint32_t kRowBuiltInTheme = 15201;
inline constexpr std::uint32_t kRowFirstTheme = 15202;  // + the theme's index, to 15249
inline constexpr std::uint32_t kCmdThemesAbout = 11010;
inline constexpr std::uint32_t kCmdThemesGet = 11011;
inline constexpr std::uint32_t kCmdBackupDelete = kCmdDeleteItem;
inline constexpr std::uint32_t kCmdBackupRenew = 14011;

class CSettingsDlg_Themes : public CSettingsDlg_Base {
 public:
  void Run(plat::ui::WindowId owner, const AppearanceContext& ctx,
           std::function<void(const std::u16string&)> openWebPage = {});
  const std::vector<std::u16string>& Themes() const { return themes_; }

  std::intptr_t OnInitDialog(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                             unsigned initFlags) override;
  void PopulateOptions(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam) override;
  int OnOptionAction(int rowIndex, std::uint32_t rowId, char16_t key) override;
  void OnCommand(plat::ui::WindowId w, std::uint32_t id, plat::ui::WindowId control,
                 std::uint32_t code) override;
  void OnInitMenuPopup(plat::ui::WindowId w, std::uintptr_t menu, int index, bool systemMenu) override;
  void OnActivate(plat::ui::WindowId w, int state, plat::ui::WindowId other, bool minimised) override;

 private:
  void Rebuild();
  void Apply(const std::u16string& name);
  void Tell(std::u16string text);

  AppearanceContext ctx_;
  std::function<void(const std::u16string&)> openWebPage_;
  std::vector<std::u16string> themes_;
  bool rebuildOnActivate_ = false;
};
