/*
 * Measures, wraps and hit-tests UTF-16 text with Pango layouts built from a Font. ConvertText
 * encodes UTF-8 and records the byte offset of every UTF-16 unit, so Pango positions map back
 * through byteOf and UnitAt. Single-line measuring first flattens line breaks into blanks,
 * CaretPositions feeds OffsetAtX and FitCount, and EllipsizeEnd searches with MeasureText. Each
 * layout comes from MakeLayout and is unreffed by the function that made it.
 */
#include "platform/gdi/Text.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/CairoAccess.h"

namespace plat::gdi {
namespace detail {

// An exact offset gives its unit, an offset inside a multi-byte character gives that character's
// unit, and one past the end gives the last entry. E.g. u"aé" has byteOf {0, 1, 3}, so byte 2 maps
// to 1 and byte 3 to 2; a surrogate pair resolves to its high unit.
std::size_t Utf8Text::UnitAt(int byte) const {
  auto it = std::lower_bound(byteOf.begin(), byteOf.end(), byte);
  if (it == byteOf.end()) return byteOf.size() - 1;
  if (*it != byte && it != byteOf.begin()) --it;
  return static_cast<std::size_t>(it - byteOf.begin());
}

Utf8Text ConvertText(std::u16string_view text) {
  Utf8Text out;
  out.bytes.reserve(text.size() + 8);
  // One entry per UTF-16 unit plus a final entry holding the total byte length.
  out.byteOf.resize(text.size() + 1);
  auto put = [&out](char32_t c) {
    if (c < 0x80) {
      out.bytes.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.bytes.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.bytes.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.bytes.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.bytes.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    out.byteOf[i] = static_cast<int>(out.bytes.size());
    char16_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      char32_t c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      put(c);
      out.byteOf[i + 1] = out.byteOf[i];  // the low half belongs to the pair
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      // A lone surrogate becomes U+FFFD, three bytes, so every unit still gets its own offset.
      put(0xFFFD);
    } else if (u == 0) {
      put(u' ');  // Pango stops at NUL; it is shown as a blank
    } else {
      put(u);
    }
  }
  out.byteOf[text.size()] = static_cast<int>(out.bytes.size());
  return out;
}

PangoLayout* MakeLayout(const Font& font, const std::string& utf8) {
  // The subpixel context is used only for kFontQualityClearType; every other quality draws
  // greyscale.
  PangoLayout* layout = pango_layout_new(ThreadContext(font.Desc().quality == kFontQualityClearType));
  pango_layout_set_font_description(layout, font.impl()->desc);
  if (font.Desc().underline || font.Desc().strikeOut) {
    PangoAttrList* attrs = pango_attr_list_new();
    if (font.Desc().underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font.Desc().strikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  // The caller owns the layout and must unref it.
  return layout;
}

int LayoutBaseline(PangoLayout* layout) {
  return static_cast<int>(std::lround(pango_layout_get_baseline(layout) / double(PANGO_SCALE)));
}

}  // namespace detail

namespace {

// U+2028 is not counted, so WrapText never marks it as a hard break, though Flatten still blanks
// it.
bool IsBreak(char16_t c) { return c == u'\r' || c == u'\n' || c == 0x2029; }

// One line: line breaks become blanks (same length, so offsets stay).
std::u16string Flatten(std::u16string_view text) {
  std::u16string s(text);
  for (char16_t& c : s)
    if (IsBreak(c) || c == 0x2028) c = u' ';
  return s;
}

int LineWidth(const Font& font, const detail::Utf8Text& t) {
  PangoLayout* layout = detail::MakeLayout(font, t.bytes);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  // Rounds up so that a partly covered last pixel counts, e.g. a right edge at 10.2 pixels gives
  // 11.
  return PANGO_PIXELS_CEIL(logical.x + logical.width);
}

}  // namespace

Size MeasureText(const Font& font, std::u16string_view text) {
  if (text.empty()) return Size{0, font.Metrics().height};
  detail::Utf8Text t = detail::ConvertText(Flatten(text));
  return Size{LineWidth(font, t), font.Metrics().height};
}

std::vector<TextLine> WrapText(const Font& font, std::u16string_view text, int width) {
  std::vector<TextLine> lines;
  if (text.empty()) {
    lines.push_back(TextLine{});
    return lines;
  }
  detail::Utf8Text t = detail::ConvertText(text);
  PangoLayout* layout = detail::MakeLayout(font, t.bytes);
  // With a width of 0 or less no wrap width is set, and lines end only at breaks in the text.
  if (width > 0) {
    pango_layout_set_width(layout, width * PANGO_SCALE);
    // WORD_CHAR breaks between words and splits a word only when that word alone does not fit.
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
  for (GSList* l = pango_layout_get_lines_readonly(layout); l; l = l->next) {
    auto* line = static_cast<PangoLayoutLine*>(l->data);
    TextLine out;
    out.start = t.UnitAt(line->start_index);
    std::size_t end = t.UnitAt(line->start_index + line->length);
    if (end < out.start) end = out.start;
    out.length = end - out.start;
    out.hardBreak = end < text.size() && IsBreak(text[end]);
    std::size_t trimmed = end;
    while (trimmed > out.start && (text[trimmed - 1] == u' ' || text[trimmed - 1] == u'\t')) --trimmed;
    // Trailing blanks and tabs are left out, and the rest is measured again as a single line.
    out.width = trimmed > out.start ? MeasureText(font, text.substr(out.start, trimmed - out.start)).cx : 0;
    lines.push_back(out);
  }
  g_object_unref(layout);
  if (lines.empty()) lines.push_back(TextLine{});
  return lines;
}

int WrappedTextHeight(const Font& font, std::u16string_view text, int width) {
  // E.g. 3 lines at a cell height of 15 give 45; external leading is not added.
  return static_cast<int>(WrapText(font, text, width).size()) * font.Metrics().height;
}

std::vector<int> CaretPositions(const Font& font, std::u16string_view text) {
  // Entry i is the x of unit i's leading edge and the last entry is the text's rounded-up right
  // end; empty text gives {0}.
  std::vector<int> xs(text.size() + 1, 0);
  if (text.empty()) return xs;
  detail::Utf8Text t = detail::ConvertText(Flatten(text));
  PangoLayout* layout = detail::MakeLayout(font, t.bytes);
  for (std::size_t i = 0; i < text.size(); ++i) {
    PangoRectangle pos;
    pango_layout_index_to_pos(layout, t.byteOf[i], &pos);
    // The low half of a pair shares the high half's byte offset, so both get the same x.
    xs[i] = static_cast<int>(std::lround(pos.x / double(PANGO_SCALE)));
  }
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  xs[text.size()] = PANGO_PIXELS_CEIL(logical.x + logical.width);
  g_object_unref(layout);
  return xs;
}

std::size_t OffsetAtX(const Font& font, std::u16string_view text, int x) {
  std::vector<int> xs = CaretPositions(font, text);
  std::size_t best = 0;
  // The nearest caret wins, and on a tie the earlier one stays: xs {0, 7, 14, 20} with x = 11
  // gives distances 11, 4, 3, 9, so 2.
  int bestDistance = std::abs(xs[0] - x);
  for (std::size_t i = 1; i < xs.size(); ++i) {
    // Skip the inside of surrogate pairs.
    if (i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF) continue;
    int d = std::abs(xs[i] - x);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

std::size_t FitCount(const Font& font, std::u16string_view text, int width) {
  if (text.empty() || width <= 0) return 0;
  std::vector<int> xs = CaretPositions(font, text);
  // Backs off from the end to the last caret within width, e.g. xs {0, 7, 14, 20} and width 15
  // give 2.
  std::size_t n = text.size();
  while (n > 0 && xs[n] > width) --n;
  while (n > 0 && n < text.size() && text[n] >= 0xDC00 && text[n] <= 0xDFFF) --n;
  return n;
}

std::u16string EllipsizeEnd(const Font& font, std::u16string_view text, int width) {
  if (MeasureText(font, text).cx <= width) return std::u16string(text);
  static constexpr std::u16string_view kDots = u"...";
  if (MeasureText(font, kDots).cx > width) return std::u16string();
  // The longest beginning that fits with the dots (widths grow with the length).
  std::size_t lo = 0, hi = text.size();
  while (lo < hi) {
    // Rounding mid up keeps lo moving, so the loop ends with lo the longest prefix that fits with
    // the dots.
    std::size_t mid = (lo + hi + 1) / 2;
    std::u16string candidate(text.substr(0, mid));
    candidate += kDots;
    if (MeasureText(font, candidate).cx <= width) lo = mid;
    else hi = mid - 1;
  }
  // Never end in half a surrogate pair.
  if (lo > 0 && text[lo - 1] >= 0xD800 && text[lo - 1] <= 0xDBFF) --lo;
  std::u16string out(text.substr(0, lo));
  out += kDots;
  return out;
}

}  // namespace plat::gdi
