// What the program knows about the device it runs on: edition (Pocket PC or
// Smartphone), phone, keyboard, screen shape and rotation, East Asian
// interface language, memory, object store and storage cards, and the one-line
// description used in the settings file and the support report.
//
// Filled once at construction on the user-interface thread; the phone and
// keyboard answers are cached at first use (under a lock, so the views'
// threads may ask too).
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "base/CeString.h"
#include "platform/device/Device.h"

class CDeviceInfo {
 public:
  struct StorageCardStatus {
    CeString name;
    std::uint64_t totalBytes = 0;
    std::uint64_t freeBytes = 0;
    std::uint32_t freePercent = 0;
  };
  // A byte count with no value: FormatSize writes "None".
  static constexpr std::uint64_t kNoSize = ~std::uint64_t{0};

  // From the current device profile.
  CDeviceInfo();
  // From a given profile (tests, the device tool).
  explicit CDeviceInfo(const plat::device::Profile& profile);

  const CeString& PlatformType() const { return platformType_; }
  const CeString& OemInfo() const { return oemInfo_; }
  const plat::device::OsVersion& OsVersion() const { return profile_.os; }
  bool IsPocketPC() const { return isPocketPC_; }
  bool IsSmartphone() const { return isSmartphone_; }
  bool IsEastAsian() const { return eastAsian_; }
  bool IsJapanese() const { return japanese_; }

  // Yes on a Smartphone; otherwise whether the phone library is present.
  bool HasPhone() const;
  // The 32-bit value "HasKeyboard" under HKEY_CURRENT_USER
  // "Software\Microsoft\Shell" is non-zero; a missing value gives no.
  bool HasKeyboard() const;
  bool CanRotate() const { return profile_.canRotate; }
  bool IsLandscape() const { return profile_.screenWidth > profile_.screenHeight; }
  bool IsSquare() const { return profile_.screenWidth == profile_.screenHeight; }

  // "%s %d.%d (%d) %s %dx%d %s" of platform type, OS major, minor, build, OEM
  // text, screen width and height and "R " when the screen can rotate; then
  // "(Phone enabled)" with a phone; then the service-pack text.
  CeString Description() const;

  // Physical memory: total and free bytes, free share in percent.
  void MemoryStatus(std::uint64_t& total, std::uint64_t& free, std::uint32_t& percent) const;
  // The object store: size and free bytes, free share in percent (0 for size 0).
  void StoreStatus(std::uint64_t& size, std::uint64_t& free, std::uint32_t& percent) const;
  // One record per storage card (full 64-bit sizes); returns the count.
  std::size_t StorageCards(std::vector<StorageCardStatus>& cards) const;

  // The size text: "0.00 KB", "99.98 KB", "100.0 KB", "1000 KB", "1.5 MB",
  // "100 MB"; "None" for kNoSize.
  static CeString FormatSize(std::uint64_t bytes);

  // The edition rule: a Smartphone when the type is none of "Pocket PC" and
  // "PocketPC" and equals "Smartphone", all without case.
  static bool IsSmartphoneType(std::u16string_view platformType);
  // Primary language (low 10 bits) 4 Chinese and 18 Korean: East Asian; 17
  // Japanese: East Asian and Japanese.
  static void LanguageKind(std::uint16_t languageId, bool& eastAsian, bool& japanese);

 private:
  plat::device::Profile profile_;
  CeString platformType_;
  CeString oemInfo_;
  bool isPocketPC_ = true;
  bool isSmartphone_ = false;
  bool eastAsian_ = false;
  bool japanese_ = false;
  mutable std::mutex cacheLock_;
  mutable std::optional<bool> hasPhone_;
  mutable std::optional<bool> hasKeyboard_;
};
