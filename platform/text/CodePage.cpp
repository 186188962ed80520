/*
 * Converts between UTF-16 text and the device's code-page bytes. Page 1252 uses a built-in table
 * for its 0x80-0x9F row. UTF-8 goes to the Utf helpers. The other supported pages go through ICU
 * converters, opened on first use, one per page and thread, and set up so that unmappable
 * characters and invalid bytes become '?'. A failed ICU conversion falls back to the 1252 path
 * instead of reporting an error, and the default page is an atomic that only ever holds a
 * supported number.
 */
#include "platform/text/CodePage.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>

#include <atomic>
#include <map>
#include <memory>

#include "platform/text/Utf.h"

namespace plat {

namespace {

// 0x80-0x9F of 1252. The five bytes the page leaves free (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) read as the control characters of the same number, as the
// device does, so that any byte survives a round trip.
constexpr char16_t kWestern80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Units below 0x80 and from 0xA0 to 0xFF are their own byte. Any other unit is looked up in the
// table, where entry k gives byte 0x80 + k. A unit that is not found, a lone surrogate included,
// gives '?'.
std::string ToWestern(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(c);
      continue;
    }
    char byte = '?';
    for (int k = 0; k < 32; ++k) {
      if (kWestern80[k] == c) {
        byte = static_cast<char>(0x80 + k);
        break;
      }
    }
    // A surrogate pair is one character: one '?'.
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ++i;
    out += byte;
  }
  return out;
}

// Each byte gives exactly one unit, so the result has the input's length.
std::u16string FromWestern(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const unsigned char b = static_cast<unsigned char>(ch);
    out += b >= 0x80 && b < 0xA0 ? kWestern80[b - 0x80] : static_cast<char16_t>(b);
  }
  return out;
}

// A null result is how IsCodePageSupported and ConverterFor learn that a page has no ICU
// converter.
const char* IcuName(unsigned codePage) {
  switch (codePage) {
    case 874: return "windows-874-2000";
    case 932: return "ibm-943_P15A-2003";
    case 936: return "windows-936-2000";
    case 949: return "windows-949-2000";
    case 950: return "windows-950-2000";
    case 1250: return "ibm-5346_P100-1998";
    case 1251: return "ibm-5347_P100-1998";
    case 1253: return "ibm-5349_P100-1998";
    case 1254: return "ibm-5350_P100-1998";
    case 1255: return "ibm-9447_P100-2002";
    case 1256: return "ibm-9448_X100-2005";
    case 1257: return "ibm-9449_P100-2002";
    case 1258: return "ibm-5354_P100-1998";
    default: return nullptr;
  }
}

// Writes '?' for a byte sequence the page does not define.
void ToUnicodeQuestionMark(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                           UConverterCallbackReason reason, UErrorCode* status) {
  // ICU also calls back for reset, close and clone, which follow UCNV_IRREGULAR in its enum, and
  // those are passed over. Unassigned, illegal and irregular input has its error cleared and is
  // replaced by one '?'.
  if (reason > UCNV_IRREGULAR) return;
  *status = U_ZERO_ERROR;
  const UChar mark = u'?';
  ucnv_cbToUWriteUChars(args, &mark, 1, 0, status);
}

struct ConverterClose {
  void operator()(UConverter* c) const { ucnv_close(c); }
};

struct Converter {
  std::unique_ptr<UConverter, ConverterClose> icu;
  // Some tables (the 932 one) follow a mainframe habit and rotate the
  // control bytes 0x1A, 0x1C and 0x7F; the device keeps them as they are, so
  // they are rotated back around the conversion.
  bool rotatedControls = false;
};

// Undoes the rotation after decoding: the table reads byte 0x1A as unit 0x1C, which becomes 0x1A
// again, and likewise for the other two.
char16_t FromRotated(char16_t c) {
  switch (c) {
    case 0x1C: return 0x1A;
    case 0x7F: return 0x1C;
    case 0x1A: return 0x7F;
    default: return c;
  }
}

// The inverse, used before encoding: unit 0x1A reaches the table as 0x1C, and the table writes
// that as byte 0x1A.
char16_t ToRotated(char16_t c) {
  switch (c) {
    case 0x1A: return 0x1C;
    case 0x1C: return 0x7F;
    case 0x7F: return 0x1A;
    default: return c;
  }
}

// Converters are not thread-safe; each thread keeps its own, one per page.
Converter* ConverterFor(unsigned codePage) {
  // Because the map is thread_local, no converter's state crosses threads. A page that fails to
  // open is not stored, so the next call tries to open it again.
  thread_local std::map<unsigned, Converter> converters;
  auto it = converters.find(codePage);
  if (it != converters.end()) return &it->second;
  const char* name = IcuName(codePage);
  if (!name) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  Converter converter;
  converter.icu.reset(ucnv_open(name, &status));
  if (U_FAILURE(status) || !converter.icu) return nullptr;
  UConverter* icu = converter.icu.get();
  status = U_ZERO_ERROR;
  // '?' is the substitute written when encoding. With fallbacks off, a character that the page
  // only approximates becomes '?' too.
  ucnv_setSubstChars(icu, "?", 1, &status);
  ucnv_setFallback(icu, false);
  status = U_ZERO_ERROR;
  ucnv_setToUCallBack(icu, ToUnicodeQuestionMark, nullptr, nullptr, nullptr, &status);
  // The probe decodes the single byte 0x1A, and getting 0x1C marks a rotated table. The reset
  // afterwards clears whatever state the probe left.
  UChar probe[2] = {0, 0};
  status = U_ZERO_ERROR;
  if (ucnv_toUChars(icu, probe, 2, "\x1a", 1, &status) == 1 && probe[0] == 0x1C) converter.rotatedControls = true;
  ucnv_resetToUnicode(icu);
  return &converters.emplace(codePage, std::move(converter)).first->second;
}

// Relaxed ordering is enough because the value is read and written alone and orders no other data.
std::atomic<unsigned> gAnsiCodePage{kCodePageWestern};

}  // namespace

bool IsCodePageSupported(unsigned codePage) {
  return codePage == kCodePageWestern || codePage == kCodePageUtf8 || IcuName(codePage) != nullptr;
}

unsigned EffectiveCodePage(unsigned codePage) { return IsCodePageSupported(codePage) ? codePage : kCodePageWestern; }

bool IsMultiByteCodePage(unsigned codePage) {
  switch (codePage) {
    case 932: case 936: case 949: case 950: case kCodePageUtf8: return true;
    default: return false;
  }
}

std::string ToCodePage(std::u16string_view text, unsigned codePage) {
  codePage = EffectiveCodePage(codePage);
  if (codePage == kCodePageUtf8) return ToUtf8(text);
  // An empty text, page 1252 or a converter that failed to open all take the table path.
  Converter* converter = codePage == kCodePageWestern ? nullptr : ConverterFor(codePage);
  if (!converter || text.empty()) return ToWestern(text);
  // Declared outside the if so that `text`, once it points here, stays valid through the
  // conversion.
  std::u16string rotated;
  if (converter->rotatedControls) {
    rotated.assign(text);
    for (char16_t& c : rotated) c = ToRotated(c);
    text = rotated;
  }
  UConverter* icu = converter->icu.get();
  // The thread's converter is reused from call to call, so its state is reset before each
  // conversion.
  ucnv_resetFromUnicode(icu);
  // The buffer is sized by ICU's worst-case macro for this many units; `length` then trims it to
  // what was written.
  std::string out(static_cast<std::size_t>(UCNV_GET_MAX_BYTES_FOR_STRING(text.size(), ucnv_getMaxCharSize(icu))), '\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length =
      ucnv_fromUChars(icu, out.data(), static_cast<int32_t>(out.size()), reinterpret_cast<const UChar*>(text.data()),
                      static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return ToWestern(text);
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::u16string FromCodePage(std::string_view bytes, unsigned codePage) {
  codePage = EffectiveCodePage(codePage);
  if (codePage == kCodePageUtf8) return FromUtf8(bytes);
  Converter* converter = codePage == kCodePageWestern ? nullptr : ConverterFor(codePage);
  if (!converter || bytes.empty()) return FromWestern(bytes);
  UConverter* icu = converter->icu.get();
  ucnv_resetToUnicode(icu);
  // Every byte gives at most one UTF-16 unit in these pages; the room is
  // doubled to be safe, plus a replacement for a trailing partial character.
  std::u16string out(bytes.size() * 2 + 2, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = ucnv_toUChars(icu, reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                                       bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) return FromWestern(bytes);
  out.resize(static_cast<std::size_t>(length));
  if (converter->rotatedControls) {
    for (char16_t& c : out) c = FromRotated(c);
  }
  return out;
}

unsigned AnsiCodePage() { return gAnsiCodePage.load(std::memory_order_relaxed); }

// Unsupported numbers are stored as 1252, so AnsiCodePage returns only numbers the conversions
// accept.
void SetAnsiCodePage(unsigned codePage) {
  gAnsiCodePage.store(EffectiveCodePage(codePage), std::memory_order_relaxed);
}

}  // namespace plat
