/*
 * Checks the parser of language modules: each line is a decimal id, a tab and an escaped UTF-8
 * text, comment and blank lines are skipped, and the result is a table looked up by id. A module
 * that breaks any rule is refused, with an error naming the line and the reason. The last case
 * parses every module the program ships and requires the English one to be among them.
 */
#include "platform/resources/StringTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using plat::resources::StringTable;

TEST(StringTable, ReadsTextsCommentsEscapesAndLineEnds) {
  // The module mixes CRLF and LF line ends, puts ids at both ends of the accepted range and has an
  // empty text. A # that comes after the tab is part of the text, not a comment.
  const std::string module =
      "\xEF\xBB\xBF# header comment\r\n"
      "\n"
      "391\tEnglish\r\n"
      "18000\t%s is not the default.\\nMake it so?\n"
      "7\tTab\\there, back\\\\slash, # not a comment\n"
      "65535\t\n"
      "22007\tTh\xC3\xA8me \xE2\x82\xAC";  // last line without line end
  std::string error;
  auto table = StringTable::Parse(module, &error);
  ASSERT_TRUE(table) << error;
  // Five texts: the comment line and the blank line are not counted.
  EXPECT_EQ(table->Count(), 5u);
  EXPECT_EQ(*table->Find(391), u"English");
  EXPECT_EQ(*table->Find(18000), u"%s is not the default.\nMake it so?");
  EXPECT_EQ(*table->Find(7), u"Tab\there, back\\slash, # not a comment");
  // An empty text is still present, so Find gives a pointer to an empty string, not nullptr.
  EXPECT_EQ(*table->Find(65535), u"");
  EXPECT_EQ(*table->Find(22007), u"Th\u00e8me \u20ac");
  EXPECT_EQ(table->Find(392), nullptr);
  // Ids come back in ascending order, not file order: 18000 and 7 appear in the file before 22007
  // and 65535.
  EXPECT_EQ(table->Ids(), (std::vector<std::uint32_t>{7, 391, 18000, 22007, 65535}));
}

TEST(StringTable, RefusesMalformedModulesWithTheReason) {
  struct Case {
    const char* name;
    std::string text;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", "", "holds no texts"},
      {"only comments", "# nothing\n\n", "holds no texts"},
      {"no tab", "1\tok\n391 English\n", "line 2: no tab"},
      {"blank before id", " 391\tEnglish\n", "line 1: the id"},
      {"signed id", "-1\tx\n", "line 1: the id"},
      {"id too large", "65536\tx\n", "line 1: the id"},
      {"id too long", "000001\tx\n", "line 1: the id"},
      {"empty id", "\tx\n", "line 1: the id"},
      {"duplicate", "5\ta\n6\tb\n5\tc\n", "line 3: id 5 appears twice"},
      {"bad escape", "5\ta\\qb\n", "line 1: unknown escape \\q"},
      {"trailing backslash", "5\tab\\\n", "line 1: a backslash ends"},
      {"control character", "5\ta\x01" "b\n", "line 1: a control character"},
      {"lone CR inside", "5\ta\rb\n", "line 1: a control character"},
      {"invalid UTF-8", "1\tok\n5\t\xC3\x28\n", "line 2: bytes that are not UTF-8"},
      {"overlong UTF-8", "5\t\xC0\xAF\n", "line 1: bytes that are not UTF-8"},
      {"surrogate in UTF-8", "5\t\xED\xA0\x80\n", "line 1: bytes that are not UTF-8"},
      {"truncated UTF-8", "5\t\xE2\x82", "line 1: bytes that are not UTF-8"},
      {"NUL", std::string("5\ta\0b\n", 6), "line 1: a NUL"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(StringTable::Parse(c.text, &error)) << c.name;
    // The case name in the failure message tells which input broke.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
}

TEST(StringTable, ShippedModulesIncludeEnglish) {
  const auto modules = plat::resources::ShippedLanguageModules();
  bool english = false;
  for (const auto& m : modules) {
    std::string error;
    EXPECT_TRUE(StringTable::Parse(m.bytes, &error)) << m.name << ": " << error;
    // The English module is recognised only by its file name.
    english = english || m.name == "Daymire.exe.0409.mui";
  }
  EXPECT_TRUE(english);
}

}  // namespace
