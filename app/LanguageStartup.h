// The start-up step that loads the interface language.
#pragma once

#include "base/CeString.h"

// Loads the language module of the device profile's language (or the English
// fallback) from programFolder. When neither loads it shows the message box
// "Unable to load language resources.  Please re-install." (caption
// "Daymire", error icon) and returns false; the caller then ends with exit
// code 0. When a folder on the way cannot be read, the message names it and
// the system's reason (a permission) instead of asking for a re-install.
bool LoadLanguageResources(const CeString& programFolder);
