// What the appearance dialogs work on, and their entry points for the frame
// and the settings pages: plain functions the frame hands to the pages' hooks.
//
// Threads: the window thread (set before any dialog runs).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/window/Window.h"

class CColorScheme;
class COptionStore;
class CImageCache;

struct AppearanceDialogServices {
  CColorScheme* colours = nullptr;
  COptionStore* settings = nullptr;  // "App.Palette", "App.IconSet", "App.Theme", the picture options
  CImageCache* images = nullptr;
  // Opens an address in the browser (the themes page's "get themes" command).
  std::function<void(const std::u16string& address)> openWebPage;
};
void SetAppearanceDialogServices(AppearanceDialogServices services);
const AppearanceDialogServices& CurrentAppearanceDialogServices();

// The colour list dialog over the colour scheme (the colours row of a view page).
void ShowColourList(plat::ui::WindowId owner);
// The themes page.
void ShowThemesPage(plat::ui::WindowId owner);
// The picture chooser: true when the user chose a picture file (its device path in `path`).
bool ChoosePictureFile(plat::ui::WindowId owner, std::u16string& path);
// The picture chooser, then the chosen picture imported into the chosen-picture
// folder (8, 9 or 10 of the data folders) and stored in the text option `key`.
bool ChooseAndImportPicture(plat::ui::WindowId owner, const std::u16string& key, int folderIndex);
// The colour picker for one colour (the colour rows of the settings pages):
// true when a colour was chosen (written to colour).
bool PickColour(plat::ui::WindowId owner, const std::u16string& title, std::uint32_t& colour);
// The icon picker: true when an icon file was chosen (its device path in `path`).
bool PickIconFile(plat::ui::WindowId owner, const std::u16string& title, std::u16string& path);
