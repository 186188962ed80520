// CTextWrapCache: the soft line breaks of texts in one font at one width,
// remembered, so that laying a long list out again (after a store change to
// one item, say) measures only the texts it has not met before. A new font or
// width forgets everything; so does growing beyond kMost texts.
//
// Not shared by itself: it belongs to a list painter and is used under the
// painter's lock (its view's data lock).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/gdi/Font.h"
#include "platform/gdi/Text.h"

class CTextWrapCache {
 public:
  static constexpr std::size_t kMost = 20000;

  // plat::gdi::WrapText (font, text, width), from memory when it was asked before.
  const std::vector<plat::gdi::TextLine>& Wrap(const plat::gdi::FontPtr& font, std::u16string_view text,
                                               int width);
  std::size_t Size() const { return lines_.size(); }

 private:
  plat::gdi::FontPtr font_;  // held, so that its address names it while remembered
  int width_ = -1;
  std::unordered_map<std::u16string, std::vector<plat::gdi::TextLine>> lines_;
};
