// SHA-256 digests of bytes and files, written as 64 lower-case hexadecimal
// digits, and a comparison of such texts that ignores case.
//
// Threads: every function may be called from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plat::digest {

std::string Sha256Hex(std::string_view bytes);
// The digest of a host file, read in pieces; none when it cannot be read.
std::optional<std::string> Sha256FileHex(const std::string& linuxPath);
// Whether text is 64 hexadecimal digits (either case).
bool IsSha256Hex(std::string_view text);
// Both are digests (IsSha256Hex) and equal without case.
bool SameDigest(std::string_view a, std::string_view b);

}  // namespace plat::digest
