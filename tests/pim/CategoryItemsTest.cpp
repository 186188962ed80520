/*
 * Checks the category name sets: how Parse splits a comma list, how the three set types differ
 * only in how many names they keep, how Join fits names under a length limit, and how Contains,
 * Add, AssignFrom, sorting, clearing and copying behave. Each test parses text into a fresh set
 * and reads it back through Count and Name, so the expectations pin the parser's rules on blanks,
 * empty names and overflow.
 */
#include "pim/CategoryItems.h"

#include <gtest/gtest.h>

#include "platform/text/Utf.h"

#include <string>
#include <vector>

namespace {

// Collects Name(0) up to Name(Count()-1) so that a whole set compares in one EXPECT_EQ.
std::vector<std::u16string> NamesOf(const CCategoryItemsBase& set) {
  std::vector<std::u16string> out;
  for (int i = 0; i < set.Count(); ++i) out.emplace_back(set.Name(i));
  return out;
}

struct ParseCase {
  const char16_t* text;
  std::vector<std::u16string> names;
};

// Each row runs on a fresh set. The rows pin that a null pointer and an empty string both give
// zero names, and that a trailing comma adds a final empty name. Names past the sixth are dropped
// rather than failing the parse, since IsParsed is true in every row.
TEST(CategoryItems, ParseTable) {
  const ParseCase cases[] = {
      {u"Work, Home,Private", {u"Work", u"Home", u"Private"}},
      {u"A,,B", {u"A", u"", u"B"}},
      {u"A,  B", {u"A", u" B"}},         // only one blank after a comma is skipped
      {u" A ,B ", {u" A ", u"B "}},      // other blanks are part of the names
      {u"", {}},
      {nullptr, {}},
      {u"Solo", {u"Solo"}},
      {u"A,", {u"A", u""}},
      {u"1,2,3,4,5,6,7,8", {u"1", u"2", u"3", u"4", u"5", u"6"}},  // eight keep six
  };
  for (const auto& c : cases) {
    CCategoryItems set;
    set.Parse(c.text);
    EXPECT_EQ(NamesOf(set), c.names) << (c.text ? plat::ToUtf8(c.text) : "null");
    EXPECT_TRUE(set.IsParsed());
  }
}

// Builds 600 names that are all distinct, so only capacity limits the counts. For example, i=0
// gives "cAx", i=25 gives "cZx" and i=26 gives "cAxx": the letter cycles every 26 names and the
// run of x grows by one each cycle.
TEST(CategoryItems, CapacitiesDifferOnly) {
  std::u16string text;
  for (int i = 0; i < 600; ++i) {
    if (i) text += u", ";
    text += u"c" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + std::u16string(i / 26 + 1, u'x');
  }
  CCategoryItems a;
  CCategoryItems2 b;
  CCategoryItemsVariable c;
  a.Parse(text);
  b.Parse(text);
  c.Parse(text);
  EXPECT_EQ(a.Count(), 6);
  EXPECT_EQ(b.Count(), 128);
  EXPECT_EQ(c.Count(), 512);
  // Name returns null at an index equal to Count, here 512.
  EXPECT_NE(c.Name(511), nullptr);
  EXPECT_EQ(c.Name(512), nullptr);
  // The first names kept are the same in every set type; only how many are kept differs.
  EXPECT_EQ(std::u16string(a.Name(5)), std::u16string(c.Name(5)));
}

TEST(CategoryItems, JoinStopsBeforeTheLimit) {
  CCategoryItems2 set;
  set.Parse(u"Work, Home, Private");
  EXPECT_EQ(set.Join(1024), u"Work, Home, Private");
  // "Work" needs 4 + 0 + 3 = 7 < limit - 1: limit 9 takes it, limit 8 does not.
  EXPECT_EQ(set.Join(9), u"Work");
  EXPECT_EQ(set.Join(8), u"");
  // "Home" after "Work": 4 + 4 + 3 = 11 must stay below limit - 1.
  EXPECT_EQ(set.Join(12), u"Work");
  EXPECT_EQ(set.Join(13), u"Work, Home");
  char16_t small[13];
  // The buffer form returns the written length, 10 for "Work, Home". A 13-unit buffer gets the
  // same cut as Join(13).
  EXPECT_EQ(set.Join(small, 13), 10);
  EXPECT_EQ(std::u16string(small), u"Work, Home");
  // JoinedText has no limit, so it still gives all three names.
  EXPECT_EQ(std::u16string(set.JoinedText()), u"Work, Home, Private");
}

TEST(CategoryItems, ContainsAddAssignIgnoreCase) {
  CCategoryItems set;
  set.Parse(u"Work, Home");
  EXPECT_TRUE(set.Contains(u"work"));
  EXPECT_FALSE(set.Contains(u"Wor"));
  set.Add(u"HOME");  // already there without case
  EXPECT_EQ(set.Count(), 2);
  set.Add(u"Private");
  EXPECT_EQ(NamesOf(set), (std::vector<std::u16string>{u"Work", u"Home", u"Private"}));
  for (auto n : {u"a", u"b", u"c", u"d"}) set.Add(n);
  EXPECT_EQ(set.Count(), 6);  // full: "d" dropped
  EXPECT_FALSE(set.Contains(u"d"));

  CCategoryItemsVariable big;
  big.Parse(u"Z, y, X, y");
  CCategoryItems2 copy;
  copy.AssignFrom(big);  // duplicates (without case) are added once
  EXPECT_EQ(NamesOf(copy), (std::vector<std::u16string>{u"Z", u"y", u"X"}));
  // The sort ignores case, so "y" falls between "X" and "Z".
  copy.SortByName();
  EXPECT_EQ(NamesOf(copy), (std::vector<std::u16string>{u"X", u"y", u"Z"}));
  copy.Clear();
  EXPECT_EQ(copy.Count(), 0);
  EXPECT_EQ(copy.Name(0), nullptr);
}

// Copy construction and assignment give each set its own names: reparsing or clearing the source
// afterwards leaves the copy unchanged.
TEST(CategoryItems, CopiesOwnTheirNames) {
  CCategoryItems a;
  a.Parse(u"One, Two");
  CCategoryItems b = a;
  a.Parse(u"Three");
  EXPECT_EQ(NamesOf(b), (std::vector<std::u16string>{u"One", u"Two"}));
  CCategoryItems c;
  c = b;
  b.Clear();
  EXPECT_EQ(NamesOf(c), (std::vector<std::u16string>{u"One", u"Two"}));
  CCategoryItemsVariable d;
  d.Parse(u"A, a");
  CCategoryItemsVariable e = d;  // a copy is exact; only Add and AssignFrom drop repeats
  EXPECT_EQ(e.Count(), 2);
}

}  // namespace
