/*
 * Upper-cases UTF-16 text through ICU so that the result has exactly one unit per input unit, and
 * classifies single units.
 */
#include "platform/locale/CaseMap.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "platform/locale/Locale.h"

namespace plat::locale {

namespace {

std::string IcuLocaleId(const std::string& id) {
  std::string out = id.empty() ? Current()->id : id;
  for (char& c : out) {
    if (c == '-') c = '_';
  }
  return out;
}

}  // namespace

std::u16string UpperCase(std::u16string_view text, const std::string& localeId) {
  if (text.empty()) return {};
  const std::string icuId = IcuLocaleId(localeId);
  // The buffer has room for twice the text plus four, since full upper-casing can grow it: ß
  // becomes SS, two units.
  std::u16string out(text.size() * 2 + 4, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = u_strToUpper(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                                 reinterpret_cast<const UChar*>(text.data()),
                                 static_cast<int32_t>(text.size()), icuId.c_str(), &status);
  if (U_SUCCESS(status) && static_cast<std::size_t>(n) == text.size()) {
    out.resize(text.size());
    return out;
  }
  // The whole text changed length: map unit by unit, each keeping its place.
  out.assign(text.begin(), text.end());
  // Each unit is mapped alone with the locale; if that gives more than one unit, u_toupper's
  // simple mapping is used, and a result outside the BMP leaves the unit unchanged.
  for (std::size_t i = 0; i < out.size(); ++i) {
    UChar one[4];
    UErrorCode s = U_ZERO_ERROR;
    const UChar in = static_cast<UChar>(text[i]);
    const int32_t m = u_strToUpper(one, 4, &in, 1, icuId.c_str(), &s);
    if (U_SUCCESS(s) && m == 1) {
      out[i] = static_cast<char16_t>(one[0]);
    } else {
      const UChar32 simple = u_toupper(in);
      out[i] = simple <= 0xFFFF ? static_cast<char16_t>(simple) : text[i];
    }
  }
  return out;
}

// Takes a single unit, so a letter outside the BMP, seen only as a surrogate half, does not count.
bool IsLetterOrDigit(char16_t unit) { return u_isalpha(unit) || u_isdigit(unit); }

}  // namespace plat::locale
