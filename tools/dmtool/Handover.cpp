// The hand-over of the dmtool that holds only the store's subjects: what it
// cannot answer itself (a subject that paints, opens windows or goes on the
// network, and the list of every subject) dmtool-full answers, run in this
// process's place with the same arguments. Installed, dmtool-full lives in
// the program's private folder (DM_FULL_TOOL_FROM_BIN from this program's
// folder); in the build tree, beside this program.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/notify/Spawn.h"
#include "tools/dmtool/Subcommand.h"

namespace {

int RunFullTool(int argc, char** argv) {
  const std::string folder = plat::notify::ExecutableFolder();
  std::vector<std::string> args(argv, argv + argc);
  std::string error;
  for (const char* place : {DM_FULL_TOOL_FROM_BIN, "dmtool-full"}) {
    args[0] = folder + "/" + place;
    plat::notify::RunInstead(args, &error);
  }
  std::fprintf(stderr, "dmtool: dmtool-full, which has every subject, cannot be run: %s\n", error.c_str());
  return 1;
}

const dmtool::HandOverRegistration registration(RunFullTool);

}  // namespace
