/*
 * Formats a printf-style UTF-16 format string into a UTF-16 string. PrintToStringV walks the
 * format once. For each '%' it parses flags, width, precision and length into a Conversion, then
 * pulls the matching argument from the va_list. Integers go to FormatInteger, which builds digits
 * with Digits and pads with Pad; characters and strings go straight to Pad; floating values go to
 * the C library's snprintf through NarrowFloat. Arguments are consumed strictly in format order,
 * including '*' widths and precisions. PrintV builds the whole result first and then copies what
 * fits into the caller's buffer; Print and PrintToString are variadic wrappers.
 */
#include "platform/text/Print.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/text/Utf.h"

namespace plat {

namespace {

// One parsed conversion; precision -1 means none was given, and conv holds the conversion letter.
struct Conversion {
  bool left = false;
  bool zero = false;
  bool plus = false;
  bool space = false;
  bool alt = false;
  int width = 0;
  int precision = -1;
  enum class Length { kInt, kShort, kLong, kLongLong, kSize } length = Length::kInt;
  char16_t conv = 0;
};

// signLen counts the leading characters (sign, "0x") that zero fill must stay behind: body "-42",
// width 5, signLen 1 gives "-0042". Left justification is tested first, so '-' beats '0'.
void Pad(std::u16string& out, const std::u16string& body, const Conversion& s, std::size_t signLen) {
  const std::size_t len = body.size();
  // A body already as wide as the width is written uncut; width 0 always takes this path.
  if (static_cast<int>(len) >= s.width) {
    out += body;
    return;
  }
  const std::size_t fill = static_cast<std::size_t>(s.width) - len;
  if (s.left) {
    out += body;
    out.append(fill, u' ');
  } else if (s.zero) {
    out.append(body, 0, signLen);
    out.append(fill, u'0');
    out.append(body, signLen, std::u16string::npos);
  } else {
    out.append(fill, u' ');
    out += body;
  }
}

// Writes digits least significant first into buf, then reverses them; the do loop makes 0 print as
// "0". For example, 255 in radix 16 fills buf with "ff".
std::u16string Digits(std::uint64_t v, unsigned radix, bool upper) {
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char buf[72];
  int n = 0;
  do {
    buf[n++] = set[v % radix];
    v /= radix;
  } while (v != 0);
  std::u16string out;
  while (n > 0) out += static_cast<char16_t>(buf[--n]);
  return out;
}

// s is taken by value, so turning zero padding off here does not touch the caller's Conversion.
void FormatInteger(std::u16string& out, Conversion s, std::uint64_t magnitude, bool negative) {
  unsigned radix = 10;
  bool upper = false;
  if (s.conv == u'x') radix = 16;
  if (s.conv == u'X') radix = 16, upper = true;
  if (s.conv == u'o') radix = 8;
  std::u16string digits = Digits(magnitude, radix, upper);
  // Precision is a minimum digit count: 42 with precision 5 becomes "00042", and precision 0 with
  // value 0 prints no digits at all.
  if (s.precision >= 0) {
    if (s.precision == 0 && magnitude == 0) digits.clear();
    if (static_cast<int>(digits.size()) < s.precision)
      digits.insert(0, static_cast<std::size_t>(s.precision) - digits.size(), u'0');
    s.zero = false;  // a precision turns zero padding off, as in C
  }
  std::u16string prefix;
  // '+' and ' ' apply only to d and i; unsigned conversions never get a sign.
  if (negative)
    prefix = u"-";
  else if ((s.conv == u'd' || s.conv == u'i') && s.plus)
    prefix = u"+";
  else if ((s.conv == u'd' || s.conv == u'i') && s.space)
    prefix = u" ";
  // The '#' prefix is added only for nonzero values; octal adds "0" only when the digits do not
  // already begin with one (as after precision padding).
  if (s.alt && magnitude != 0) {
    if (radix == 16) prefix += upper ? u"0X" : u"0x";
    if (radix == 8 && (digits.empty() || digits[0] != u'0')) prefix += u"0";
  }
  // Passing the prefix length keeps zeros after "-" or "0x": %#08x of 255 gives "0x0000ff".
  Pad(out, prefix + digits, s, prefix.size());
}

// Rebuilds a narrow C format from the parsed flags (left, width 8, precision 2, 'f' gives
// "%-8.2f") and widens each output byte to one char16_t; length modifiers are not passed on.
std::u16string NarrowFloat(const Conversion& s, double v) {
  std::string f = "%";
  if (s.left) f += '-';
  if (s.plus) f += '+';
  if (s.space) f += ' ';
  if (s.alt) f += '#';
  if (s.zero) f += '0';
  if (s.width > 0) f += std::to_string(s.width);
  if (s.precision >= 0) f += "." + std::to_string(s.precision);
  f += static_cast<char>(s.conv);
  char buf[512];
  std::snprintf(buf, sizeof buf, f.c_str(), v);
  std::u16string out;
  for (const char* p = buf; *p; ++p) out += static_cast<char16_t>(static_cast<unsigned char>(*p));
  return out;
}

}  // namespace

// A null format yields an empty string and reads no arguments.
std::u16string PrintToStringV(const char16_t* format, va_list args) {
  std::u16string out;
  if (format == nullptr) return out;
  const char16_t* p = format;
  while (*p) {
    if (*p != u'%') {
      out += *p++;
      continue;
    }
    // start keeps the '%' so that an unfinished or unknown conversion can be copied out exactly as
    // written.
    const char16_t* start = p++;
    if (*p == u'%') {
      out += u'%';
      ++p;
      continue;
    }
    Conversion s;
    // Flags may come in any order and may repeat.
    for (;; ++p) {
      if (*p == u'-') s.left = true;
      else if (*p == u'0') s.zero = true;
      else if (*p == u'+') s.plus = true;
      else if (*p == u' ') s.space = true;
      else if (*p == u'#') s.alt = true;
      else break;
    }
    // A '*' width is read from the arguments before the value itself; a negative width means left
    // justification, as in C.
    if (*p == u'*') {
      s.width = va_arg(args, int);
      if (s.width < 0) s.left = true, s.width = -s.width;
      ++p;
    } else {
      while (*p >= u'0' && *p <= u'9') s.width = s.width * 10 + (*p++ - u'0');
    }
    // A '.' with no digits means precision 0; a negative '*' precision acts as if none was given,
    // since every use tests precision >= 0.
    if (*p == u'.') {
      ++p;
      s.precision = 0;
      if (*p == u'*') {
        s.precision = va_arg(args, int);
        ++p;
      } else {
        while (*p >= u'0' && *p <= u'9') s.precision = s.precision * 10 + (*p++ - u'0');
      }
    }
    // Only "hs" and "hS" set this, so an h-qualified string is read as UTF-8.
    bool narrowText = false;
    if (*p == u'h') {
      ++p;
      s.length = Conversion::Length::kShort;
      if (*p == u's' || *p == u'S') narrowText = true;
    } else if (*p == u'l') {
      ++p;
      s.length = Conversion::Length::kLong;
      if (*p == u'l') ++p, s.length = Conversion::Length::kLongLong;
    } else if (*p == u'z') {
      ++p;
      s.length = Conversion::Length::kSize;
    } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
      p += 3;
      s.length = Conversion::Length::kLongLong;
    }
    s.conv = *p;
    if (s.conv == 0) {  // a lone '%' at the end is printed as it stands
      out.append(start, p);
      break;
    }
    ++p;
    switch (s.conv) {
      case u'd':
      case u'i': {
        long long v;
        switch (s.length) {
          case Conversion::Length::kLong: v = va_arg(args, long); break;
          case Conversion::Length::kLongLong: v = va_arg(args, long long); break;
          case Conversion::Length::kSize: v = static_cast<long long>(va_arg(args, std::size_t)); break;
          // A short travels promoted to int and is cut back here: 70000 printed with %hd gives
          // 4464.
          case Conversion::Length::kShort: v = static_cast<short>(va_arg(args, int)); break;
          default: v = va_arg(args, int); break;
        }
        const bool neg = v < 0;
        // The magnitude is negated in unsigned arithmetic, so the most negative long long gives
        // 2^63 without overflow.
        const std::uint64_t mag = neg ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        FormatInteger(out, s, mag, neg);
        break;
      }
      case u'u':
      case u'x':
      case u'X':
      case u'o': {
        std::uint64_t v;
        switch (s.length) {
          case Conversion::Length::kLong: v = va_arg(args, unsigned long); break;
          case Conversion::Length::kLongLong: v = va_arg(args, unsigned long long); break;
          case Conversion::Length::kSize: v = va_arg(args, std::size_t); break;
          case Conversion::Length::kShort: v = static_cast<unsigned short>(va_arg(args, unsigned)); break;
          default: v = va_arg(args, unsigned); break;
        }
        FormatInteger(out, s, v, false);
        break;
      }
      // Pointers print as uppercase hex, zero-padded to twice the pointer size (16 digits for
      // 8-byte pointers).
      case u'p': {
        s.conv = u'X';
        s.zero = true;
        s.width = 2 * static_cast<int>(sizeof(void*));
        FormatInteger(out, s, reinterpret_cast<std::uintptr_t>(va_arg(args, void*)), false);
        break;
      }
      case u'c': {
        // The int argument keeps only its low 16 bits, and zero padding is turned off so that only
        // spaces pad.
        std::u16string body(1, static_cast<char16_t>(va_arg(args, int)));
        s.zero = false;
        Pad(out, body, s, 0);
        break;
      }
      case u's':
      case u'S': {
        std::u16string body;
        // %S and %hs read a UTF-8 char* and convert it with FromUtf8; %s reads char16_t text.
        if (narrowText || s.conv == u'S') {
          const char* t = va_arg(args, const char*);
          body = t ? FromUtf8(t) : u"(null)";
        } else {
          const char16_t* t = va_arg(args, const char16_t*);
          body = t ? std::u16string(t) : u"(null)";
        }
        // Precision cuts the text to that many UTF-16 code units, not characters.
        if (s.precision >= 0 && body.size() > static_cast<std::size_t>(s.precision))
          body.resize(static_cast<std::size_t>(s.precision));
        s.zero = false;
        Pad(out, body, s, 0);
        break;
      }
      case u'f':
      case u'F':
      case u'e':
      case u'E':
      case u'g':
      case u'G':
        out += NarrowFloat(s, va_arg(args, double));
        break;
      default:  // unknown conversion: printed as it stands, no argument taken
        out.append(start, p);
        break;
    }
  }
  return out;
}

std::u16string PrintToString(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::u16string out = PrintToStringV(format, args);
  va_end(args);
  return out;
}

// A null buffer or zero capacity returns 0 without reading any argument. Otherwise the result is
// cut to capacity - 1: a 10-unit result with capacity 4 copies 3 units plus a terminator and
// returns 3.
int PrintV(char16_t* buffer, std::size_t capacity, const char16_t* format, va_list args) {
  if (buffer == nullptr || capacity == 0) return 0;
  std::u16string whole = PrintToStringV(format, args);
  const std::size_t n = whole.size() < capacity ? whole.size() : capacity - 1;
  std::memcpy(buffer, whole.data(), n * sizeof(char16_t));
  buffer[n] = 0;
  return static_cast<int>(n);
}

int Print(char16_t* buffer, std::size_t capacity, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  int n = PrintV(buffer, capacity, format, args);
  va_end(args);
  return n;
}

}  // namespace plat
