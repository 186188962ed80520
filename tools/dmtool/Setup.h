// Applies the global options (root, device profile, clock) to the platform
// before a subject runs.
#pragma once

#include "tools/dmtool/Subcommand.h"

namespace dmtool {

// Returns 0, or an exit code after printing why the options cannot be applied.
int ApplyGlobalOptions(const GlobalOptions& options);

}  // namespace dmtool
