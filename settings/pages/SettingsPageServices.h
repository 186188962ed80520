// What the settings pages reach outside their own library: the settings store
// and the colour scheme they edit, the view manager whose views they list,
// the device's edition, and the dialogs that other subsystems build (the
// colour list, the themes page, the picture chooser, the category manager,
// the About page) and the desktop integration of the global page.
//
// The frame fills one SettingsPageServices at start-up (SetSettingsPageServices).
// A row whose hook is empty is not shown on its page: nothing offers a dialog
// that is not there.
//
// Threads: the window thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/window/Window.h"

class COptionStore;
class CViewManager;

// The picture folders of the previews page (numbers of the data folders).
inline constexpr int kPictureFolderAppointment = 8;
inline constexpr int kPictureFolderTask = 9;
inline constexpr int kPictureFolderNoItems = 10;

struct SettingsPageServices {
  COptionStore* settings = nullptr;  // the settings store (required)
  COptionStore* colours = nullptr;   // the colour scheme (colour rows are left out without it)
  CViewManager* views = nullptr;     // the general page's view rows and the view order page
  bool pocketPc = true;              // else the keypad edition
  bool hasPhone = false;
  bool eastAsian = false;
  plat::ui::WindowId mainWindow;  // where the general page posts its view switch

  // The colour list dialog for the colours of one page (window: the page's window).
  std::function<void(plat::ui::WindowId parent, plat::ui::WindowId window)> showColourList;
  // The themes page.
  std::function<void(plat::ui::WindowId parent)> showThemes;
  // Lets the user choose a picture file, imports it into the folder given
  // (kPictureFolder*) and stores its device path in the text option `key`;
  // false when nothing was chosen or the import failed.
  std::function<bool(plat::ui::WindowId parent, const std::u16string& key, int folder)> choosePicture;
  // Whether a device path names an existing file, and the no-items picture of
  // the image cache to be dropped after a picture change.
  std::function<bool(const std::u16string& devicePath)> fileExists;
  std::function<void()> dropNoItemsPicture;
  // The category manager and the About page.
  std::function<void(plat::ui::WindowId parent)> showCategories;
  std::function<void(plat::ui::WindowId parent)> showAbout;
  // The global page: before it opens, the default-program options are set
  // from the desktop's state; after it ends, the changed ones are applied.
  std::function<void(COptionStore& settings)> readDefaultPrograms;
  std::function<void(COptionStore& settings)> applyDefaultPrograms;
  // After the global page: the fonts take "App.Font" and "App.Cleartype".
  std::function<void()> applyFonts;
  // Saves the settings (the Contacts page saves when it ends).
  std::function<void()> saveSettings;
};

void SetSettingsPageServices(SettingsPageServices services);
const SettingsPageServices& PageServices();
