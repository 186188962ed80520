// UTF-16 program text and the UTF-8 bridge to Linux.
//
// The program's strings are UTF-16 in char16_t (never wchar_t, which is 32-bit
// here). Everything that leaves for Linux (file names, terminal output, library
// calls) goes through these two conversions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

// Converts UTF-16 to UTF-8. Unpaired surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view text);

// Converts UTF-8 to UTF-16. Malformed sequences become U+FFFD, one per bad byte run.
std::u16string FromUtf8(std::string_view text);

// Whether bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF).
bool IsValidUtf8(std::string_view text);

// Length of a terminated UTF-16 text; 0 for null.
std::size_t TextLength(const char16_t* text);

// Compares two texts without case (simple case folding, full Unicode).
int CompareNoCase(std::u16string_view a, std::u16string_view b);
bool EqualNoCase(std::u16string_view a, std::u16string_view b);
// The text with its case folded as CompareNoCase folds it: two texts are equal
// without case exactly when their folded forms are equal, and CompareNoCase
// orders texts as their folded forms compare unit by unit (keys for lookups
// and sorting).
std::u16string FoldCase(std::u16string_view text);

}  // namespace plat
