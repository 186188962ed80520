// Inputs the fuzzer found: each must read, write and read again to the same
// contacts in every version.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "pim/exchange/VCard.h"
#include "platform/text/Utf.h"

namespace {

std::string Fixture(const char* name) {
  std::ifstream in(std::string(DM_FIXTURES_DIR) + "/vcard/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(VCardRegression, ContactsSurviveAWriteInEveryVersion) {
  for (const char* name : {"fuzz-roundtrip-count.vcf", "fuzz-roundtrip-count-2.vcf", "fuzz-roundtrip-count-3.vcf"}) {
    const std::string bytes = Fixture(name);
    ASSERT_FALSE(bytes.empty()) << name;
    const VCardReadResult first = ReadVCards(bytes);
    for (VCardVersion v : {VCardVersion::k21, VCardVersion::k30, VCardVersion::k40}) {
      const std::string written = WriteVCards(first.contacts, v);
      const VCardReadResult again = ReadVCards(written);
      EXPECT_EQ(again.contacts.size(), first.contacts.size()) << name << " version " << int(v) << "\n" << written;
      for (std::size_t i = 0; i < std::min(again.contacts.size(), first.contacts.size()); ++i)
        EXPECT_EQ(plat::ToUtf8(again.contacts[i].fileAs), plat::ToUtf8(first.contacts[i].fileAs)) << name;
    }
  }
}

}  // namespace
