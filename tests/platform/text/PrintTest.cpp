/*
 * Tests the printf-style formatter over UTF-16 text and the UTF helpers. The formatter is checked
 * for widths, flags, precision and length prefixes, for truncation to a fixed buffer, and for
 * printing malformed directives as written. The UTF helpers are checked for replacing broken
 * input, validating UTF-8, and comparing and folding text without case.
 */
#include <gtest/gtest.h>

#include "platform/text/Print.h"
#include "platform/text/Utf.h"

namespace {

using plat::PrintToString;

TEST(Print, ConversionsAndFlags) {
  // Zero padding goes after the sign, so -42 in a width of five becomes -0042.
  EXPECT_EQ(PrintToString(u"%d|%5d|%-5d|%05d", 42, 42, 42, -42), u"42|   42|42   |-0042");
  EXPECT_EQ(PrintToString(u"%u %x %X %08X", 4294967295u, 255u, 255u, 0xBEEFu), u"4294967295 ff FF 0000BEEF");
  EXPECT_EQ(PrintToString(u"%c%c %%", u'a', u'\u00e9'), u"a\u00e9 %");
  EXPECT_EQ(PrintToString(u"[%s] [%6s] [%-4s] [%.2s]", u"abc", u"abc", u"ab", u"abc"), u"[abc] [   abc] [ab  ] [ab]");
  // A width is only a minimum, so %01d still prints 99 in full.
  EXPECT_EQ(PrintToString(u"%01d.%02d KB", 99, 98), u"99.98 KB");
  // 2024 is wider than 2 and is printed in full.
  EXPECT_EQ(PrintToString(u"%02d/%02d/%02d", 3, 11, 2024), u"03/11/2024");
  EXPECT_EQ(PrintToString(u"%ld %lld %I64d", -5L, -6LL, 7LL), u"-5 -6 7");
  // %S and %hs take narrow strings, read as UTF-8: the two bytes become é.
  EXPECT_EQ(PrintToString(u"%S and %hs", "narrow", "h\xc3\xa9"), u"narrow and h\u00e9");
  // * takes the width from the arguments, and a precision on %d sets the minimum number of digits.
  EXPECT_EQ(PrintToString(u"%*d|%.3d", 4, 7, 5), u"   7|005");
  EXPECT_EQ(PrintToString(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)");
  // The most negative int prints correctly.
  EXPECT_EQ(PrintToString(u"%d", -2147483647 - 1), u"-2147483648");
  // 2.25 is exact in binary, so this tie rounds to the even digit, giving 2.2.
  EXPECT_EQ(PrintToString(u"%.1f", 2.25), u"2.2");
}

TEST(Print, TruncatesAtCapacityAndTerminates) {
  char16_t buffer[6];
  // A capacity of 6 holds five characters and the terminator. The return value is the count
  // written, not the full length of 8.
  EXPECT_EQ(plat::Print(buffer, 6, u"%s-%d", u"abcd", 123), 5);
  EXPECT_EQ(std::u16string(buffer), u"abcd-");
  // A capacity of 1 holds only the terminator, and a capacity of 0 writes nothing and returns 0.
  EXPECT_EQ(plat::Print(buffer, 1, u"xyz"), 0);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(plat::Print(buffer, 0, u"xyz"), 0);
}

TEST(Print, MalformedFormatsPrintAsTheyStand) {
  // A trailing % and an unknown conversion are copied as written, and the %d after them still
  // takes the first argument.
  EXPECT_EQ(PrintToString(u"100%"), u"100%");
  EXPECT_EQ(PrintToString(u"%q%d", 3), u"%q3");
}

TEST(Utf, RoundTripsAndReplacesBrokenInput) {
  const std::u16string text = u"Zo\u00eb \u65e5\u672c \U0001F600";
  EXPECT_EQ(plat::FromUtf8(plat::ToUtf8(text)), text);
  EXPECT_EQ(plat::ToUtf8(u"\u00e9"), "\xc3\xa9");
  // A lone continuation byte, a truncated sequence, an overlong form and a surrogate.
  EXPECT_EQ(plat::FromUtf8("a\x80" "b"), u"a\uFFFDb");
  // The whole truncated sequence gives a single U+FFFD.
  EXPECT_EQ(plat::FromUtf8("a\xe6\x97"), u"a\uFFFD");
  EXPECT_EQ(plat::FromUtf8("\xc0\xaf"), u"\uFFFD");
  EXPECT_EQ(plat::FromUtf8("\xed\xa0\x80"), u"\uFFFD");
  // An unpaired surrogate in UTF-16 becomes U+FFFD.
  EXPECT_EQ(plat::ToUtf8(std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd");
}

TEST(Utf, ValidatesUtf8) {
  EXPECT_TRUE(plat::IsValidUtf8("plain \xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80"));
  // Validation rejects broken forms like those FromUtf8 replaces above.
  for (const char* bad : {"\x80", "\xc0\xaf", "\xe6\x97", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xff"})
    EXPECT_FALSE(plat::IsValidUtf8(bad)) << bad;
}

TEST(Utf, CaseInsensitiveComparison) {
  EXPECT_TRUE(plat::EqualNoCase(u"Tahoma", u"tahoma"));
  EXPECT_TRUE(plat::EqualNoCase(u"\u00c9T\u00c9", u"\u00e9t\u00e9"));
  EXPECT_LT(plat::CompareNoCase(u"apple", u"Banana"), 0);
  // A null text has length 0.
  EXPECT_EQ(plat::TextLength(nullptr), 0u);
}

TEST(Utf, FoldedTextsAreEqualExactlyWhenTheTextsAreEqualWithoutCase) {
  const struct {
    const char16_t* a;
    const char16_t* b;
    bool equal;
  } cases[] = {
      {u"Work", u"wORK", true},
      {u"\u00c9t\u00e9", u"\u00e9T\u00c9", true},
      {u"Stra\u00dfe", u"STRASSE", true},                    // sharp s folds to two letters
      {u"\ufb03x", u"FFIX", true},                           // one ligature folds to three
      {u"\u03a3\u03bf\u03c2", u"\u03c3\u03bf\u03c3", true},  // final sigma
      {u"abc", u"abd", false},
      {u"", u"", true},
      {u"a", u"", false},
      {u"Zoo", u"_x", false},  // folded: z after the underscore
      {u"apple", u"Banana", false},
      {u"\u00e9", u"F", false},
  };
  // Only the sign is compared, since compare may return any negative or positive value.
  auto sign = [](int r) { return r < 0 ? -1 : (r > 0 ? 1 : 0); };
  for (const auto& c : cases) {
    EXPECT_EQ(plat::EqualNoCase(c.a, c.b), c.equal);
    EXPECT_EQ(plat::FoldCase(c.a) == plat::FoldCase(c.b), c.equal);
    // The folded forms order the texts as CompareNoCase does.
    EXPECT_EQ(sign(plat::FoldCase(c.a).compare(plat::FoldCase(c.b))), plat::CompareNoCase(c.a, c.b));
    EXPECT_EQ(sign(plat::FoldCase(c.b).compare(plat::FoldCase(c.a))), plat::CompareNoCase(c.b, c.a));
  }
  // Each ligature folds to three letters, so three ligatures give nine.
  EXPECT_EQ(plat::FoldCase(u"\ufb03\ufb03\ufb03"), u"ffiffiffi");
}

}  // namespace
