/*
 * Answers wrap requests from a map keyed by the text, so only texts not yet seen at the current
 * font and width are measured.
 */
#include "views/TextWrapCache.h"

const std::vector<plat::gdi::TextLine>& CTextWrapCache::Wrap(const plat::gdi::FontPtr& font,
                                                             std::u16string_view text, int width) {
  // A full map is emptied too, which keeps its size bounded; later requests measure their texts
  // again.
  if (font != font_ || width != width_ || lines_.size() >= kMost) {
    lines_.clear();
    font_ = font;
    width_ = width;
  }
  auto it = lines_.find(std::u16string(text));
  if (it == lines_.end())
    it = lines_.emplace(std::u16string(text), plat::gdi::WrapText(*font, text, width)).first;
  return it->second;
}
