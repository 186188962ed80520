// The registry file is read from the device root at first use: any bytes there
// must load as a registry (or be set aside as damaged) without a crash.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/fs/DeviceFs.h"
#include "platform/registry/Registry.h"

namespace {

const std::filesystem::path& Root() {
  static const std::filesystem::path root = [] {
    auto dir = std::filesystem::temp_directory_path() / ("dm-fuzz-registry-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    plat::fs::SetRoot(dir.string());
    return dir;
  }();
  return root;
}

void Walk(plat::registry::Hive hive, const std::u16string& key, int depth) {
  for (const auto& name : plat::registry::ValueNames(hive, key)) plat::registry::GetValue(hive, key, name);
  if (depth > 8) return;
  for (const auto& sub : plat::registry::SubKeys(hive, key))
    Walk(hive, key.empty() ? sub : key + u"\\" + sub, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& root = Root();
  for (const auto& entry : std::filesystem::directory_iterator(root)) std::filesystem::remove_all(entry.path());
  {
    std::ofstream out(root / "registry.dat", std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  plat::registry::Reload();
  for (auto hive : {plat::registry::Hive::LocalMachine, plat::registry::Hive::CurrentUser,
                    plat::registry::Hive::ClassesRoot})
    Walk(hive, u"", 0);
  return 0;
}
