/*
 * Tests conversion between UTF-16 and single- and multi-byte code pages. Covered are round trips,
 * '?' for characters a page lacks and for bytes it cannot read, the fallback to the western page
 * for unknown page numbers, the settable ANSI page, and conversion on several threads at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/text/CodePage.h"

namespace {

using plat::FromCodePage;
using plat::ToCodePage;

TEST(CodePage, WesternIsOneBytePerCharacter) {
  EXPECT_EQ(ToCodePage(u"caf\u00e9", 1252), "caf\xe9");
  EXPECT_EQ(ToCodePage(u"\u20ac \u201cx\u201d \u2122", 1252), "\x80 \x93x\x94 \x99");
  EXPECT_EQ(FromCodePage("\x80\xe9\x9f\xff", 1252), u"\u20ac\u00e9\u0178\u00ff");
  // Every byte survives a round trip, the five free ones included.
  std::string all;
  // Byte 0 is left out. Each other byte must become exactly one UTF-16 unit and convert back to
  // itself.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  const std::u16string text = FromCodePage(all, 1252);
  EXPECT_EQ(text.size(), all.size());
  EXPECT_EQ(ToCodePage(text, 1252), all);
}

TEST(CodePage, UnmappableCharactersBecomeQuestionMarks) {
  struct Case {
    std::u16string text;
    unsigned page;
    std::string bytes;
  };
  // A character outside the page gives one '?', whether it is a single unit, a surrogate pair or a
  // lone surrogate.
  const Case cases[] = {
      {u"a\u65e5b", 1252, "a?b"},             // CJK in the western page
      {u"\u0100x", 1252, "?x"},               // Latin Extended-A beyond 1252
      {u"x\U0001F600y", 1252, "x?y"},         // one character, two units, one '?'
      {u"x\xd800y", 1252, "x?y"},             // a lone surrogate
      {u"\u00e9\u0416", 1250, "\xe9?"},       // Cyrillic in central European
      {u"\u0416\u00e9", 1251, "\xc6?"},       // and back
      {u"\u0416\u00e9", 932, "\x84\x47?"},    // Cyrillic is in 932, accented Latin is not
      {u"\u00e9", 932, "?"},
      {u"x\U0001F600y", 936, "x?y"},
      {u"\u0e01", 949, "?"},
  };
  // SCOPED_TRACE labels any failure with its page number.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(ToCodePage(c.text, c.page), c.bytes);
  }
}

TEST(CodePage, EastAsianPagesRoundTripWithMoreBytesThanCharacters) {
  struct Case {
    unsigned page;
    std::u16string text;
    std::string bytes;
  };
  // The multi-byte pages use two bytes for each ideograph or syllable here and one byte for ASCII.
  const Case cases[] = {
      {932, u"\u65e5\u672c\u8a9e abc \uff71", "\x93\xfa\x96\x7b\x8c\xea abc \xb1"},  // half-width kana: 1 byte
      {936, u"\u4e2d\u6587", "\xd6\xd0\xce\xc4"},
      {949, u"\ud55c\uad6d\uc5b4", "\xc7\xd1\xb1\xb9\xbe\xee"},
      {950, u"\u4e2d\u6587", "\xa4\xa4\xa4\xe5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const std::string bytes = ToCodePage(c.text, c.page);
    EXPECT_EQ(bytes, c.bytes);
    // The byte count differs from the unit count, so these pages are not one byte per character.
    EXPECT_NE(bytes.size(), c.text.size());
    EXPECT_EQ(FromCodePage(bytes, c.page), c.text);
    EXPECT_TRUE(plat::IsMultiByteCodePage(c.page));
  }
}

TEST(CodePage, BadBytesReadAsQuestionMarks) {
  EXPECT_EQ(FromCodePage("a\x93", 932), u"a?");           // lead byte without its trail
  EXPECT_EQ(FromCodePage("\xa0z", 932), u"?z");            // a byte 932 leaves free
  // Control characters keep their numbers in every page.
  for (unsigned page : {932u, 936u, 949u, 950u, 1250u, 1251u}) {
    // Control characters keep their values in both directions in every page listed.
    SCOPED_TRACE(page);
    const std::string controls("\x01\x1a\x1c\x7f\x09\x0d\x0a", 7);
    const std::u16string text(u"\x01\x1a\x1c\x7f\x09\x0d\x0a", 7);
    EXPECT_EQ(FromCodePage(controls, page), text);
    EXPECT_EQ(ToCodePage(text, page), controls);
  }
  // Empty input gives empty output in both directions.
  EXPECT_EQ(FromCodePage("", 932), u"");
  EXPECT_EQ(ToCodePage(u"", 949), "");
}

TEST(CodePage, UnknownPagesFallBackToWestern) {
  // Unknown page numbers and 0 map to 1252, while a supported number maps to itself.
  EXPECT_EQ(plat::EffectiveCodePage(12345), 1252u);
  EXPECT_EQ(plat::EffectiveCodePage(0), 1252u);
  EXPECT_EQ(plat::EffectiveCodePage(932), 932u);
  EXPECT_FALSE(plat::IsCodePageSupported(437));
  // 437 is unsupported, so 1252 is used instead: é becomes one byte and the ideograph becomes '?'.
  EXPECT_EQ(ToCodePage(u"caf\u00e9\u65e5", 437), "caf\xe9?");
  EXPECT_EQ(FromCodePage("caf\xe9", 437), u"caf\u00e9");
  // The UTF-8 page number is converted as UTF-8, not sent to the fallback.
  EXPECT_EQ(ToCodePage(u"caf\u00e9", plat::kCodePageUtf8), "caf\xc3\xa9");
  EXPECT_EQ(FromCodePage("\xe6\x97\xa5", plat::kCodePageUtf8), u"\u65e5");
}

TEST(CodePage, AnsiPageIsSettableAndChecked) {
  // Starts at 1252 and expects no earlier test in the process to have changed it.
  EXPECT_EQ(plat::AnsiCodePage(), 1252u);
  plat::SetAnsiCodePage(932);
  EXPECT_EQ(plat::AnsiCodePage(), 932u);
  // An unsupported page sets 1252 rather than being kept, which also leaves the process at the
  // default again.
  plat::SetAnsiCodePage(777);
  EXPECT_EQ(plat::AnsiCodePage(), 1252u);
}

// Four threads each convert 200 times, cycling through the four multi-byte pages from different
// starting points, so the pages are in use at the same time. Any mismatch lowers that thread's
// count.
TEST(CodePage, ConvertsOnSeveralThreadsAtOnce) {
  std::vector<std::thread> threads;
  std::vector<int> ok(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &ok] {
      const unsigned pages[] = {932, 936, 949, 950};
      const std::u16string text = u"\u4e00\u4e8c x";
      int good = 0;
      for (int i = 0; i < 200; ++i) {
        const unsigned page = pages[(t + i) % 4];
        // The bool adds as 0 or 1.
        good += FromCodePage(ToCodePage(text, page), page) == text;
      }
      ok[t] = good;
    });
  }
  for (auto& th : threads) th.join();
  for (int good : ok) EXPECT_EQ(good, 200);
}

}  // namespace
