// Language modules are files a user can replace: any bytes must either parse
// into a table whose texts can be read or be refused with a reason.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/resources/StringTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  auto table = plat::resources::StringTable::Parse(
      std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (table) {
    for (unsigned id : {0u, 1u, 391u, 18000u, 65535u}) (void)table->Find(id);
  }
  return 0;
}
