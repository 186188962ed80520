/*
 * Checks CDeviceInfo, which answers questions about the device from a plat::device::Profile and,
 * for the keyboard, from the registry. It covers size text, edition and language tests, the
 * description line, and memory, store and card figures that stay 64 bits wide. Each case builds
 * its own profile. Only the keyboard test touches the registry, after pointing the device root at
 * a fresh temporary folder.
 */
#include "integration/DeviceInfo.h"

#include <gtest/gtest.h>

#include "platform/fs/DeviceFs.h"
#include "platform/registry/Registry.h"
#include "support/TempDir.h"

namespace {

// Sizes are cut, not rounded, and the decimals shrink as the number grows. 1023 bytes is 0.999 KB,
// shown 0.99. 102389 is 99.989 KB, shown 99.98. 1023999 is 999.999 KB, shown 999.9. From 1000 KB
// there are no decimals, and 1048575 (1023.999 KB) still stays in KB. MB keeps one decimal below
// 100: 104857599 bytes is 99.9999 MB, shown 99.9.
TEST(DeviceInfo, FormatSizeTable) {
  const struct {
    std::uint64_t bytes;
    const char16_t* text;
  } cases[] = {
      {0, u"0.00 KB"},
      {1023, u"0.99 KB"},
      {102389, u"99.98 KB"},
      {102400, u"100.0 KB"},
      {1023999, u"999.9 KB"},
      {1024000, u"1000 KB"},
      {1048575, u"1023 KB"},
      {1048576, u"1.0 MB"},
      {1572864, u"1.5 MB"},
      {104857599, u"99.9 MB"},
      {104857600, u"100 MB"},
      {0xFFFFFFFFull, u"4095 MB"},                   // 32-bit all ones is a real size
      {8ull * 1024 * 1024 * 1024 * 1024, u"8388608 MB"},  // beyond 32 bits, not cut
      {CDeviceInfo::kNoSize, u"None"},
  };
  for (const auto& c : cases) EXPECT_EQ(CDeviceInfo::FormatSize(c.bytes).View(), c.text) << c.bytes;
}

// Only SmartPhone in some letter case counts as a smartphone. "Smart phone", PocketPC spellings
// and an empty type all give Pocket PC, and in every row IsPocketPC is the opposite of
// IsSmartphone.
TEST(DeviceInfo, EditionAndLanguageDetection) {
  const struct {
    const char16_t* type;
    bool smartphone;
  } editions[] = {
      {u"PocketPC", false}, {u"Pocket PC", false}, {u"pocketpc", false}, {u"SMARTphone", true},
      {u"SmartPhone", true}, {u"Smart phone", false}, {u"", false},
  };
  for (const auto& e : editions) {
    plat::device::Profile profile;
    profile.platformType = e.type;
    const CDeviceInfo info(profile);
    EXPECT_EQ(info.IsSmartphone(), e.smartphone) << static_cast<int>(e.smartphone);
    EXPECT_EQ(info.IsPocketPC(), !e.smartphone);
  }
  const struct {
    std::uint16_t lang;
    bool eastAsian, japanese;
  } languages[] = {
      {0x0411, true, true}, {0x0804, true, false}, {0x0404, true, false}, {0x0412, true, false},
      {0x0409, false, false}, {0x0407, false, false}, {0x0011, true, true},
  };
  for (const auto& l : languages) {
    plat::device::Profile profile;
    profile.defaultLanguage = l.lang;
    const CDeviceInfo info(profile);
    EXPECT_EQ(info.IsEastAsian(), l.eastAsian) << std::hex << l.lang;
    EXPECT_EQ(info.IsJapanese(), l.japanese) << std::hex << l.lang;
  }
}

// The expected line is platform, major.minor, build in parentheses, OEM text and width x height.
// It adds " R " when the screen can rotate and "(Phone enabled)" when there is a phone, with the
// service pack text following directly.
TEST(DeviceInfo, PhoneAndDescriptionLine) {
  plat::device::Profile profile;
  profile.platformType = u"PocketPC";
  profile.oemInfo = u"Acme Pad";
  profile.os = {5, 2, 1235, 3, u"Service Pack 1"};
  profile.screenWidth = 240;
  profile.screenHeight = 320;
  const CDeviceInfo noPhone(profile);
  EXPECT_FALSE(noPhone.HasPhone());
  EXPECT_EQ(noPhone.Description().View(), u"PocketPC 5.2 (1235) Acme Pad 240x320 Service Pack 1");
  EXPECT_FALSE(noPhone.IsLandscape());

  profile.hasPhone = true;
  profile.canRotate = true;
  const CDeviceInfo phone(profile);
  EXPECT_TRUE(phone.HasPhone());
  EXPECT_EQ(phone.Description().View(), u"PocketPC 5.2 (1235) Acme Pad 240x320 R (Phone enabled)Service Pack 1");

  profile.platformType = u"SmartPhone";
  profile.hasPhone = false;
  profile.screenWidth = profile.screenHeight = 240;
  // A smartphone edition reports a phone even with hasPhone false, and 240 by 240 counts as
  // square.
  const CDeviceInfo smartphone(profile);
  EXPECT_TRUE(smartphone.HasPhone());
  EXPECT_TRUE(smartphone.IsSquare());
}

TEST(DeviceInfo, KeyboardFromTheRegistry) {
  dmtest::TempDir dir;
  plat::fs::SetRoot(dir.str());
  plat::registry::Reload();
  // With no HasKeyboard value under Software\Microsoft\Shell the answer is false.
  EXPECT_FALSE(CDeviceInfo(plat::device::Profile{}).HasKeyboard());
  ASSERT_TRUE(plat::registry::CreateKey(plat::registry::Hive::CurrentUser, u"Software\\Microsoft\\Shell"));
  ASSERT_TRUE(plat::registry::SetNumber(plat::registry::Hive::CurrentUser, u"Software\\Microsoft\\Shell",
                                        u"HasKeyboard", 1));
  const CDeviceInfo info(plat::device::Profile{});
  EXPECT_TRUE(info.HasKeyboard());
  // Cached at first use.
  plat::registry::SetNumber(plat::registry::Hive::CurrentUser, u"Software\\Microsoft\\Shell", u"HasKeyboard", 0);
  EXPECT_TRUE(info.HasKeyboard());
  // A new instance reads the value 0 afresh, unlike the one that already cached 1.
  EXPECT_FALSE(CDeviceInfo(plat::device::Profile{}).HasKeyboard());
}

// 16 MB free of 64 MB gives 25, so the percent is the free share. A store size of 0 gives 0 rather
// than a division by zero. The card whose free figure is kNoSize is dropped from the list, and 8
// GB free of 32 GB gives 25.
TEST(DeviceInfo, StatusFiguresKeepSixtyFourBits) {
  plat::device::Profile profile;
  profile.memoryTotal = 64ull << 20;
  profile.memoryFree = 16ull << 20;
  profile.storeSize = 0;
  profile.cards = {{u"Storage Card", 32ull << 30, 8ull << 30},
                   {u"Broken", 1ull << 30, CDeviceInfo::kNoSize}};
  const CDeviceInfo info(profile);
  std::uint64_t total = 0, free = 0;
  std::uint32_t percent = 0;
  info.MemoryStatus(total, free, percent);
  EXPECT_EQ(percent, 25u);
  info.StoreStatus(total, free, percent);
  EXPECT_EQ(percent, 0u);
  std::vector<CDeviceInfo::StorageCardStatus> cards;
  ASSERT_EQ(info.StorageCards(cards), 1u);
  EXPECT_EQ(cards[0].name.View(), u"Storage Card");
  EXPECT_EQ(cards[0].totalBytes, 32ull << 30);
  EXPECT_EQ(cards[0].freePercent, 25u);
  EXPECT_EQ(CDeviceInfo::FormatSize(cards[0].totalBytes).View(), u"32768 MB");
}

}  // namespace
