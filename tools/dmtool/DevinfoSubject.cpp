// dmtool devinfo: what the program's device information says about the
// current device (--device), one fact per line, and its device line.
#include <cstdio>
#include <vector>

#include "integration/DeviceInfo.h"
#include "platform/text/Utf.h"
#include "tools/dmtool/Subcommand.h"

namespace {

const char* YesNo(bool value) { return value ? "yes" : "no"; }
// Converts the program's string type to UTF-8 for printf.
std::string Utf8(const CeString& text) { return plat::ToUtf8(text.View()); }
// Byte counts go through CDeviceInfo::FormatSize, so memory, store and card sizes print as the
// program formats them, not as raw byte numbers.
std::string Size(std::uint64_t bytes) { return Utf8(CDeviceInfo::FormatSize(bytes)); }

int RunDevinfo(const dmtool::GlobalOptions&, const dmtool::Args& args) {
  if (!args.empty()) return dmtool::UsageError("devinfo takes no arguments");
  const CDeviceInfo info;
  const auto& os = info.OsVersion();
  std::printf("platform type: %s\n", Utf8(info.PlatformType()).c_str());
  std::printf("oem: %s\n", Utf8(info.OemInfo()).c_str());
  std::printf("os: %u.%u (%u) platform %u %s\n", os.major, os.minor, os.build, os.platformId,
              plat::ToUtf8(os.servicePack).c_str());
  // Only two editions are told apart: whatever IsSmartphone rejects is printed as Pocket PC.
  std::printf("edition: %s\n", info.IsSmartphone() ? "Smartphone" : "Pocket PC");
  std::printf("phone: %s\n", YesNo(info.HasPhone()));
  std::printf("keyboard: %s\n", YesNo(info.HasKeyboard()));
  std::printf("rotate: %s\n", YesNo(info.CanRotate()));
  std::printf("landscape: %s\n", YesNo(info.IsLandscape()));
  std::printf("square: %s\n", YesNo(info.IsSquare()));
  std::printf("east asian: %s\n", YesNo(info.IsEastAsian()));
  std::printf("japanese: %s\n", YesNo(info.IsJapanese()));
  // The same three variables serve MemoryStatus and then StoreStatus, so the store line prints
  // what StoreStatus leaves in them.
  std::uint64_t total = 0, free = 0;
  std::uint32_t percent = 0;
  info.MemoryStatus(total, free, percent);
  // "%%" prints a literal percent sign after the percentage.
  std::printf("memory: %s\tfree %s\t%u%%\n", Size(total).c_str(), Size(free).c_str(), percent);
  info.StoreStatus(total, free, percent);
  std::printf("store: %s\tfree %s\t%u%%\n", Size(total).c_str(), Size(free).c_str(), percent);
  std::vector<CDeviceInfo::StorageCardStatus> cards;
  info.StorageCards(cards);
  for (const auto& card : cards) {
    // Unlike the device subject, the card's name comes first here and the sizes are formatted.
    std::printf("card: %s\t%s\tfree %s\t%u%%\n", Utf8(card.name).c_str(), Size(card.totalBytes).c_str(),
                Size(card.freeBytes).c_str(), card.freePercent);
  }
  std::printf("description: %s\n", Utf8(info.Description()).c_str());
  return 0;
}

}  // namespace

DMTOOL_SUBJECT("devinfo", "the program's device information and device line", RunDevinfo);
