// The category information file reader: any bytes read over a registry with a
// few categories; what it took is written and read again to the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pim/CategoryRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CCategoryRegistry reg;
  for (const char16_t* name : {u"Work", u"a=b", u"  Lead", u"x||y", u"Work.Time", u"_event_ "})
    reg.Register(name, false);
  reg.ReadInfoBytes(std::string(reinterpret_cast<const char*>(data), size));
  const std::string once = reg.InfoBytes();
  CCategoryRegistry again;
  for (const char16_t* name : {u"Work", u"a=b", u"  Lead", u"x||y", u"Work.Time", u"_event_ "})
    again.Register(name, false);
  again.ReadInfoBytes(once);
  if (again.InfoBytes() != once) __builtin_trap();
  return 0;
}
