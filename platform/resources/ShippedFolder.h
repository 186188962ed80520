// Where the program finds its shipped resources (language modules, icons,
// themes) on the host.
//
// In this order:
//   1. beside the running program: <program's folder>/<data path from the
//      program's folder> ("../share/daymire" for an install under a prefix,
//      also when it was installed into a staging folder or moved whole), or
//      for a program in the private folder (libexec/daymire) the data path
//      from there ("../../share/daymire");
//   2. the source tree's resources/ when the program runs from the build tree
//      it was built in (developers and tests);
//   3. "daymire" in each folder of XDG_DATA_DIRS ("/usr/local/share:/usr/share"
//      when it is unset or empty; relative entries are ignored).
// A folder counts when it holds the language modules' folder "lang". When
// none does, the first candidate is the answer, so a report names where the
// program looked.
#pragma once

#include <string>

namespace plat::resources {

struct ShippedFolderPlaces {
  std::string program;      // the running program's file (absolute)
  std::string dataFromBin;      // "../share/daymire"
  std::string dataFromPrivate;  // "../../share/daymire"
  std::string buildDir;     // the build tree the program was built in
  std::string sourceDir;    // the source tree's resources/ folder
  std::string xdgDataDirs;  // the value of XDG_DATA_DIRS
};

std::string FindShippedFolder(const ShippedFolderPlaces& places);

// The places of this process: its own file, the paths compiled in, and the
// environment.
ShippedFolderPlaces RunningShippedFolderPlaces();

}  // namespace plat::resources
