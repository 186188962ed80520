// The device profile: which device the program believes it runs on.
//
// Profiles are built in and chosen by name ("--device NAME" on the command
// lines of the programs). The default is "ppc-480x640". The choice, and a
// language override, are process-wide; Current() stays valid for the life of
// the process even when another thread selects a different profile.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat::device {

struct OsVersion {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t build = 0;
  std::uint32_t platformId = 0;
  std::u16string servicePack;  // at most 127 characters
};

struct StorageCard {
  std::u16string name;  // the card's folder name below the device root, e.g. u"Storage Card"
  std::uint64_t totalBytes = 0;
  std::uint64_t freeBytes = 0;
};

struct Profile {
  std::string name;              // "ppc-480x640"
  std::string summary;           // a short line for people
  std::u16string platformType;   // u"PocketPC" or u"SmartPhone"
  std::u16string oemInfo;        // the maker's model text
  OsVersion os;
  int screenWidth = 0;           // pixels, in the profile's own orientation
  int screenHeight = 0;
  int dpiX = 96;
  int dpiY = 96;
  bool canRotate = false;
  bool hasPhone = false;         // the phone library is present
  bool hasKeyboard = false;      // seeded into the registry as "HasKeyboard"
  bool hasStylus = false;        // touch screen (Pocket PC) or keypad only (Smartphone)
  std::uint16_t userLanguage = 0x0409;
  std::uint16_t systemLanguage = 0x0409;
  std::uint16_t defaultLanguage = 0x0409;
  // The texts follow the desktop's locale unless the profile fixes its
  // languages (a pinned language, SetLanguage, fixes them too).
  bool languageFixed = false;
  std::uint32_t codePage = 1252;
  std::uint64_t memoryTotal = 0;  // physical memory, bytes
  std::uint64_t memoryFree = 0;
  std::uint64_t storeSize = 0;    // the object store, bytes
  std::uint64_t storeFree = 0;
  std::vector<StorageCard> cards;

  bool IsSmartphone() const { return platformType == u"SmartPhone"; }
};

// Every built-in profile, the default first.
const std::vector<Profile>& All();

// Chooses a profile by name (without case). False, and nothing changes, when
// no profile has that name.
bool Select(std::string_view name);

// The chosen profile with the language override applied.
const Profile& Current();

// Pins the user, system and default language ids (and the code page that goes
// with them) over every profile; 0 returns to the profile's own languages.
void SetLanguage(std::uint16_t langId);

// The dots per inch of the desktop a real window is on, over the chosen
// profile's own (a run without --device draws at the desktop's size); 0
// returns to the profile's.
void SetDisplayDpi(int dpi);

// The ANSI code page of a language id: 932 Japanese, 936 Chinese (PRC,
// Singapore), 950 Chinese (Taiwan, Hong Kong, Macao), 949 Korean, 1250 Central
// European, 1251 Cyrillic, 1253 Greek, 1254 Turkish, 1255 Hebrew, 1256 Arabic,
// 1257 Baltic, 874 Thai, 1258 Vietnamese, otherwise 1252.
std::uint32_t CodePageOf(std::uint16_t langId);

// Writes the profile's keyboard fact as the 32-bit value "HasKeyboard" under
// HKEY_CURRENT_USER "Software\Microsoft\Shell" when that value is missing.
// Called at start-up once the device root and the profile are chosen. True
// when the value exists afterwards.
bool SeedRegistry();

}  // namespace plat::device
