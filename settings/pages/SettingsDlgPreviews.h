// The previews page: the preview's size and bold texts, its colours, and the
// pictures of the appointment and task previews and of empty views. A picture
// row shows the picture's file name (without folder and extension) when the
// file exists; its action lets the user choose and import a picture; Reset
// Item on it removes the picture. The picture rows need the picture chooser
// (SettingsPageServices::choosePicture) and are left out without it.
#pragma once

#include "settings/pages/SettingsPage.h"

inline constexpr std::uint32_t kRowApptPicture = 9113, kRowTaskPicture = 9114, kRowNoItemsPicture = 9115;

class CSettingsDlg_Previews : public CSettingsDlg_Page {
 public:
  CSettingsDlg_Previews();
  void OnCommand(plat::ui::WindowId w, std::uint32_t id, plat::ui::WindowId control,
                 std::uint32_t code) override;
  // The name a picture row shows for a device path ("" when none).
  static std::u16string PictureName(const std::u16string& path);

 protected:
  void AddTableRows() override;
  void OnRowAction(std::uint32_t rowId) override;

 private:
  void RefreshPictureRows();
};
