// CeString: the program's reference-counted UTF-16 string.
//
// Copies share one buffer; a buffer is copied only when a shared string is about
// to change (MakeUnique). The buffer is one block: a 32-bit reference count, a
// 32-bit length, the characters, a terminator and one spare character; the
// string points at the first character, so it can be handed on as an ordinary
// terminated text. Every empty string points at one static empty buffer that is
// never counted or freed.
//
// The count changes atomically: strings sharing a buffer may be copied and
// destroyed on different threads. One CeString object must not be changed by two
// threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class CeString {
 public:
  CeString();
  // A null pointer, or a value below 0x10000 (a resource id), gives the empty string.
  CeString(const char16_t* text);  // NOLINT(google-explicit-constructor): used as text
  explicit CeString(std::u16string_view text);
  CeString(const CeString& other);
  CeString& operator=(const CeString& other);
  CeString& operator=(const char16_t* text);
  virtual ~CeString();

  // Copies count characters (-1: up to the terminator); 0 gives the empty string.
  void Assign(const char16_t* text, int count = -1);
  void AssignNumber(long value, int radix = 10);
  // Formatted print into 1024 characters, then Assign; longer results are cut.
  void Format(const char16_t* format, ...);
  // Appends count characters (-1: up to the terminator; 0: nothing).
  void Append(const char16_t* text, int count = -1);
  void Append(const CeString& text) { Append(text.c_str(), static_cast<int>(text.Length())); }

  // Blanks and tabs only.
  void TrimLeft();
  void TrimRight();
  void Trim();

  // Gives this string a buffer of its own before its characters are changed.
  void MakeUnique();
  // Writable characters; call MakeUnique first.
  char16_t* Buffer() { return text_; }

  std::uint32_t Length() const;
  bool IsEmpty() const { return Length() == 0; }
  const char16_t* c_str() const { return text_; }
  operator const char16_t*() const { return text_; }  // NOLINT(google-explicit-constructor)
  std::u16string_view View() const { return {text_, Length()}; }

  // Shares of the buffer; 0 for the static empty buffer.
  std::int32_t ShareCount() const;

  bool operator==(const CeString& other) const { return View() == other.View(); }
  bool operator==(const char16_t* other) const;

  static constexpr std::size_t kFormatCapacity = 1024;

 private:
  void Release();
  void TakeNew(const char16_t* first, std::uint32_t firstLength, const char16_t* second,
               std::uint32_t secondLength);

  char16_t* text_;
};
