// Any bytes given to the iCalendar reader must read (items or skips) without a
// crash, a hang or a sanitizer report; what was read must write and read again,
// and the zones items keep must load.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/ical/Ical.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool zoneSet = [] {
    plat::SetTimeZone("Europe/Berlin");
    return true;
  }();
  (void)zoneSet;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  plat::ical::ReadResult result = plat::ical::Read(bytes);
  for (const plat::ical::Skip& skip : result.skipped) (void)plat::ical::Describe(skip);
  // The zone an item keeps loads again (the store expands its series in it).
  auto zonesLoad = [](const plat::ical::ReadResult& r) {
    for (const plat::ical::Item& item : r.items)
      if (!item.zone.empty() && !plat::ical::SeriesZone(item.zone).valid()) return false;
    return true;
  };
  if (!zonesLoad(result)) __builtin_trap();
  const std::string written = plat::ical::Write(result.items);
  plat::ical::ReadResult again = plat::ical::Read(written);
  if (again.items.size() != result.items.size() || !zonesLoad(again)) __builtin_trap();
  return 0;
}
