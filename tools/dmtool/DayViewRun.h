// What `dmtool view today` and `dmtool view week` share: the arguments, the
// store with its lists, the device's settings, colours and categories as the
// program reads them, a headless screen with a main window, and a view
// manager on the chosen date.
#pragma once

#include <memory>
#include <string>

#include "appearance/ColorScheme.h"
#include "appearance/ImageCache.h"
#include "base/DataFolders.h"
#include "pim/CategoryRegistry.h"
#include "pim/PimLists.h"
#include "platform/gdi/Bitmap.h"
#include "platform/window/Window.h"
#include "settings/SettingsStore.h"
#include "tools/dmtool/Subcommand.h"
#include "views/AgendaView.h"
#include "views/ViewManager.h"
#include "views/ViewResources.h"

class DayViewRun {
 public:
  explicit DayViewRun(const char* name) : name_(name) {}
  ~DayViewRun();

  // --date YYYY-MM-DD [--size WxH] [--png FILE]; 0 when fine, else the exit code.
  int Parse(const dmtool::Args& args, const char* usage);
  // Opens the store and settings, makes the screen and the main window and
  // sets the manager's date; 0 when fine, else the exit code (after a message).
  int Open();
  // Waits until the appointment cache holds the days.
  bool LoadRange(int first, int last);
  int Fail(const std::string& message) const;
  // Writes the picture when --png was given (and says so); 0 or the exit code.
  int WritePng(plat::gdi::Bitmap& bitmap) const;

  double date = 0;
  int width = 240;
  int height = 320;
  std::string png;
  CPimConnection connection;
  std::unique_ptr<CPimLists> lists;
  CSettingsStore settings;
  CCategoryRegistry categories;
  CColorScheme colours;
  CImageCache images;
  AgendaServices services;
  CViewManager manager;
  plat::ui::WindowId main;

 private:
  const char* name_;
  CDataFolders folders_;
  CViewResources saved_;
  bool resourcesSet_ = false;
};

// The date as YYYY-MM-DD ("-" for none).
std::string DayViewDayText(double date);
