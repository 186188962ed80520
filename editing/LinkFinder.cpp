#include "editing/LinkFinder.h"

#include <atomic>
#include <vector>

namespace {

std::atomic<bool> gPhoneAvailable{true};

constexpr std::u16string_view kWebChars =
    u":&?.#*+/0123456789=@ABCDEFGHIJKLMNOPQRSTUVWXYZ^_`abcdefghijklmnopqrstuvwxyz|~";
constexpr std::u16string_view kMailChars =
    u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-=+_^&.~*'?/@{}~";
constexpr std::u16string_view kPhoneStart = u"0123456789+()";
constexpr std::u16string_view kPhoneChars = u"0123456789-.+() ";

bool In(std::u16string_view set, char16_t c) { return set.find(c) != std::u16string_view::npos; }
bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

struct Range {
  size_t start;
  size_t end;  // exclusive
};

class Scanner {
 public:
  explicit Scanner(std::u16string& text) : text_(text) {}

  int flags = 0;

  void ConvertBreaks() {
    std::u16string out;
    out.reserve(text_.size());
    for (size_t i = 0; i < text_.size(); ++i) {
      if (text_[i] == u'\r' && i + 1 < text_.size() && text_[i + 1] == u'\n') {
        out += u"<br />";
        ++i;
      } else if (text_[i] == u'\n') {
        out += u"<br />";
      } else {
        out += text_[i];
      }
    }
    text_.swap(out);
  }

  void FindWeb() {
    size_t pos = 0;
    while (pos < text_.size()) {
      const size_t dot = text_.find(u'.', pos);
      if (dot == std::u16string::npos) return;
      size_t start = dot;
      while (start > pos && In(kWebChars, text_[start - 1])) --start;
      size_t last = dot;  // inclusive
      while (last + 1 < text_.size() && In(kWebChars, text_[last + 1])) ++last;
      const std::u16string_view token(text_.data() + start, last - start + 1);
      const size_t d = start + token.rfind(u'.');
      size_t e = last;
      const size_t slash = text_.find(u'/', d + 1);
      if (slash != std::u16string::npos && slash <= last) e = slash;
      bool ok = e > d + 1;
      for (size_t i = d + 1; ok && i < e; ++i) ok = IsLetter(text_[i]);
      if (!ok || token.find(u'@') != std::u16string_view::npos) {
        pos = last + 1;
        continue;
      }
      const bool hasScheme = token.substr(0, 4) == u"http" || token.substr(0, 4) == u"HTTP";
      std::u16string link = hasScheme ? u"<a href=\"" : u"<a href=\"http://";
      link.append(token).append(u"\">").append(token).append(u"</a>");
      pos = Replace(start, last + 1, link);
      flags |= kFoundWeb;
    }
  }

  void FindMail() {
    size_t pos = 0;
    while (pos < text_.size()) {
      const size_t at = text_.find(u'@', pos);
      if (at == std::u16string::npos) return;
      const size_t dot = text_.find(u'.', at + 1);
      if (dot == std::u16string::npos) return;
      // The run after the dot; a full stop that ends it is no part of the address.
      size_t e = dot;
      while (e + 1 < text_.size() && In(kMailChars, text_[e + 1])) ++e;
      while (e > dot && text_[e] == u'.') --e;
      // Everything from the "@" to the dot must belong to the address too.
      bool ok = true;
      for (size_t i = at + 1; ok && i < dot; ++i) ok = In(kMailChars, text_[i]);
      size_t d = dot;
      for (size_t i = dot; i <= e; ++i) {
        if (text_[i] == u'.') d = i;
      }
      ok = ok && e > d + 1;
      for (size_t i = d + 1; ok && i < e; ++i) ok = IsLetter(text_[i]);
      size_t start = at;
      while (start > pos && In(kMailChars, text_[start - 1])) --start;
      if (!ok || start == at) {
        pos = at + 1;
        continue;
      }
      const std::u16string_view address(text_.data() + start, e - start + 1);
      std::u16string link = u"<a href=\"mailto:";
      link.append(address).append(u"\">").append(address).append(u"</a>");
      pos = Replace(start, e + 1, link);
      flags |= kFoundMail;
    }
  }

  void FindPhone() {
    size_t pos = 0;
    while (pos < text_.size()) {
      const size_t begin = text_.find_first_of(kPhoneStart, pos);
      if (begin == std::u16string::npos) return;
      size_t end = begin;  // exclusive
      while (end < text_.size() && In(kPhoneChars, text_[end])) {
        if (text_[end] == u' ' && end + 1 < text_.size() && text_[end + 1] == u' ') break;
        ++end;
      }
      size_t a = begin, b = end;
      if (b - a <= 5) {
        pos = end;
        continue;
      }
      while (a < b && In(u"-.) ", text_[a])) ++a;
      while (b > a && In(u"-.+( ", text_[b - 1])) --b;
      size_t digits = 0;
      for (size_t i = a; i < b; ++i) digits += IsDigit(text_[i]) ? 1 : 0;
      const size_t length = b - a;
      if (digits <= 5 || digits * 10 <= length * 6 || InsideLink(a, b)) {
        pos = end;
        continue;
      }
      const std::u16string_view number(text_.data() + a, length);
      std::u16string link = u"<a href=\"tel:";
      link.append(number).append(u"\">").append(number).append(u"</a>");
      pos = Replace(a, b, link);
      flags |= kFoundPhone;
    }
  }

 private:
  // Replaces [start, end) by the link, records its range and shifts the ranges
  // after it; returns the position after the link.
  size_t Replace(size_t start, size_t end, const std::u16string& link) {
    text_.replace(start, end - start, link);
    const std::ptrdiff_t shift =
        static_cast<std::ptrdiff_t>(link.size()) - static_cast<std::ptrdiff_t>(end - start);
    for (Range& r : ranges_) {
      if (r.start >= end) {
        r.start = static_cast<size_t>(static_cast<std::ptrdiff_t>(r.start) + shift);
        r.end = static_cast<size_t>(static_cast<std::ptrdiff_t>(r.end) + shift);
      }
    }
    ranges_.push_back(Range{start, start + link.size()});
    return start + link.size();
  }

  bool InsideLink(size_t a, size_t b) const {
    for (const Range& r : ranges_) {
      if (a >= r.start && b <= r.end) return true;
    }
    return false;
  }

  std::u16string& text_;
  std::vector<Range> ranges_;
};

}  // namespace

bool Linkify(std::u16string& text, bool withBreaks, bool phoneAvailable, int* foundFlags) {
  Scanner scanner(text);
  try {
    if (withBreaks) scanner.ConvertBreaks();
    scanner.FindWeb();
    scanner.FindMail();
    if (phoneAvailable) scanner.FindPhone();
  } catch (const std::exception&) {
    if (foundFlags) *foundFlags = scanner.flags;
    return false;
  }
  if (foundFlags) *foundFlags = scanner.flags;
  return true;
}

int DetectLinks(std::u16string_view text, bool phoneAvailable) {
  std::u16string copy(text);
  int flags = 0;
  Linkify(copy, false, phoneAvailable, &flags);
  return flags;
}

int DetectLinks(std::u16string_view text) { return DetectLinks(text, PhoneLinksAvailable()); }

void SetPhoneLinksAvailable(bool available) { gPhoneAvailable.store(available); }
bool PhoneLinksAvailable() { return gPhoneAvailable.load(); }
