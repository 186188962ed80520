/*
 * Fills a CSettingsEnvironment from the device, the current profile, the data folders, the
 * installed fonts and the locale's date order.
 */
#include "app/SettingsEnvironment.h"

#include <string>

#include "base/FontSet.h"
#include "platform/device/Device.h"
#include "views/DateTimeFormat.h"

CSettingsEnvironment MakeSettingsEnvironment(const CDeviceInfo& device, CDataFolders& folders) {
  const auto& profile = plat::device::Current();
  CSettingsEnvironment env;
  env.pocketPc = !device.IsSmartphone();
  env.hasPhone = device.HasPhone();
  env.verticalDpi = profile.dpiY;
  env.screenWidth = profile.screenWidth;
  env.screenHeight = profile.screenHeight;
  env.imagesFolder = std::u16string(folders.FolderPath(CDataFolders::kImages).View());
  env.monthBeforeDay = MonthBeforeDay();
  // The lambda captures nothing and builds the date picture afresh on each call, with both flags
  // false.
  env.datePicture = [](int type) {
    std::u16string p;
    BuildDatePicture(type, p, false, false);
    return p;
  };
  // With no font list or no font set, fonts or systemFont stays empty.
  if (CFontList* fonts = InstalledFontList()) {
    for (int i = 0; i < fonts->Count(); ++i) env.fonts.push_back(fonts->FontName(i));
  }
  if (CFontSet* set = InterfaceFontSet()) env.systemFont = std::u16string(set->SystemFace().View());
  return env;
}
