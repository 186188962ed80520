#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/LinkFinder.h"
#include "platform/text/Utf.h"

namespace {

std::string Linked(const char16_t* text, bool withBreaks = false, int* flags = nullptr) {
  std::u16string t = text;
  int found = 0;
  EXPECT_TRUE(Linkify(t, withBreaks, true, &found));
  if (flags) *flags = found;
  return plat::ToUtf8(t);
}

}  // namespace

TEST(LinkFinder, DetectsKinds) {
  struct Case {
    const char16_t* text;
    int flags;
  } cases[] = {
      {u"", 0},
      {u"Lunch with Anna", 0},
      {u"see www.example.org/page", kFoundWeb},
      {u"http://example.com", kFoundWeb},
      {u"example.c", 0},     // one letter after the last dot
      {u"version 2.5a", 0},  // a digit before the last character
      {u"file.t1x", 0},
      {u"mail anna@example.com.", kFoundMail},
      {u"@example.com", 0},               // nothing before the "@"
      {u"anna@example", 0},               // no dot after the "@"
      {u"anna@ex ample.com", kFoundWeb},  // the blank ends the address; ample.com is a web address
      {u"call +1 (555) 123-4567 now", kFoundPhone},
      {u"on 10.5.2006", 0},   // a date with dots is no number
      {u"on 2006-05-10", 0},  // nor one written year first
      {u"on 10.5.06 call 030.123.4567", kFoundPhone},
      {u"code 12345", 0},                         // five digits alone
      {u"1 2 3 4 5 6 7", 0},                      // digits are not more than 6 tenths
      {u"12  34  56  78", 0},                     // double blanks end a number
      {u"www.example.org/123456789", kFoundWeb},  // the digits are inside the web link
      {u"anna@example.com 0301234567 www.x.org", kFoundWeb | kFoundMail | kFoundPhone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DetectLinks(c.text, true), c.flags) << plat::ToUtf8(c.text);
  }
  EXPECT_EQ(DetectLinks(u"call 0301234567", false), 0);  // no phone: numbers are not looked for
  EXPECT_EQ(DetectLinks(u"call 0301234567 or x@y.org", false), kFoundMail);
}

TEST(LinkFinder, WritesLinks) {
  EXPECT_EQ(Linked(u"see www.example.org/page"),
            "see <a href=\"http://www.example.org/page\">www.example.org/page</a>");
  EXPECT_EQ(Linked(u"http://example.com x"), "<a href=\"http://example.com\">http://example.com</a> x");
  EXPECT_EQ(Linked(u"HTTP://EXAMPLE.COM"), "<a href=\"HTTP://EXAMPLE.COM\">HTTP://EXAMPLE.COM</a>");
  EXPECT_EQ(Linked(u"write anna@example.com."),
            "write <a href=\"mailto:anna@example.com\">anna@example.com</a>.");
  EXPECT_EQ(Linked(u"Tel +1 (555) 123-4567."),
            "Tel <a href=\"tel:+1 (555) 123-4567\">+1 (555) 123-4567</a>.");
  // A leading bracket stays (only "-", ".", ")" and blanks are trimmed in front), and so does a closing one.
  EXPECT_EQ(Linked(u"(0301234567)"), "<a href=\"tel:(0301234567)\">(0301234567)</a>");
  EXPECT_EQ(Linked(u"- 0301234567-("), "- <a href=\"tel:0301234567\">0301234567</a>-(");
  // Two numbers separated by a double blank are two links.
  EXPECT_EQ(Linked(u"0301234567  0409876543"),
            "<a href=\"tel:0301234567\">0301234567</a>  <a href=\"tel:0409876543\">0409876543</a>");
  int flags = 0;
  EXPECT_EQ(Linked(u"a\r\nb\nwww.x.org", true, &flags),
            "a<br />b<br /><a href=\"http://www.x.org\">www.x.org</a>");
  EXPECT_EQ(flags, kFoundWeb);
  // Text without links and text with percent signs stay as they are.
  EXPECT_EQ(Linked(u"100% %s done"), "100% %s done");
}

TEST(LinkFinder, EscapesTextAndLinksSoNothingLeavesItsPlace) {
  // Text around links is escaped; a link's target and text are escaped too.
  EXPECT_EQ(Linked(u"<script>alert(1)</script> x"), "&lt;script&gt;alert(1)&lt;/script&gt; x");
  EXPECT_EQ(Linked(u"\"><img src=x onerror=alert(1)>"), "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;");
  EXPECT_EQ(Linked(u"www.example.org/?a=1&b=2 <b>"),
            "<a href=\"http://www.example.org/?a=1&amp;b=2\">www.example.org/?a=1&amp;b=2</a> &lt;b&gt;");
  EXPECT_EQ(Linked(u"o'neil@example.com"),
            "<a href=\"mailto:o&#39;neil@example.com\">o&#39;neil@example.com</a>");
  // Breaks between escaped pieces.
  EXPECT_EQ(Linked(u"a<b\r\nc&d", true), "a&lt;b<br />c&amp;d");
}

TEST(LinkFinder, RangesOnThePlainText) {
  const std::u16string text = u"mail a@b.org or www.c.com, tel 0301234567";
  const std::vector<FoundLink> links = FindLinks(text, true);
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(text.substr(links[0].start, links[0].end - links[0].start), u"a@b.org");
  EXPECT_EQ(links[0].kind, kFoundMail);
  EXPECT_EQ(text.substr(links[1].start, links[1].end - links[1].start), u"www.c.com");
  EXPECT_EQ(links[2].kind, kFoundPhone);
  EXPECT_EQ(LinkTarget(u"www.c.com", kFoundWeb), u"http://www.c.com");
  EXPECT_EQ(LinkTarget(u"https://c.com", kFoundWeb), u"https://c.com");
}

TEST(LinkFinder, NoTextEverOpensAnElementOrLeavesAnAttribute) {
  // Texts of the characters that matter, in every order a small generator
  // makes: after taking out the links' own markup, no "<", ">" or '"' is left.
  const char16_t alphabet[] = u"<>\"'&@.:/ -+()0123456789wxyz\r\nhtp";
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int round = 0; round < 3000; ++round) {
    std::u16string text;
    const int length = static_cast<int>(next() % 40);
    for (int i = 0; i < length; ++i) text += alphabet[next() % (sizeof(alphabet) / sizeof(char16_t) - 1)];
    std::u16string html = text;
    ASSERT_TRUE(Linkify(html, true, true, nullptr));
    // Reads the page piece by piece: outside the markup no "<", ">" or '"';
    // every link's target ends at its own quote and holds none of them.
    const std::u16string_view h(html);
    std::size_t at = 0;
    bool inLink = false;
    bool wellFormed = true;
    while (at < h.size() && wellFormed) {
      if (h.substr(at, 6) == u"<br />") {
        at += 6;
      } else if (!inLink && h.substr(at, 9) == u"<a href=\"") {
        const std::size_t close = h.find(u'"', at + 9);
        wellFormed = close != std::u16string_view::npos && h.substr(close, 2) == u"\">" &&
                     h.substr(at + 9, close - at - 9).find_first_of(u"<>") == std::u16string_view::npos;
        at = close + 2;
        inLink = true;
      } else if (inLink && h.substr(at, 4) == u"</a>") {
        at += 4;
        inLink = false;
      } else {
        wellFormed = h[at] != u'<' && h[at] != u'>' && h[at] != u'"';
        ++at;
      }
    }
    EXPECT_TRUE(wellFormed && !inLink) << plat::ToUtf8(text) << " -> " << plat::ToUtf8(html);
  }
}
