/*
 * Turns plain text into HTML-ready text and fills page patterns. EscapeHtml replaces the five
 * markup characters with character references. BreaksToHtml cuts the text at each LF, escapes each
 * line through EscapeHtml and joins the lines with "<br />". Fill walks a pattern once, copying
 * ordinary characters into out and taking the arguments strictly in order, one per %s, %d or %06x.
 */
#include "editing/HtmlText.h"

#include <vector>

std::u16string EscapeHtml(std::u16string_view text) {
  std::u16string out;
  // The extra eighth is only a first guess at the growth from replacements; the string still grows
  // past it when needed.
  out.reserve(text.size() + text.size() / 8);
  for (char16_t c : text) {
    switch (c) {
      case u'&':
        out += u"&amp;";
        break;
      case u'<':
        out += u"&lt;";
        break;
      case u'>':
        out += u"&gt;";
        break;
      case u'"':
        out += u"&quot;";
        break;
      case u'\'':
        out += u"&#39;";
        break;
      default:
        out += c;
        break;
    }
  }
  return out;
}

std::u16string BreaksToHtml(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t from = 0;
  // The loop runs one step past the end so the text after the last LF is written too.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != u'\n') continue;
    std::size_t end = i;
    // A CR is dropped only in front of an LF; a lone CR at the very end stays in the text. For
    // example "a\r\nb" gives "a<br />b".
    if (end > from && i < text.size() && text[end - 1] == u'\r') --end;
    out += EscapeHtml(text.substr(from, end - from));
    // No break follows the last line, so "a\n" gives "a<br />" followed by an empty line.
    if (i < text.size()) out += u"<br />";
    from = i + 1;
  }
  return out;
}

void Fill(std::u16string& out, std::u16string_view pattern, std::initializer_list<FillArg> args) {
  const FillArg* next = args.begin();
  // Returns null once the arguments run out, which leaves the placeholder empty.
  auto take = [&]() -> const FillArg* { return next != args.end() ? next++ : nullptr; };
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char16_t c = pattern[i];
    // A '%' as the pattern's last character is copied as it is.
    if (c != u'%' || i + 1 >= pattern.size()) {
      out += c;
      continue;
    }
    const std::u16string_view rest = pattern.substr(i + 1);
    if (rest[0] == u'%') {
      out += u'%';
      i += 1;
    } else if (rest[0] == u's') {
      // The argument is used up even when its type does not match, so the next placeholder gets
      // the argument after it.
      if (const FillArg* a = take(); a && std::holds_alternative<std::u16string_view>(*a))
        out += std::get<std::u16string_view>(*a);
      i += 1;
    } else if (rest[0] == u'd') {
      if (const FillArg* a = take(); a && std::holds_alternative<std::int64_t>(*a)) {
        const std::string digits = std::to_string(std::get<std::int64_t>(*a));
        out.append(digits.begin(), digits.end());
      }
      i += 1;
    } else if (rest.substr(0, 3) == u"06x") {
      if (const FillArg* a = take(); a && std::holds_alternative<std::int64_t>(*a)) {
        // Only the low 24 bits are kept, so 0x12345678 gives "345678".
        const auto v = static_cast<std::uint32_t>(std::get<std::int64_t>(*a)) & 0xFFFFFFu;
        static constexpr char16_t kHex[] = u"0123456789abcdef";
        for (int shift = 20; shift >= 0; shift -= 4) out += kHex[(v >> shift) & 0xF];
      }
      i += 3;
    } else {
      // An unknown specifier copies only the '%'; the next iteration copies the following
      // character, and no argument is taken.
      out += c;
    }
  }
}
