// dmtool log TEXT... | log --fill N: writes entries to the diagnostic log of
// the device root through the program's logging, then prints the log's path
// and size (and the rotated copy's).
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/Log.h"
#include "platform/fs/DeviceFs.h"
#include "platform/text/Print.h"
#include "platform/text/Utf.h"
#include "tools/dmtool/Subcommand.h"

namespace {

// Each argument is taken in order: a text becomes one entry, and "--fill N" writes N numbered
// entries. Any entry the logger refuses adds to the failure count, but the remaining arguments are
// still written.
int RunLog(const dmtool::GlobalOptions& options, const dmtool::Args& args) {
  if (const int rc = dmtool::NeedRoot(options, "log"); rc != 0) return rc;
  if (args.empty()) return dmtool::UsageError("log needs texts or --fill N");
  const std::u16string path = CLogFile::DefaultPath();
  // The log's folder is everything before the last backslash. With no backslash, rfind gives npos
  // and substr keeps the whole path.
  plat::fs::CreateDirectories(path.substr(0, path.rfind(u'\\')));
  int failed = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--fill") {
      char* end = nullptr;
      errno = 0;
      // n is -1 when --fill is the last argument, so the range check rejects it. Trailing text
      // such as "10x" leaves *end non-zero, and an overflow sets errno.
      const long n = i + 1 < args.size() ? std::strtol(args[i + 1].c_str(), &end, 10) : -1;
      if (n < 0 || n > 1000000 || !end || *end != 0 || errno != 0) {
        return dmtool::UsageError("--fill needs a number of entries from 0 to 1000000");
      }
      // Skips the count so it is not logged as a text.
      ++i;
      for (long k = 1; k <= n; ++k) {
        if (!LogFormat(u"fill entry %ld of %ld", k, n)) ++failed;
      }
    } else if (!LogText(plat::FromUtf8(args[i]).c_str())) {
      ++failed;
    }
  }
  const std::u16string old = path + u".old";
  std::printf("log: %s\n", plat::ToUtf8(path).c_str());
  std::printf("linux: %s\n", plat::fs::ToLinuxPath(path).c_str());
  // A missing log prints size 0.
  std::printf("size: %llu\n", static_cast<unsigned long long>(plat::fs::FileSize(path).value_or(0)));
  if (const auto size = plat::fs::FileSize(old)) {
    std::printf("old: %s\t%llu\n", plat::ToUtf8(old).c_str(), static_cast<unsigned long long>(*size));
  } else {
    std::printf("old: none\n");
  }
  if (failed) std::printf("failed entries: %d\n", failed);
  // Usage errors return 2 earlier; 1 here means some entries failed.
  return failed ? 1 : 0;
}

}  // namespace

DMTOOL_SUBJECT("log", "TEXT... | --fill N: writes log entries, prints the log's path and size", RunLog);
