#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "platform/library/Library.h"
#include "platform/net/Transfer.h"

namespace plat::net::detail {

namespace {

// Where the module may be: beside the running program as installed (from its
// folder in bin/, or from the private folder libexec/daymire), and for a
// program of the build tree where the build tree made it (an installed
// program never loads from a build tree).
std::vector<std::string> ModulePlaces() {
  namespace stdfs = std::filesystem;
  std::vector<std::string> places;
  std::error_code ec;
  const stdfs::path program = stdfs::read_symlink("/proc/self/exe", ec);
  if (ec) return places;
  for (const char* relative : {DM_NET_MODULE_FROM_BIN, DM_NET_MODULE_FROM_PRIVATE}) {
    places.push_back((program.parent_path() / relative).lexically_normal().string());
  }
  const stdfs::path build = stdfs::weakly_canonical(DM_BUILD_DIR, ec);
  const stdfs::path rel = program.lexically_relative(ec ? stdfs::path(DM_BUILD_DIR) : build);
  if (!rel.empty() && *rel.begin() != "..") places.push_back(DM_NET_MODULE_BUILT);
  return places;
}

// The modules loaded, kept for the life of the process: transfers may run on
// any thread until the very end.
void Keep(library::Library module) {
  static std::mutex lock;
  static auto* kept = new std::vector<library::Library>();
  std::lock_guard guard(lock);
  kept->push_back(std::move(module));
}

}  // namespace

RunFn LoadTransport(const std::vector<std::string>& places, std::string& error) {
  error.clear();
  for (const std::string& place : places) {
    library::Library module = library::Library::Load(place);
    const auto run = module ? reinterpret_cast<RunFn>(module.Find(kRunSymbol)) : nullptr;
    if (!run) {
      error += (error.empty() ? "" : "; ") + (module ? place + ": no " + kRunSymbol : module.Error());
      continue;
    }
    Keep(std::move(module));
    error.clear();
    return run;
  }
  error = "the web module cannot be loaded (" + error + ")";
  return nullptr;
}

RunFn LoadedTransport(std::string& error) {
  static std::once_flag once;
  static RunFn run = nullptr;
  static std::string failure;
  std::call_once(once, [] { run = LoadTransport(ModulePlaces(), failure); });
  error = failure;
  return run;
}

}  // namespace plat::net::detail
