// The program's version: 1.00.3688.
#pragma once

#include "base/CeString.h"

inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 0;
inline constexpr int kVersionBuild = 3688;
inline constexpr const char16_t* kVersionSuffix = u"";
inline constexpr const char16_t* kProgramTitle = u"Daymire";

// "%d.%02d.%d" of major, minor and build, then a blank and the suffix when
// there is one.
CeString VersionText();
