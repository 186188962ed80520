/*
 * Checks the reference-counted text type. Copies point at one buffer, and ShareCount tracks its
 * holders until MakeUnique gives one of them a private copy. Empty values, however they are made,
 * all share one static buffer counted as zero. It also pins the 1023-character cut in Format, that
 * Trim removes only blanks and tabs, Append and Assign with counts, AssignNumber in two radixes,
 * and that copies made and dropped on four threads leave the original's count at one.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/CeString.h"

namespace {

TEST(CeString, CopiesShareOneBufferUntilMadeUnique) {
  CeString a(u"abc");
  CeString b(a);
  EXPECT_EQ(a.c_str(), b.c_str());
  EXPECT_EQ(a.ShareCount(), 2);
  b.MakeUnique();
  EXPECT_NE(a.c_str(), b.c_str());
  EXPECT_EQ(a.ShareCount(), 1);
  EXPECT_EQ(b.ShareCount(), 1);
  EXPECT_EQ(b, u"abc");
}

TEST(CeString, SelfAssignmentKeepsTheSharedBuffer) {
  CeString a(u"abc");
  CeString copy(a);
  const char16_t* before = a.c_str();
  // Assigning from a copy that already shares the buffer keeps it: the pointer and the count of
  // two stay as they were.
  a = copy;
  EXPECT_EQ(a.c_str(), before);
  EXPECT_EQ(a.ShareCount(), 2);
}

TEST(CeString, EmptyStringsShareTheStaticBuffer) {
  CeString a;
  CeString b(reinterpret_cast<const char16_t*>(5));  // a resource id, not a text
  CeString c(static_cast<const char16_t*>(nullptr));
  CeString d(u"x");
  d.Assign(u"xyz", 0);
  EXPECT_EQ(a.c_str(), b.c_str());
  EXPECT_EQ(a.c_str(), c.c_str());
  EXPECT_EQ(a.c_str(), d.c_str());
  // The static empty buffer reports a count of zero, so dropping an empty value never releases it.
  EXPECT_EQ(a.ShareCount(), 0);
  EXPECT_EQ(a.Length(), 0u);
  EXPECT_EQ(a.c_str()[0], 0);
}

TEST(CeString, FormatCutsAt1023Characters) {
  std::u16string longText(2000, u'x');
  CeString s;
  s.Format(u"%s!", longText.c_str());
  EXPECT_EQ(s.Length(), 1023u);
  s.Format(u"%d-%s", 7, u"ok");
  EXPECT_EQ(s, u"7-ok");
}

TEST(CeString, TrimRemovesOnlyBlanksAndTabs) {
  CeString s(u" \tabc \t");
  s.Trim();
  EXPECT_EQ(s, u"abc");
  CeString t(u"\nabc\r\n ");
  t.Trim();
  // The trailing blank goes, but the line break before it stops the cut, and the leading line feed
  // is kept.
  EXPECT_EQ(t, u"\nabc\r\n");
  CeString blank(u" \t ");
  blank.TrimLeft();
  EXPECT_EQ(blank.Length(), 0u);
}

TEST(CeString, AppendAndAssign) {
  CeString s;
  s.Append(u"ab");
  s.Append(u"cdef", 2);
  // A count of zero appends nothing.
  s.Append(u"zz", 0);
  EXPECT_EQ(s, u"abcd");
  s.Append(s);  // its own text
  EXPECT_EQ(s, u"abcdabcd");
  s.Assign(u"hello", 4);
  EXPECT_EQ(s, u"hell");
  s.AssignNumber(-255, 10);
  EXPECT_EQ(s, u"-255");
  s.AssignNumber(255, 16);
  EXPECT_EQ(s, u"ff");
}

TEST(CeString, CopiesMayBeReleasedOnSeveralThreads) {
  CeString shared(u"shared text");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([shared] {
      for (int i = 0; i < 10000; ++i) {
        CeString copy(shared);
        CeString other;
        other = copy;
      }
    });
  for (auto& t : threads) t.join();
  // Each thread captured its own copy, which is dropped when the thread ends, so after the joins
  // only shared holds the buffer.
  EXPECT_EQ(shared.ShareCount(), 1);
}

}  // namespace
