// The language resource module: every user-visible text by numeric string id.
//
// Start-up loads "Daymire.exe.%04x.mui" (the language id as four lower-case
// hexadecimal digits) from the program folder, falling back to the English
// module 0409. Any thread may call LoadText once the module is loaded; the
// module is swapped only on the user-interface thread at start-up and end.
#pragma once

#include <cstdint>
#include <string>

#include "base/CeString.h"

inline constexpr std::uint16_t kFallbackLanguage = 0x0409;

// "Daymire.exe.0409.mui"
CeString LanguageModuleName(std::uint16_t languageId);

// Loads the module of languageId from programFolder (a device path with a
// trailing backslash), else the module of its language's main form (0x0C07
// Austrian German: 0x0407), else the 0409 module. False when both
// fail; reason then says why each failed.
bool LoadLanguageModule(const CeString& programFolder, std::uint16_t languageId,
                        std::string* reason = nullptr);
// The interface language: the desktop's (LC_ALL, LC_MESSAGES, LANG) unless
// the device profile fixes its languages; else, or when the desktop names
// none, the profile's user language, else its system one, else its default.
std::uint16_t DeviceLanguage();
// Loads the module of DeviceLanguage() (or the fallback) from programFolder;
// false when neither loads, reason then says why. Telling the user is the
// caller's part.
bool LoadDeviceLanguageModule(const CeString& programFolder, std::string* reason = nullptr);
// Frees the module (texts then read as their fallbacks).
void FreeLanguageModule();

bool LanguageModuleLoaded();
std::uint16_t LanguageModuleId();  // 0 when none is loaded
CeString LanguageModulePath();     // empty when none is loaded

// The text of a string id from the module; the fallback when the module has
// no such text (or none is loaded), or the empty text without fallback.
CeString LoadText(std::uint32_t id, const char16_t* fallback = nullptr);
