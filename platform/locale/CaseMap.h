// Character classes and upper case through ICU, for matching typed keys
// against texts: the result keeps one UTF-16 unit per unit of the text, so
// positions in the mapped text are positions in the original.
//
// Every function is safe to call from any thread.
#pragma once

#include <string>
#include <string_view>

namespace plat::locale {

// The text in upper case by the rules of a locale ("tr-TR" maps i to İ).
// A character whose upper case would take another number of units (ß, ŉ)
// keeps its simple (one-unit) upper case. An empty id uses the current locale.
std::u16string UpperCase(std::u16string_view text, const std::string& localeId = "");

// Whether a UTF-16 unit is a letter or a decimal digit (any script).
bool IsLetterOrDigit(char16_t unit);

}  // namespace plat::locale
