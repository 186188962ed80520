/*
 * Finds the folder of shipped resources by trying candidate folders in a fixed order and keeping
 * the first one that holds a "lang" subfolder. FindShippedFolder works only from the
 * ShippedFolderPlaces it is given, so tests can pass made-up places. RunningShippedFolderPlaces
 * fills those places from /proc/self/exe, the paths compiled in and XDG_DATA_DIRS. When no
 * candidate qualifies, the first candidate built is returned, or an empty string when none was
 * built.
 */
#include "platform/resources/ShippedFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace plat::resources {

namespace {

namespace stdfs = std::filesystem;

bool HoldsLanguageModules(const stdfs::path& folder) {
  std::error_code ec;
  // Errors from is_directory count as "not a directory". An empty folder is refused, because "" /
  // "lang" would be the relative "lang" and would be looked up in the working directory.
  return !folder.empty() && stdfs::is_directory(folder / "lang", ec);
}

// Whether path lies inside folder (both absolute; compared by path elements).
bool Inside(const stdfs::path& path, const stdfs::path& folder) {
  if (folder.empty() || !folder.is_absolute()) return false;
  // lexically_relative gives an empty path when the roots differ, and a path outside the folder
  // starts with "..". For example, /b/build/bin/x against /b/build gives "bin/x", but /b/other/x
  // gives "../other/x".
  const stdfs::path rel = path.lexically_normal().lexically_relative(folder.lexically_normal());
  return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

std::string FindShippedFolder(const ShippedFolderPlaces& places) {
  const stdfs::path program(places.program);
  stdfs::path first;
  if (program.is_absolute()) {
    first = (program.parent_path() / places.dataFromBin).lexically_normal();
    if (HoldsLanguageModules(first)) return first.string();
    if (!places.dataFromPrivate.empty()) {
      const stdfs::path fromPrivate = (program.parent_path() / places.dataFromPrivate).lexically_normal();
      if (HoldsLanguageModules(fromPrivate)) return fromPrivate.string();
    }
    // The source folder is returned as given, without being normalised.
    if (Inside(program, places.buildDir) && HoldsLanguageModules(places.sourceDir)) return places.sourceDir;
  }
  const std::string dirs = places.xdgDataDirs.empty() ? "/usr/local/share:/usr/share" : places.xdgDataDirs;
  // Using "<=" lets an entry after a trailing ':' be read. Empty entries are relative, so they are
  // skipped: "a::/usr/share" yields "a", "" and "/usr/share", and only the last is tried.
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const stdfs::path dir(dirs.substr(start, end - start));
    start = end + 1;
    if (!dir.is_absolute()) continue;
    const stdfs::path candidate = (dir / "daymire").lexically_normal();
    if (HoldsLanguageModules(candidate)) return candidate.string();
    // first is already set to the folder beside the program when the program path was absolute, so
    // an XDG candidate becomes the answer of last resort only when it was not.
    if (first.empty()) first = candidate;
  }
  return first.string();
}

ShippedFolderPlaces RunningShippedFolderPlaces() {
  ShippedFolderPlaces places;
  std::error_code ec;
  // When the link cannot be read, program is empty and not absolute, so the search goes straight
  // to XDG_DATA_DIRS.
  places.program = stdfs::read_symlink("/proc/self/exe", ec).string();
  places.dataFromBin = DM_DATA_FROM_BIN;
  places.dataFromPrivate = DM_DATA_FROM_PRIVATE;
  // The program's file comes with its links resolved; so must the build tree.
  places.buildDir = stdfs::weakly_canonical(DM_BUILD_DIR, ec).string();
  if (ec) places.buildDir = DM_BUILD_DIR;
  places.sourceDir = DM_RESOURCE_DIR;
  if (const char* dirs = std::getenv("XDG_DATA_DIRS")) places.xdgDataDirs = dirs;
  return places;
}

}  // namespace plat::resources
