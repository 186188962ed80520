// Puts the shipped program files into the device: the language modules go to
// the folder of the program file, the program's own icon set to its "Icons"
// folder, and the program file itself ("Daymire.exe")
// is a marker that holds the installed version. Runs at start-up before the
// language module is loaded.
#pragma once

#include <string>

#include "base/CeString.h"

enum class InstallResult {
  UpToDate,   // the marker names this version: nothing was touched
  Installed,  // the modules were (re)written and the marker updated
  Failed,     // nothing shipped, or a file could not be written
};

// The marker text: the version and a fingerprint of the shipped modules, so a
// changed module is installed again even within one version.
std::string InstallMarkerText();

// Installs into the folder of programFile when its marker is missing or names
// another version. A module deleted or damaged later is not repaired while
// the marker matches: the start-up then reports the missing language module.
InstallResult InstallProgramFiles(const CeString& programFile, std::string* detail = nullptr);
