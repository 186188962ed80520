#include "tools/dmtool/Setup.h"

namespace dmtool {

int ApplyGlobalOptions(const GlobalOptions& options) {
  // Wired to the device root, the device profile and the clock as those
  // facilities arrive.
  (void)options;
  return 0;
}

}  // namespace dmtool
