/*
 * Defines the emulated device profiles and composes the current one from the selected profile plus
 * language and DPI overrides. Any change to the selection, language or DPI builds a fresh copy
 * under the mutex, appends it to a list and publishes its address atomically. Current can
 * therefore read without locking, and references it returned earlier stay valid. CodePageOf maps a
 * language id to a code page, and SeedRegistry writes the current profile's keyboard flag once.
 */
#include "platform/device/Device.h"

#include <atomic>
#include <list>
#include <mutex>

#include "platform/registry/Registry.h"
#include "platform/text/Utf.h"

namespace plat::device {

namespace {

constexpr std::uint64_t kMiB = 1024ull * 1024;
constexpr std::uint64_t kGiB = 1024 * kMiB;
constexpr std::uint32_t kPlatformId = 3;

// Fills the fields every profile shares. Smartphones get a phone and no stylus, the others a
// stylus and no phone, and all report OS 5.2 with the given build. Callers then set memory,
// storage, cards and any exceptions.
Profile Make(const char* name, const char* summary, bool smartphone, const char16_t* oem, std::uint32_t build,
             const char16_t* servicePack, int w, int h, int dpi) {
  Profile p;
  p.name = name;
  p.summary = summary;
  p.platformType = smartphone ? u"SmartPhone" : u"PocketPC";
  p.oemInfo = oem;
  p.os = OsVersion{5, 2, build, kPlatformId, servicePack};
  p.screenWidth = w;
  p.screenHeight = h;
  p.dpiX = p.dpiY = dpi;
  p.hasStylus = !smartphone;
  p.hasPhone = smartphone;
  return p;
}

std::vector<Profile> BuildProfiles() {
  std::vector<Profile> all;

  Profile vga = Make("ppc-480x640", "Pocket PC, VGA portrait, high resolution (the default)", false,
                     u"Marrowby M480 VGA", 20771, u"Revision 3.1 (20771)", 480, 640, 192);
  vga.canRotate = true;
  vga.memoryTotal = 128 * kMiB;
  // Sizes are in bytes: 61 MiB + 417 KiB is 63,963,136 + 427,008 = 64,390,144.
  vga.memoryFree = 61 * kMiB + 417 * 1024;
  vga.storeSize = 96 * kMiB;
  vga.storeFree = 58 * kMiB + 123 * 1024;
  vga.cards = {{u"Storage Card", 2 * kGiB, kGiB + 256 * kMiB}};
  all.push_back(vga);

  Profile qvga = Make("ppc-240x320", "Pocket PC phone edition, QVGA portrait", false,
                      u"Marrowby M240 Phone", 19209, u"Revision 2.0 (19209)", 240, 320, 96);
  qvga.canRotate = true;
  // The only Pocket PC profile with a phone, set over Make's default.
  qvga.hasPhone = true;
  qvga.memoryTotal = 64 * kMiB;
  qvga.memoryFree = 23 * kMiB + 700 * 1024;
  qvga.storeSize = 48 * kMiB;
  qvga.storeFree = 31 * kMiB;
  qvga.cards = {{u"Storage Card", 512 * kMiB, 300 * kMiB}};
  all.push_back(qvga);

  Profile square = Make("ppc-240x240", "Pocket PC, square screen", false,
                        u"Marrowby Quad S240", 19209, u"Revision 2.0 (19209)", 240, 240, 96);
  square.memoryTotal = 64 * kMiB;
  square.memoryFree = 30 * kMiB;
  square.storeSize = 32 * kMiB;
  square.storeFree = 20 * kMiB + 512 * 1024;
  all.push_back(square);

  Profile wide = Make("ppc-320x240", "Pocket PC, QVGA landscape with a slide-out keyboard", false,
                      u"Marrowby Slide L320", 20771, u"Revision 3.1 (20771)", 320, 240, 96);
  wide.canRotate = true;
  wide.hasKeyboard = true;
  wide.memoryTotal = 96 * kMiB;
  wide.memoryFree = 40 * kMiB;
  wide.storeSize = 64 * kMiB;
  wide.storeFree = 41 * kMiB;
  wide.cards = {{u"Storage Card", kGiB, 700 * kMiB}, {u"Storage Card2", 128 * kMiB, 5 * kMiB}};
  all.push_back(wide);

  Profile spSmall = Make("sp-176x220", "Smartphone, keypad, 176x220", true,
                         u"Tolvane T176", 18126, u"Revision 1.2 (18126)", 176, 220, 131);
  spSmall.memoryTotal = 32 * kMiB;
  spSmall.memoryFree = 9 * kMiB + 300 * 1024;
  spSmall.storeSize = 24 * kMiB;
  spSmall.storeFree = 11 * kMiB;
  all.push_back(spSmall);

  Profile spLarge = Make("sp-240x320", "Smartphone with a thumb keyboard, 240x320", true,
                         u"Tolvane T240 Keys", 20771, u"Revision 3.1 (20771)", 240, 320, 131);
  spLarge.hasKeyboard = true;
  spLarge.memoryTotal = 64 * kMiB;
  spLarge.memoryFree = 27 * kMiB;
  spLarge.storeSize = 64 * kMiB;
  spLarge.storeFree = 45 * kMiB;
  spLarge.cards = {{u"Storage Card", 8 * kGiB, 5 * kGiB + 300 * kMiB}};  // beyond 32 bits
  all.push_back(spLarge);

  return all;
}

std::mutex g_mu;
// A list rather than a vector, because appending never moves earlier elements, so references
// returned by Current stay valid.
std::list<Profile> g_composed;  // every profile handed out stays alive
std::atomic<const Profile*> g_current{nullptr};
std::size_t g_selected = 0;      // index into All(); guarded by g_mu
std::uint16_t g_language = 0;    // 0: the profile's own; guarded by g_mu
int g_displayDpi = 0;            // 0: the profile's own; guarded by g_mu

// The caller holds g_mu. Copies the selected base profile, then applies overrides: a language sets
// all three language ids, the code page and languageFixed, and a DPI sets both axes. Publishing
// with release order means a reader that loads the pointer sees the finished profile.
const Profile& ComposeLocked() {
  Profile p = All()[g_selected];
  if (g_language != 0) {
    p.userLanguage = p.systemLanguage = p.defaultLanguage = g_language;
    p.codePage = CodePageOf(g_language);
    p.languageFixed = true;
  }
  if (g_displayDpi > 0) p.dpiX = p.dpiY = g_displayDpi;
  g_composed.push_back(std::move(p));
  g_current.store(&g_composed.back(), std::memory_order_release);
  return g_composed.back();
}

}  // namespace

const std::vector<Profile>& All() {
  // Built once, on the first call; initialisation of a function-local static is thread-safe since
  // C++11.
  static const std::vector<Profile> profiles = BuildProfiles();
  return profiles;
}

bool Select(std::string_view name) {
  const auto& all = All();
  // Names compare case-insensitively after conversion to UTF-16, so PPC-240X320 selects
  // ppc-240x320. An unknown name returns false and changes nothing.
  const std::u16string wanted = FromUtf8(name);
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (EqualNoCase(FromUtf8(all[i].name), wanted)) {
      std::lock_guard<std::mutex> lock(g_mu);
      g_selected = i;
      ComposeLocked();
      return true;
    }
  }
  return false;
}

const Profile& Current() {
  // Once a profile is published, this path reads it without the lock. The second load under the
  // lock keeps two first callers from both composing.
  if (const Profile* p = g_current.load(std::memory_order_acquire)) return *p;
  std::lock_guard<std::mutex> lock(g_mu);
  if (const Profile* p = g_current.load(std::memory_order_acquire)) return *p;
  return ComposeLocked();
}

void SetLanguage(std::uint16_t langId) {
  std::lock_guard<std::mutex> lock(g_mu);
  // 0 returns to the profile's own languages.
  g_language = langId;
  ComposeLocked();
}

void SetDisplayDpi(int dpi) {
  std::lock_guard<std::mutex> lock(g_mu);
  // Zero or a negative value restores the profile's own DPI.
  g_displayDpi = dpi > 0 ? dpi : 0;
  ComposeLocked();
}

std::uint32_t CodePageOf(std::uint16_t langId) {
  // A language id keeps the primary language in its low 10 bits and the sublanguage above them.
  // 0x0804 gives primary 0x04 and sub 2, hence 936; 0x0404 gives sub 1, hence 950.
  const unsigned primary = langId & 0x3FF;
  const unsigned sub = langId >> 10;
  switch (primary) {
    case 0x11: return 932;                        // Japanese
    case 0x12: return 949;                        // Korean
    case 0x04: return (sub == 2 || sub == 4) ? 936 : 950;  // Chinese: PRC and Singapore simplified
    case 0x05: case 0x0E: case 0x15: case 0x18: case 0x1B: case 0x1C: case 0x24:
      return 1250;                                // Central European
    case 0x1A: return sub == 3 ? 1251 : 1250;     // Croatian, Serbian (Cyrillic: 1251)
    case 0x02: case 0x19: case 0x22: case 0x23: case 0x2F: case 0x3F: case 0x40: case 0x44: case 0x50:
      return 1251;                                // Cyrillic
    case 0x08: return 1253;                       // Greek
    case 0x1F: return 1254;                       // Turkish
    case 0x0D: return 1255;                       // Hebrew
    case 0x01: case 0x20: case 0x29: return 1256;  // Arabic, Urdu, Farsi
    case 0x25: case 0x26: case 0x27: return 1257;  // Baltic
    case 0x1E: return 874;                        // Thai
    case 0x2A: return 1258;                       // Vietnamese
    default: return 1252;
  }
}

bool SeedRegistry() {
  using namespace plat::registry;
  constexpr std::u16string_view kKey = u"Software\\Microsoft\\Shell";
  // Any value already there is left as it is and counts as success, so a setting changed after
  // seeding is not overwritten.
  if (GetValue(Hive::CurrentUser, kKey, u"HasKeyboard")) return true;
  // Returns false when the key cannot be created; otherwise returns the result of writing 1 for a
  // profile with a keyboard, or 0 without one.
  if (!CreateKey(Hive::CurrentUser, kKey)) return false;
  return SetNumber(Hive::CurrentUser, kKey, u"HasKeyboard", Current().hasKeyboard ? 1 : 0);
}

}  // namespace plat::device
