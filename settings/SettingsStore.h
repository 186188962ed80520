// The settings store: the program's 173 options in their fixed order, backed by
// "daymire.dat" in the program folder.
//
// Defaults that depend on the device or on other parts of the program come in
// through CSettingsEnvironment, filled by the application at start-up (device
// profile, view list, fonts, the date pictures of the date formatting code).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "settings/OptionStore.h"

struct CSettingsEnvironment {
  struct View {
    std::uint32_t id;
    std::u16string name;
  };
  bool pocketPc = true;           // else a Smartphone
  bool hasPhone = false;
  int verticalDpi = 96;
  int screenWidth = 240;
  int screenHeight = 320;
  // The views in the view manager's order; the default order text.
  std::vector<View> views = {{2, u"Today"}, {1, u"Agenda"},   {3, u"Week"},  {6, u"Month"},
                             {8, u"Tasks"}, {9, u"Contacts"}, {11, u"Search"}};
  std::u16string defaultViewOrder = u"2,1,3,6,8,9,11";
  std::vector<std::u16string> fonts;  // installed font names
  std::u16string systemFont = u"Tahoma";
  // The Images folder (device path with a trailing backslash); "" to skip the
  // picture defaults.
  std::u16string imagesFolder;
  // The date picture of a type (BuildDatePicture); unset: empty defaults.
  std::function<std::u16string(int type)> datePicture;
  // Whether the locale writes the month before the day (picks the picture types).
  bool monthBeforeDay = true;
};

class CSettingsStore : public COptionStore {
 public:
  static constexpr int kOptionCount = 173;

  CSettingsStore();
  ~CSettingsStore() override;

  // Identity, path, writeAll and every option with its default (no Load).
  // path: the program folder + "daymire.dat"; version: the program's version text.
  void SetUp(const std::u16string& path, const std::u16string& version, const CSettingsEnvironment& env);

 private:
  std::vector<std::unique_ptr<COption>> owned_;
  template <typename T>
  T* Make();
};

// The settings store the program reads from (set by the application); null before.
CSettingsStore* CurrentSettings();
void SetCurrentSettings(CSettingsStore* store);
