/*
 * Derives device facts from one profile taken at construction. The edition and language flags are
 * worked out once in the constructor, while HasPhone and HasKeyboard compute their answer on the
 * first call and keep it in an optional under cacheLock_. The status methods copy sizes from the
 * profile and add a free share through Percent, and FormatSize turns a byte count into the short
 * text shown to the user.
 */
#include "integration/DeviceInfo.h"

#include "platform/registry/Registry.h"
#include "platform/text/Utf.h"

namespace {

// Integer percent, rounded down, built from the whole-number part plus the remainder's share; e.g.
// 3 of 8 gives 0*100 + 300/8 = 37. A zero whole gives 0.
std::uint32_t Percent(std::uint64_t part, std::uint64_t whole) {
  if (whole == 0) return 0;
  // part * 100 without overflow for any 64-bit sizes.
  return static_cast<std::uint32_t>(part / whole * 100 + (part % whole) * 100 / whole);
}

}  // namespace

CDeviceInfo::CDeviceInfo() : CDeviceInfo(plat::device::Current()) {}

CDeviceInfo::CDeviceInfo(const plat::device::Profile& profile)
    : profile_(profile),
      platformType_(std::u16string_view(profile.platformType)),
      oemInfo_(std::u16string_view(profile.oemInfo)) {
  isSmartphone_ = IsSmartphoneType(profile_.platformType);
  isPocketPC_ = !isSmartphone_;
  LanguageKind(profile_.defaultLanguage, eastAsian_, japanese_);
}

bool CDeviceInfo::IsSmartphoneType(std::u16string_view type) {
  if (plat::EqualNoCase(type, u"Pocket PC") || plat::EqualNoCase(type, u"PocketPC")) return false;
  return plat::EqualNoCase(type, u"Smartphone");
}

void CDeviceInfo::LanguageKind(std::uint16_t languageId, bool& eastAsian, bool& japanese) {
  // The low 10 bits are the primary language; 0x411 gives 17, so both flags are set.
  const unsigned primary = languageId & 0x3FF;
  japanese = primary == 17;
  eastAsian = primary == 4 || primary == 18 || primary == 17;
}

bool CDeviceInfo::HasPhone() const {
  std::lock_guard<std::mutex> lock(cacheLock_);
  // The lock keeps concurrent first calls from filling the optional at the same time; later calls
  // return the kept answer.
  if (!hasPhone_) hasPhone_ = isSmartphone_ || profile_.hasPhone;
  return *hasPhone_;
}

bool CDeviceInfo::HasKeyboard() const {
  std::lock_guard<std::mutex> lock(cacheLock_);
  if (!hasKeyboard_) {
    const auto value = plat::registry::GetNumber(plat::registry::Hive::CurrentUser, u"Software\\Microsoft\\Shell",
                                                 u"HasKeyboard");
    // Any non-zero number counts as a keyboard, and a missing value caches no.
    hasKeyboard_ = value.has_value() && *value != 0;
  }
  return *hasKeyboard_;
}

CeString CDeviceInfo::Description() const {
  CeString line;
  line.Format(u"%s %d.%d (%d) %s %dx%d %s", platformType_.c_str(), static_cast<int>(profile_.os.major),
              static_cast<int>(profile_.os.minor), static_cast<int>(profile_.os.build), oemInfo_.c_str(),
              profile_.screenWidth, profile_.screenHeight, CanRotate() ? u"R " : u"");
  // "R " comes before the phone text, and the service-pack text follows directly with no
  // separator.
  if (HasPhone()) line.Append(u"(Phone enabled)");
  line.Append(profile_.os.servicePack.c_str());
  return line;
}

void CDeviceInfo::MemoryStatus(std::uint64_t& total, std::uint64_t& free, std::uint32_t& percent) const {
  total = profile_.memoryTotal;
  free = profile_.memoryFree;
  percent = Percent(free, total);
}

void CDeviceInfo::StoreStatus(std::uint64_t& size, std::uint64_t& free, std::uint32_t& percent) const {
  size = profile_.storeSize;
  free = profile_.storeFree;
  percent = Percent(free, size);
}

std::size_t CDeviceInfo::StorageCards(std::vector<StorageCardStatus>& cards) const {
  cards.clear();
  for (const auto& card : profile_.cards) {
    if (card.freeBytes == kNoSize) continue;  // free space unreadable: left out
    cards.push_back({CeString(std::u16string_view(card.name)), card.totalBytes, card.freeBytes,
                     Percent(card.freeBytes, card.totalBytes)});
  }
  return cards.size();
}

CeString CDeviceInfo::FormatSize(std::uint64_t b) {
  if (b == kNoSize) return CeString(u"None");
  const auto kb = static_cast<unsigned long long>(b / 1024);
  const auto mb = static_cast<unsigned long long>(b / 1048576);
  CeString text;
  // Each band picks its precision: 1536 bytes gives "1.50 KB", 102400 gives "100.0 KB", 1048000
  // gives "1023 KB" and 1572864 gives "1.5 MB".
  if (b < 102400) {
    text.Format(u"%01llu.%02llu KB", kb, static_cast<unsigned long long>((b % 1024) * 100 / 1024));
  } else if (b < 1024000) {
    text.Format(u"%llu.%01llu KB", kb, static_cast<unsigned long long>((b % 1024) * 10 / 1024));
  } else if (b < 1048576) {
    text.Format(u"%llu KB", kb);
  } else if (b < 104857600) {
    text.Format(u"%llu.%01llu MB", mb, static_cast<unsigned long long>((b % 1048576) * 10 / 1048576));
  } else {
    text.Format(u"%llu MB", mb);
  }
  return text;
}
