/*
 * Checks and applies the global options in this order: root folder, device profile, then fixed
 * clock. It stops at the first one that fails and returns a usage error for it.
 */
#include "tools/dmtool/Setup.h"

#include "platform/device/Device.h"
#include "platform/fs/DeviceFs.h"
#include "platform/time/Clock.h"
#include "platform/time/Time.h"

namespace dmtool {

int ApplyGlobalOptions(const GlobalOptions& options) {
  if (!options.root.empty()) {
    // An unusable root is refused before SetRoot, so the platform never points at it.
    if (const std::string problem = plat::fs::RootProblem(options.root); !problem.empty()) {
      return UsageError("--root: " + problem);
    }
    plat::fs::SetRoot(options.root);
  }
  if (!options.device.empty() && !plat::device::Select(options.device)) {
    return UsageError("unknown device profile '" + options.device + "'");
  }
  if (!options.clock.empty()) {
    const auto local = plat::ParseIsoLocal(options.clock.c_str());
    if (!local || !plat::Clock::Fix(*local)) {
      return UsageError("bad --clock time '" + options.clock + "' (YYYY-MM-DDTHH:MM)");
    }
  }
  return 0;
}

}  // namespace dmtool
