// dmtool view NAME ...: prints what one view shows and paints it. Each view
// registers its printer with DMTOOL_VIEW in a file of its own; `view` alone
// lists them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/dmtool/Subcommand.h"

namespace {

void PrintViews() {
  auto views = dmtool::Views();
  std::sort(views.begin(), views.end(), [](const auto& a, const auto& b) { return std::strcmp(a.name, b.name) < 0; });
  std::printf("usage: dmtool view NAME ...\n\n");
  for (const auto& v : views) std::printf("  %-10s %s\n", v.name, v.usage);
}

int RunView(const dmtool::GlobalOptions& options, const dmtool::Args& args) {
  if (args.empty()) {
    PrintViews();
    return 2;
  }
  for (const auto& v : dmtool::Views()) {
    if (args[0] == v.name) return v.run(options, dmtool::Args(args.begin() + 1, args.end()));
  }
  return dmtool::UsageError("view: no view named '" + args[0] + "' (dmtool view lists them)");
}

}  // namespace

DMTOOL_SUBJECT("view", "NAME ...: what a view shows, one line a row, and its picture (dmtool view lists the views)",
               RunView);
