// Any bytes a server keeps of an item, merged with what this program writes,
// must merge without a crash, a hang or a sanitizer report, and give a text
// whenever this program's own text is one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ical/Ical.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int zoneSet = (plat::SetTimeZone("Europe/Berlin"), 0);
  (void)zoneSet;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const plat::ical::ReadResult result = plat::ical::Read(bytes);
  plat::ical::WriteOptions zoned;
  zoned.form = plat::ical::TimeForm::kZoned;
  const std::string ours = plat::ical::Write(result.items, zoned);
  // The base: ours as read, with the first item's subject changed since.
  std::vector<plat::ical::Item> edited = result.items;
  if (!edited.empty()) edited[0].summary += u" (changed)";
  const std::string merged =
      plat::ical::Merge(bytes, plat::ical::WithoutZones(ours), plat::ical::Write(edited, zoned));
  if (merged.empty()) __builtin_trap();
  (void)plat::ical::Read(merged);
  return 0;
}
