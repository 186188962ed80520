// Fuzzes the reader of the update server's version information: arbitrary
// bytes as the version text, then the values derived and the update decided
// as the update check does.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "integration/VersionInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CVersionInfo info;
  if (!info.LoadFromText(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  info.Derive(46369.0);  // 2026-12-13
  ProgramVersion current;
  DecideUpdate(info, true, current);
  DecideUpdate(info, false, current);
  return 0;
}
