/*
 * Checks the SHA-256 helpers: hex digests of byte strings and of files, agreement between the two
 * for input larger than one file read, no value for a missing file, and digest-text comparison
 * that ignores letter case but rejects empty, short or non-hex text.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/digest/Sha256.h"
#include "support/TempDir.h"

namespace dg = plat::digest;

namespace {

TEST(Sha256, KnownDigestsOfBytesAndFiles) {
  EXPECT_EQ(dg::Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(dg::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Larger than one read of the file reader.
  const std::string big(200000, 'a');
  dmtest::TempDir dir;
  dir.Write("big.bin", big);
  // The file digest must equal the in-memory digest of the same 200000 bytes, which only holds if
  // the reader joins its reads without dropping or repeating bytes at their boundaries.
  EXPECT_EQ(dg::Sha256FileHex((dir.path() / "big.bin").string()), dg::Sha256Hex(big));
  EXPECT_FALSE(dg::Sha256FileHex((dir.path() / "missing").string()).has_value());
}

TEST(Sha256, DigestTextsCompareWithoutCaseAndOnlyWhenWellFormed) {
  const std::string d = dg::Sha256Hex("abc");
  std::string upper = d;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(dg::SameDigest(d, upper));
  EXPECT_FALSE(dg::SameDigest(d, dg::Sha256Hex("abd")));
  EXPECT_FALSE(dg::SameDigest("", ""));
  // 63 characters is one short of a SHA-256 hex digest, so even two identical texts are not
  // accepted as digests.
  EXPECT_FALSE(dg::SameDigest(d.substr(0, 63), d.substr(0, 63)));
  EXPECT_FALSE(dg::IsSha256Hex(std::string(64, 'g')));
  EXPECT_TRUE(dg::IsSha256Hex(upper));
}

}  // namespace
