// Fuzzes the reader and editor of the desktop's key files (mimeapps.list,
// desktop entries): arbitrary bytes as the file, then our associations set
// and removed as turning the default program on and off does.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/xdg/Xdg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  plat::xdg::KeyFile file(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto before = file.Get("Default Applications", "text/calendar");
  file.Set("Default Applications", "text/calendar", "daymire.desktop;");
  file.Set("Added Associations", "text/vcard", plat::xdg::JoinList(plat::xdg::SplitList(before.value_or(""))));
  file.Remove("Default Applications", "text/calendar");
  for (const std::string& key : file.Keys("Added Associations")) file.Get("Added Associations", key);
  file.HasGroup("Default Applications");
  plat::xdg::KeyFile again(file.Text());
  return 0;
}
