// Fuzzes the icon-file reader: directory, choice and decoding of every entry
// at every size class, BMP and PNG images alike.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/imaging/Ico.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  std::vector<plat::imaging::IcoEntry> entries;
  if (plat::imaging::ReadIcoDirectory(file, entries) == plat::imaging::IcoResult::Ok) {
    for (const auto& entry : entries) {
      plat::imaging::ArgbImage image;
      if (plat::imaging::DecodeIcoEntry(file, entry, image) == plat::imaging::IcoResult::Ok &&
          (image.width <= 0 || image.height <= 0 ||
           image.pixels.size() != static_cast<std::size_t>(image.width) * image.height))
        __builtin_trap();  // a decoded image must be whole
    }
  }
  for (int s : {9, 16, 32}) {
    plat::imaging::ArgbImage image;
    plat::imaging::ReadIco(file, s, 0, true, image);
    plat::imaging::ReadIco(file, s, 8, false, image);
  }
  return 0;
}
