#include "views/SearchMatcher.h"

#include <algorithm>

#include "platform/text/Utf.h"

namespace {

bool IsAscii(std::u16string_view text) {
  for (char16_t c : text)
    if (c >= 0x80) return false;
  return true;
}

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c; }

}  // namespace

CSearchMatcher::CSearchMatcher(std::u16string_view text, bool beginsWith)
    : length_(text.size()),
      folded_(plat::FoldCase(text)),
      asciiText_(IsAscii(folded_)),
      beginsWith_(beginsWith) {}

bool CSearchMatcher::Matches(std::u16string_view field) {
  if (folded_.empty() || field.empty() || field.size() < length_) return false;
  if (asciiText_ && IsAscii(field)) {
    // Only ASCII on both sides: folding is lower-casing, compared in place.
    auto same = [](char16_t fieldUnit, char16_t textUnit) { return LowerAscii(fieldUnit) == textUnit; };
    if (beginsWith_) return std::equal(field.begin(), field.begin() + folded_.size(), folded_.begin(), same);
    return std::search(field.begin(), field.end(), folded_.begin(), folded_.end(), same) != field.end();
  }
  return MatchesFolded(field);
}

bool CSearchMatcher::MatchesFolded(std::u16string_view field) {
  if (beginsWith_) {
    // Folding never makes a text shorter: as many units of the field as the
    // folded text has are enough (a surrogate pair is kept whole).
    std::size_t take = std::min(field.size(), folded_.size());
    if (take < field.size() && take > 0 && field[take - 1] >= 0xD800 && field[take - 1] <= 0xDBFF) ++take;
    buffer_ = plat::FoldCase(field.substr(0, take));
    return std::u16string_view(buffer_).substr(0, folded_.size()) == folded_;
  }
  buffer_ = plat::FoldCase(field);
  return buffer_.find(folded_) != std::u16string::npos;
}
