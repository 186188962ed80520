// Fuzzes the colour scheme reader: arbitrary bytes as "daymirecolors.dat",
// then a write and a second reading that must give the same file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "appearance/ColorScheme.h"
#include "platform/locale/Locale.h"

namespace {
CColorScheme& Scheme() {
  static CColorScheme* scheme = [] {
    plat::locale::SetCurrentLocale("en-US");
    auto* s = new CColorScheme;
    s->SetTextSource([](int) { return std::u16string(); });
    s->SetUp(u"\\daymirecolors.dat");
    return s;
  }();
  return *scheme;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CColorScheme& scheme = Scheme();
  scheme.ResetById(0);
  scheme.LoadFromText(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string first = scheme.SaveToBytes();
  scheme.ResetById(0);
  scheme.LoadFromText(first);
  if (scheme.SaveToBytes() != first) std::abort();
  return 0;
}
