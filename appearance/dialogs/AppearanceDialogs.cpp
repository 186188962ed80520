/*
 * Keeps the services the appearance dialogs share in one function-local static, and opens each
 * dialog over them: the colour list, the themes page, the picture chooser with import, the colour
 * picker and the icon picker. SetAppearanceDialogServices must run before any entry point that
 * needs the scheme or the option store. Without a scheme or store, an entry point either returns
 * early or passes the null on.
 */
#include "appearance/dialogs/AppearanceDialogs.h"

#include "appearance/ColorScheme.h"
#include "appearance/ImageCache.h"
#include "appearance/PictureImport.h"
#include "appearance/Themes.h"
#include "appearance/dialogs/ColorChoiceListDlg.h"
#include "appearance/dialogs/ColorPickerDlg.h"
#include "appearance/dialogs/IconPickerDlg.h"
#include "appearance/dialogs/PictureChooserDlg.h"
#include "appearance/dialogs/ThemesPage.h"

namespace {

// The static is built on first use, so it exists however early an entry point runs. Before Set is
// called, it holds only null pointers and an empty callback.
AppearanceDialogServices& Services() {
  static AppearanceDialogServices services;  // window thread only
  return services;
}

}  // namespace

void SetAppearanceDialogServices(AppearanceDialogServices services) { Services() = std::move(services); }
const AppearanceDialogServices& CurrentAppearanceDialogServices() { return Services(); }

void ShowColourList(plat::ui::WindowId owner) {
  if (!Services().colours) return;
  CColorChoiceListDlg dlg;
  dlg.Run(owner, *Services().colours, Services().settings);
}

void ShowThemesPage(plat::ui::WindowId owner) {
  const AppearanceDialogServices& s = Services();
  CSettingsDlg_Themes page;
  page.Run(owner, AppearanceContext{s.colours, s.settings, s.images}, s.openWebPage);
}

bool ChoosePictureFile(plat::ui::WindowId owner, std::u16string& path) {
  CPictureChooserDlg dlg;
  return dlg.Run(owner, path);
}

bool ChooseAndImportPicture(plat::ui::WindowId owner, const std::u16string& key, int folderIndex) {
  const AppearanceDialogServices& s = Services();
  std::u16string path;
  if (!s.settings || !ChoosePictureFile(owner, path)) return false;
  if (!ImportPictureInto(*s.settings, key, path, folderIndex)) return false;
  // A cached bitmap is released only for the no-items picture, so a later paint does not keep
  // showing the old file. Other keys leave the cache as it is.
  if (s.images && key == u"App.ImgNoItems") s.images->ReleaseBitmap(4);
  return true;
}

bool PickColour(plat::ui::WindowId owner, const std::u16string& title, std::uint32_t& colour) {
  CColorPickerDlg dlg;
  // Only a dialog result of 1 replaces the caller's colour with the picker's current one.
  // Otherwise colour stays untouched and false is returned.
  if (dlg.Run(owner, Services().settings, colour, title) != 1) return false;
  colour = dlg.Colour();
  return true;
}

bool PickIconFile(plat::ui::WindowId owner, const std::u16string& title, std::u16string& path) {
  CIconPickerDlg dlg;
  return dlg.Run(owner, Services().settings, title, path);
}
