// Any bytes given to the vCard reader must read (contacts or skips) without a
// crash, a hang or a sanitizer report; the contacts read must survive a write
// and a second read in every version.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pim/exchange/VCard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  VCardReadResult result = ReadVCards(bytes);
  for (const VCardSkip& skip : result.skipped) (void)DescribeVCardSkip(skip);
  for (VCardVersion v : {VCardVersion::k21, VCardVersion::k30, VCardVersion::k40}) {
    VCardReadResult again = ReadVCards(WriteVCards(result.contacts, v));
    if (again.contacts.size() != result.contacts.size()) __builtin_trap();
  }
  return 0;
}
