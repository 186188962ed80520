// dmtool device [NAME|--all]: the device profiles, one block of "key: value"
// lines per profile, blocks separated by an empty line.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "platform/device/Device.h"
#include "platform/text/Utf.h"
#include "tools/dmtool/Subcommand.h"

namespace {

const char* YesNo(bool b) { return b ? "yes" : "no"; }

void PrintProfile(const plat::device::Profile& p, bool current) {
  const std::string platformType = plat::ToUtf8(p.platformType);
  std::printf("name: %s\n", p.name.c_str());
  std::printf("current: %s\n", YesNo(current));
  std::printf("summary: %s\n", p.summary.c_str());
  std::printf("platform-type: %s\n", platformType.c_str());
  std::printf("oem: %s\n", plat::ToUtf8(p.oemInfo).c_str());
  std::printf("os-version: %u.%u.%u\n", p.os.major, p.os.minor, p.os.build);
  std::printf("os-platform-id: %u\n", p.os.platformId);
  std::printf("os-service-pack: %s\n", plat::ToUtf8(p.os.servicePack).c_str());
  std::printf("screen: %dx%d\n", p.screenWidth, p.screenHeight);
  std::printf("dpi: %dx%d\n", p.dpiX, p.dpiY);
  std::printf("can-rotate: %s\n", YesNo(p.canRotate));
  std::printf("phone: %s\n", YesNo(p.hasPhone));
  std::printf("keyboard: %s\n", YesNo(p.hasKeyboard));
  std::printf("stylus: %s\n", YesNo(p.hasStylus));
  std::printf("language-user: 0x%04x\n", p.userLanguage);
  std::printf("language-system: 0x%04x\n", p.systemLanguage);
  std::printf("language-default: 0x%04x\n", p.defaultLanguage);
  std::printf("code-page: %u\n", p.codePage);
  std::printf("memory-total: %" PRIu64 "\n", p.memoryTotal);
  std::printf("memory-free: %" PRIu64 "\n", p.memoryFree);
  std::printf("store-size: %" PRIu64 "\n", p.storeSize);
  std::printf("store-free: %" PRIu64 "\n", p.storeFree);
  std::printf("cards: %zu\n", p.cards.size());
  // Columns: total bytes, free bytes, name (last, as it holds blanks).
  for (const auto& c : p.cards) {
    std::printf("card: %" PRIu64 "\t%" PRIu64 "\t%s\n", c.totalBytes, c.freeBytes, plat::ToUtf8(c.name).c_str());
  }
}

int RunDevice(const dmtool::GlobalOptions&, const dmtool::Args& args) {
  namespace dev = plat::device;
  // More than one argument is a usage error, raised before any profile is looked up.
  if (args.size() > 1) return dmtool::UsageError("device takes one profile name or --all");
  // The current profile's name is taken once and compared by exact string below, while the lookup
  // by argument ignores case.
  const std::string& current = dev::Current().name;
  // With no argument only the current profile is printed, always marked "current: yes".
  if (args.empty()) {
    PrintProfile(dev::Current(), true);
    return 0;
  }
  if (args[0] == "--all") {
    // Each block after the first is preceded by one empty line, so blocks are separated and the
    // output does not end with an empty line.
    bool first = true;
    for (const auto& p : dev::All()) {
      if (!first) std::printf("\n");
      first = false;
      // The list entry whose name equals the current one is replaced by dev::Current() and marked
      // current, so the printed values come from Current() for that profile.
      PrintProfile(p.name == current ? dev::Current() : p, p.name == current);
    }
    return 0;
  }
  for (const auto& p : dev::All()) {
    // Both names are converted from UTF-8 and compared case-insensitively; the first matching
    // profile is printed and the loop stops.
    if (plat::EqualNoCase(plat::FromUtf8(p.name), plat::FromUtf8(args[0]))) {
      PrintProfile(p.name == current ? dev::Current() : p, p.name == current);
      return 0;
    }
  }
  // When no profile matches, nothing goes to standard output and the name is quoted in the usage
  // error.
  return dmtool::UsageError("unknown device profile '" + args[0] + "'");
}

}  // namespace

DMTOOL_SUBJECT("device", "[NAME|--all]  the device profiles (screen, dpi, phone, keyboard, languages, memory, cards)",
               RunDevice);
