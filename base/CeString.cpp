/*
 * Implements CeString's shared buffers. TakeNew copies text into a newly allocated block, and
 * every change builds a new block before releasing the old one, so other strings sharing the old
 * block keep their text. Release drops one share and frees the block on the last one; the static
 * empty buffer is never counted or freed.
 */
#include "base/CeString.h"

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/text/Print.h"
#include "platform/text/Utf.h"

namespace {

struct Header {
  std::atomic<std::int32_t> count;
  std::uint32_t length;
};
static_assert(sizeof(Header) == 8, "the buffer header is 8 bytes");

// The static empty buffer: count 0, length 0, terminator.
struct EmptyBuffer {
  Header header{{0}, 0};
  char16_t text[2] = {0, 0};
};
EmptyBuffer gEmpty;

Header* HeaderOf(char16_t* text) { return reinterpret_cast<Header*>(text) - 1; }

// Pointers below 0x10000, null included, are never read as text.
bool IsText(const char16_t* text) { return reinterpret_cast<std::uintptr_t>(text) >= 0x10000; }

char16_t* Allocate(std::uint32_t length) {
  // The 8-byte header (four characters' room), the text, the terminator, one spare.
  void* block = std::malloc((static_cast<std::size_t>(length) + 6) * sizeof(char16_t));
  if (block == nullptr) throw std::bad_alloc();
  auto* header = new (block) Header{{1}, length};
  auto* text = reinterpret_cast<char16_t*>(header + 1);
  text[length] = 0;
  text[length + 1] = 0;
  return text;
}

}  // namespace

CeString::CeString() : text_(gEmpty.text) {}

CeString::CeString(const char16_t* text) : text_(gEmpty.text) {
  if (IsText(text)) Assign(text, -1);
}

CeString::CeString(std::u16string_view text) : text_(gEmpty.text) {
  Assign(text.data(), static_cast<int>(text.size()));
}

CeString::CeString(const CeString& other) : text_(other.text_) {
  // The empty buffer is shared without counting, so copying an empty string touches no count.
  if (text_ != gEmpty.text) HeaderOf(text_)->count.fetch_add(1, std::memory_order_relaxed);
}

CeString& CeString::operator=(const CeString& other) {
  // A string that already shares this buffer needs no change; without this check, Release could
  // free the buffer before it is counted again.
  if (other.text_ == text_) return *this;
  Release();
  text_ = other.text_;
  if (text_ != gEmpty.text) HeaderOf(text_)->count.fetch_add(1, std::memory_order_relaxed);
  return *this;
}

CeString& CeString::operator=(const char16_t* text) {
  if (IsText(text))
    Assign(text, -1);
  else
    Release();
  return *this;
}

CeString::~CeString() { Release(); }

void CeString::Release() {
  if (text_ != gEmpty.text) {
    Header* header = HeaderOf(text_);
    // fetch_sub returns the count before the drop, so the block is freed when this was the last
    // share. The header was built by placement new, which is why the destructor is called
    // explicitly before free.
    if (header->count.fetch_sub(1, std::memory_order_acq_rel) - 1 < 1) {
      header->~Header();
      std::free(header);
    }
  }
  text_ = gEmpty.text;
}

void CeString::TakeNew(const char16_t* first, std::uint32_t firstLength, const char16_t* second,
                       std::uint32_t secondLength) {
  const std::uint32_t length = firstLength + secondLength;
  // A zero total keeps the static empty buffer instead of allocating an empty block.
  if (length == 0) {
    Release();
    return;
  }
  char16_t* fresh = Allocate(length);
  if (firstLength) std::memcpy(fresh, first, firstLength * sizeof(char16_t));
  if (secondLength) std::memcpy(fresh + firstLength, second, secondLength * sizeof(char16_t));
  Release();
  text_ = fresh;
}

void CeString::Assign(const char16_t* text, int count) {
  if (!IsText(text) || count == 0) {
    Release();
    return;
  }
  const std::uint32_t length =
      count < 0 ? static_cast<std::uint32_t>(plat::TextLength(text)) : static_cast<std::uint32_t>(count);
  TakeNew(text, length, nullptr, 0);
}

void CeString::AssignNumber(long value, int radix) {
  if (radix < 2 || radix > 36) radix = 10;
  char16_t digits[72];
  int n = 0;
  const bool negative = value < 0 && radix == 10;
  // Only base 10 shows a sign; other bases print the value's unsigned bit pattern. The negation is
  // done in unsigned arithmetic so that the most negative value also works.
  unsigned long magnitude =
      negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  do {
    const unsigned d = static_cast<unsigned>(magnitude % static_cast<unsigned>(radix));
    digits[n++] = static_cast<char16_t>(d < 10 ? u'0' + d : u'a' + d - 10);
    magnitude /= static_cast<unsigned>(radix);
  } while (magnitude != 0);
  if (negative) digits[n++] = u'-';
  char16_t text[72];
  // Digits were collected lowest first: 255 in base 16 gives 'f','f', and -42 gives '2','4','-',
  // reversed here to "-42".
  for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
  Assign(text, n);
}

void CeString::Format(const char16_t* format, ...) {
  char16_t buffer[kFormatCapacity];
  va_list args;
  va_start(args, format);
  const int n = plat::PrintV(buffer, kFormatCapacity, format, args);
  va_end(args);
  Assign(buffer, n);
}

void CeString::Append(const char16_t* text, int count) {
  if (!IsText(text) || count == 0) return;
  const std::uint32_t length =
      count < 0 ? static_cast<std::uint32_t>(plat::TextLength(text)) : static_cast<std::uint32_t>(count);
  if (length == 0) return;
  // The appended text may be this string's own buffer: TakeNew copies before releasing.
  TakeNew(text_, Length(), text, length);
}

void CeString::TrimLeft() {
  std::uint32_t skip = 0;
  const std::uint32_t length = Length();
  while (skip < length && (text_[skip] == u' ' || text_[skip] == u'\t')) ++skip;
  if (skip) TakeNew(text_ + skip, length - skip, nullptr, 0);
}

void CeString::TrimRight() {
  std::uint32_t length = Length();
  const std::uint32_t original = length;
  while (length > 0 && (text_[length - 1] == u' ' || text_[length - 1] == u'\t')) --length;
  if (length != original) TakeNew(text_, length, nullptr, 0);
}

void CeString::Trim() {
  TrimRight();
  TrimLeft();
}

void CeString::MakeUnique() {
  // A count of 1 means this string alone holds the buffer, so no copy is needed.
  if (text_ == gEmpty.text || HeaderOf(text_)->count.load(std::memory_order_acquire) <= 1) return;
  TakeNew(text_, Length(), nullptr, 0);
}

std::uint32_t CeString::Length() const { return HeaderOf(text_)->length; }

std::int32_t CeString::ShareCount() const {
  return HeaderOf(text_)->count.load(std::memory_order_relaxed);
}

bool CeString::operator==(const char16_t* other) const {
  if (!IsText(other)) return IsEmpty();
  return View() == std::u16string_view(other);
}
