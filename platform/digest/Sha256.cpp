/*
 * Computes SHA-256 digests through OpenSSL's EVP interface and writes them as lower-case
 * hexadecimal text. Start and Finish wrap the context set-up and the final step shared by the
 * in-memory and file digests, and the Ctx unique_ptr frees the context on every return path.
 * IsSha256Hex and SameDigest check and compare digest texts, folding only ASCII letters.
 */
#include "platform/digest/Sha256.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>

namespace plat::digest {

namespace {

struct CtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_MD_CTX, CtxFree>;

// Each byte becomes two digits, high nibble first: 0xA5 gives "a5", so a 32-byte digest yields 64
// characters.
std::string Hex(const unsigned char* data, unsigned size) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (unsigned i = 0; i < size; ++i) {
    out += kHex[data[i] >> 4];
    out += kHex[data[i] & 15];
  }
  return out;
}

// An empty Ctx stands for either a failed allocation or a failed initialisation; callers treat
// both alike.
Ctx Start() {
  Ctx ctx(EVP_MD_CTX_new());
  if (ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) ctx.reset();
  return ctx;
}

std::optional<std::string> Finish(EVP_MD_CTX* ctx) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned size = 0;
  if (EVP_DigestFinal_ex(ctx, digest, &size) != 1) return std::nullopt;
  return Hex(digest, size);
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// A failure at any step yields an empty string rather than an error, which IsSha256Hex tells apart
// from a real digest.
std::string Sha256Hex(std::string_view bytes) {
  Ctx ctx = Start();
  if (!ctx || EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1) return {};
  return Finish(ctx.get()).value_or(std::string());
}

std::optional<std::string> Sha256FileHex(const std::string& linuxPath) {
  // The "e" mode flag is glibc's close-on-exec open; fclose runs when file leaves scope, early
  // returns included.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(linuxPath.c_str(), "rbe"), &std::fclose);
  if (!file) return std::nullopt;
  Ctx ctx = Start();
  if (!ctx) return std::nullopt;
  char buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    if (EVP_DigestUpdate(ctx.get(), buffer, n) != 1) return std::nullopt;
  }
  // fread returning 0 covers both end of file and a read error; ferror separates them so that a
  // partly read file gives no digest.
  if (std::ferror(file.get())) return std::nullopt;
  return Finish(ctx.get());
}

bool IsSha256Hex(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    const char l = Lower(c);
    if (!((l >= '0' && l <= '9') || (l >= 'a' && l <= 'f'))) return false;
  }
  return true;
}

// Two malformed texts never compare equal, even when they are identical.
bool SameDigest(std::string_view a, std::string_view b) {
  if (!IsSha256Hex(a) || !IsSha256Hex(b)) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

}  // namespace plat::digest
