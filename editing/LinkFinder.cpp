/*
 * Finds web addresses, mail addresses and phone numbers in plain text. A Scanner keeps its links
 * sorted by start and free of overlaps. FindLinks runs the web pass first, then mail, then phone,
 * so an earlier pass wins: the mail and phone passes drop any candidate that overlaps a link
 * already found. Linkify rebuilds the text as escaped HTML with one anchor per link, DetectLinks
 * only ORs the kinds together, and an atomic flag holds the device-wide phone setting.
 */
#include "editing/LinkFinder.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>

#include "editing/HtmlText.h"

namespace {

// True until the start-up code sets it.
std::atomic<bool> gPhoneAvailable{true};

// The set holds '@', so a mail address can fall inside a web token; the web pass rejects such
// tokens.
constexpr std::u16string_view kWebChars =
    u":&?.#*+/0123456789=@ABCDEFGHIJKLMNOPQRSTUVWXYZ^_`abcdefghijklmnopqrstuvwxyz|~";
constexpr std::u16string_view kMailChars =
    u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-=+_^&.~*'?/@{}~";
constexpr std::u16string_view kPhoneStart = u"0123456789+()";
// Unlike the start set, it allows '-', '.' and single spaces inside a number.
constexpr std::u16string_view kPhoneChars = u"0123456789-.+() ";

bool In(std::u16string_view set, char16_t c) { return set.find(c) != std::u16string_view::npos; }
bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// A date in digits: d.m.y or m.d.y with dots (one or two digits, then a year
// of two or four), or y-m-d with hyphens.
bool LooksLikeDate(std::u16string_view s) {
  // For example "10.5.2006" gives groups 2,1,4 with dots, and "2006-05-10" gives 4,2,2 with
  // hyphens.
  for (char16_t sep : {u'.', u'-'}) {
    std::vector<std::size_t> groups;
    std::size_t run = 0;
    bool ok = true;
    for (char16_t c : s) {
      if (IsDigit(c)) {
        ++run;
      } else if (c == sep && run > 0) {
        groups.push_back(run);
        run = 0;
      } else {
        ok = false;
        break;
      }
    }
    // A trailing separator leaves run at 0 and rejects too.
    if (!ok || run == 0) continue;
    groups.push_back(run);
    if (groups.size() != 3) continue;
    auto small = [](std::size_t n) { return n >= 1 && n <= 2; };
    if (sep == u'.' && small(groups[0]) && small(groups[1]) && (groups[2] == 2 || groups[2] == 4))
      return true;
    // This year-first form is accepted with either separator, so "2006.5.10" also counts as a
    // date.
    if (groups[0] == 4 && small(groups[1]) && small(groups[2])) return true;
  }
  return false;
}

class Scanner {
 public:
  explicit Scanner(std::u16string_view text) : text_(text) {}

  std::vector<FoundLink> links;
  int flags = 0;

  void FindWeb() {
    std::size_t pos = 0;
    while (pos < text_.size()) {
      // Each dot seeds a token that grows left and right over web characters; it never grows back
      // past pos into the previous token.
      const std::size_t dot = text_.find(u'.', pos);
      if (dot == std::u16string_view::npos) return;
      std::size_t start = dot;
      while (start > pos && In(kWebChars, text_[start - 1])) --start;
      std::size_t last = dot;  // inclusive
      while (last + 1 < text_.size() && In(kWebChars, text_[last + 1])) ++last;
      const std::u16string_view token = text_.substr(start, last - start + 1);
      // The last dot of the token marks the top-level part, which must be letters.
      const std::size_t d = start + token.rfind(u'.');
      std::size_t e = last;
      // The first "/" after the last dot, looked for inside the token only.
      const std::size_t slash = token.find(u'/', d + 1 - start);
      if (slash != std::u16string_view::npos) e = start + slash;
      bool ok = e > d + 1;
      for (std::size_t i = d + 1; ok && i < e; ++i) ok = IsLetter(text_[i]);
      // Tokens holding '@' are left for the mail pass.
      if (ok && token.find(u'@') == std::u16string_view::npos) Add(start, last + 1, kFoundWeb);
      // Moving past the token stops its other dots from being seeded again.
      pos = last + 1;
    }
  }

  void FindMail() {
    std::size_t pos = 0;
    while (pos < text_.size()) {
      const std::size_t at = text_.find(u'@', pos);
      if (at == std::u16string_view::npos) return;
      // Only the first dot after the '@' is used; no dot after it ends the whole search.
      const std::size_t dot = text_.find(u'.', at + 1);
      if (dot == std::u16string_view::npos) return;
      // The run after the dot; a full stop that ends it is no part of the address.
      std::size_t e = dot;
      while (e + 1 < text_.size() && In(kMailChars, text_[e + 1])) ++e;
      while (e > dot && text_[e] == u'.') --e;
      // Everything from the "@" to the dot must belong to the address too.
      bool ok = true;
      for (std::size_t i = at + 1; ok && i < dot; ++i) ok = In(kMailChars, text_[i]);
      std::size_t d = dot;
      // d ends at the run's last dot, whose tail is tested for letters below.
      for (std::size_t i = dot; i <= e; ++i) {
        if (text_[i] == u'.') d = i;
      }
      ok = ok && e > d + 1;
      for (std::size_t i = d + 1; ok && i < e; ++i) ok = IsLetter(text_[i]);
      std::size_t start = at;
      while (start > pos && In(kMailChars, text_[start - 1])) --start;
      // The address needs at least one character before the '@' and must not touch a web link.
      if (!ok || start == at || Overlaps(start, e + 1)) {
        // Retrying from the next character lets a later '@' be tried.
        pos = at + 1;
        continue;
      }
      Add(start, e + 1, kFoundMail);
      // The character right after the address is skipped as well.
      pos = e + 2;
    }
  }

  void FindPhone() {
    std::size_t pos = 0;
    while (pos < text_.size()) {
      const std::size_t begin = text_.find_first_of(kPhoneStart, pos);
      if (begin == std::u16string_view::npos) return;
      std::size_t end = begin;  // exclusive
      while (end < text_.size() && In(kPhoneChars, text_[end])) {
        // Two spaces in a row end a number.
        if (text_[end] == u' ' && end + 1 < text_.size() && text_[end + 1] == u' ') break;
        ++end;
      }
      // The position always moves on by at least one character, even when the run is empty.
      pos = std::max(end, begin + 1);
      std::size_t a = begin, b = end;
      // Runs of five characters or fewer are skipped before trimming.
      if (b - a <= 5) continue;
      while (a < b && In(u"-.) ", text_[a])) ++a;
      while (b > a && In(u"-.+( ", text_[b - 1])) --b;
      std::size_t digits = 0;
      for (std::size_t i = a; i < b; ++i) digits += IsDigit(text_[i]) ? 1 : 0;
      const std::size_t length = b - a;
      // More than five digits are needed, and digits must be over 60% of the trimmed length:
      // "(030) 1234-567" has 10 digits in 14 characters, and 100 > 84 passes.
      if (digits <= 5 || digits * 10 <= length * 6 || Overlaps(a, b) ||
          LooksLikeDate(text_.substr(a, length)))
        continue;
      Add(a, b, kFoundPhone);
    }
  }

 private:
  // The links stay sorted by start and never overlap, so only the neighbours
  // of a position need a look.
  void Add(std::size_t start, std::size_t end, int kind) {
    // Inserting at the lower bound of the start keeps the list sorted.
    const auto at = std::lower_bound(links.begin(), links.end(), start,
                                     [](const FoundLink& l, std::size_t s) { return l.start < s; });
    links.insert(at, FoundLink{start, end, kind});
    flags |= kind;
  }
  bool Overlaps(std::size_t a, std::size_t b) const {
    auto at = std::lower_bound(links.begin(), links.end(), a,
                               [](const FoundLink& l, std::size_t s) { return l.start < s; });
    // A link starting inside [a, b) overlaps, as does the previous link when it ends after a.
    if (at != links.end() && at->start < b) return true;
    if (at != links.begin() && std::prev(at)->end > a) return true;
    return false;
  }

  std::u16string_view text_;
};

}  // namespace

std::vector<FoundLink> FindLinks(std::u16string_view text, bool phoneAvailable) {
  Scanner scanner(text);
  scanner.FindWeb();
  scanner.FindMail();
  if (phoneAvailable) scanner.FindPhone();
  return scanner.links;
}

std::u16string LinkTarget(std::u16string_view linkText, int kind) {
  std::u16string target;
  if (kind == kFoundWeb) {
    const std::u16string_view head = linkText.substr(0, 4);
    if (head != u"http" && head != u"HTTP") target = u"http://";
  } else if (kind == kFoundMail) {
    target = u"mailto:";
  } else if (kind == kFoundPhone) {
    target = u"tel:";
  }
  target.append(linkText);
  return target;
}

bool Linkify(std::u16string& text, bool withBreaks, bool phoneAvailable, int* foundFlags) {
  auto plain = [withBreaks](std::u16string_view piece) {
    return withBreaks ? BreaksToHtml(piece) : EscapeHtml(piece);
  };
  std::vector<FoundLink> links;
  bool handled = true;
  // A failing scan leaves no links; the whole text is still escaped below and false is returned.
  try {
    links = FindLinks(text, phoneAvailable);
  } catch (const std::exception&) {
    links.clear();
    handled = false;
  }
  std::u16string out;
  out.reserve(text.size() + links.size() * 40);
  int flags = 0;
  std::size_t at = 0;
  const std::u16string_view all(text);
  for (const FoundLink& l : links) {
    // Text between links gets line breaks when asked; the link text itself is only escaped.
    out += plain(all.substr(at, l.start - at));
    const std::u16string_view shown = all.substr(l.start, l.end - l.start);
    // The target is escaped as well, so it cannot leave the href attribute.
    Fill(out, u"<a href=\"%s\">%s</a>", {EscapeHtml(LinkTarget(shown, l.kind)), EscapeHtml(shown)});
    flags |= l.kind;
    at = l.end;
  }
  out += plain(all.substr(at));
  // The HTML replaces the caller's text.
  text.swap(out);
  if (foundFlags) *foundFlags = flags;
  return handled;
}

int DetectLinks(std::u16string_view text, bool phoneAvailable) {
  int flags = 0;
  for (const FoundLink& l : FindLinks(text, phoneAvailable)) flags |= l.kind;
  return flags;
}

// Uses the device-wide setting instead of an argument.
int DetectLinks(std::u16string_view text) { return DetectLinks(text, PhoneLinksAvailable()); }

void SetPhoneLinksAvailable(bool available) { gPhoneAvailable.store(available); }
bool PhoneLinksAvailable() { return gPhoneAvailable.load(); }
