// dmtool size N...: the size text of each byte count, one "N<TAB>text" line each.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "integration/DeviceInfo.h"
#include "platform/text/Utf.h"
#include "tools/dmtool/Subcommand.h"

namespace {

// Prints one line per argument. The run stops at the first bad argument, and the lines for earlier
// arguments stay printed.
int RunSize(const dmtool::GlobalOptions&, const dmtool::Args& args) {
  if (args.empty()) return dmtool::UsageError("size needs one or more byte counts");
  for (const auto& arg : args) {
    std::uint64_t bytes = 0;
    if (arg == "none") {
      bytes = CDeviceInfo::kNoSize;
    } else {
      char* end = nullptr;
      errno = 0;
      // Base 0 also takes hex and octal, so "0x400" gives 1024 and "010" gives 8.
      bytes = std::strtoull(arg.c_str(), &end, 0);
      // strtoull would wrap a leading minus into a huge value, so a "-" is refused by hand.
      if (arg.empty() || arg[0] == '-' || *end != 0 || errno == ERANGE) {
        return dmtool::UsageError("not a byte count: '" + arg + "'");
      }
    }
    std::printf("%s\t%s\n", arg.c_str(), plat::ToUtf8(CDeviceInfo::FormatSize(bytes).View()).c_str());
  }
  return 0;
}

}  // namespace

DMTOOL_SUBJECT("size", "N... (or none): the size text of each byte count", RunSize);
