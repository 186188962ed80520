// The driver's script parser on arbitrary text: it must either accept the
// script or report a line, and never read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/testkit/Driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<plat::testkit::Step> steps;
  std::string error;
  bool ok = plat::testkit::ParseScript(text, steps, error);
  if (!ok && error.rfind("line ", 0) != 0) __builtin_trap();
  for (const auto& s : steps)
    if (s.line <= 0) __builtin_trap();
  return 0;
}
