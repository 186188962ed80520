// What the settings store needs to know of the device, the folders, the fonts
// and the locale before it can give its options their defaults.
#pragma once

#include "base/DataFolders.h"
#include "integration/DeviceInfo.h"
#include "settings/SettingsStore.h"

CSettingsEnvironment MakeSettingsEnvironment(const CDeviceInfo& device, CDataFolders& folders);
