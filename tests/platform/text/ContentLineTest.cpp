/*
 * Tests reading and writing lines of the form NAME;PARAM=VALUE:value. The reader unfolds
 * continuation lines, numbers them by physical line and applies a length limit. Splitting turns a
 * line into an upper-cased name, parameters and a value under configurable rules. Also covered are
 * escaping text, splitting on unescaped separators, and folding at the octet limit without
 * breaking UTF-8 sequences. ReadAll and Physical gather what the reader and the folder produce, so
 * each direction is checked against the other.
 */
#include "platform/text/ContentLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The default limit of 1000 bytes is high enough that no test line here is cut.
std::vector<plat::UnfoldedLine> ReadAll(std::string_view bytes, std::size_t maxBytes = 1000) {
  plat::ContentLineReader reader(bytes, maxBytes);
  std::vector<plat::UnfoldedLine> lines;
  plat::UnfoldedLine line;
  while (reader.Next(line)) lines.push_back(line);
  return lines;
}

TEST(ContentLineTest, SplitsNameParametersAndValue) {
  plat::ContentLine line;
  std::string reason;
  // Names are upper-cased, quotes around a parameter value are removed, and an unquoted comma
  // splits values.
  ASSERT_TRUE(plat::SplitContentLine("dtStart;tzid=\"Europe/Berlin\";X=a,b:2024:01", {}, line, reason));
  EXPECT_EQ(line.name, "DTSTART");
  ASSERT_EQ(line.params.size(), 2u);
  EXPECT_EQ(line.params[0].name, "TZID");
  EXPECT_EQ(line.params[0].values, std::vector<std::string>{"Europe/Berlin"});
  EXPECT_EQ(line.params[1].values, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(line.value, "2024:01");  // only the first colon outside quotes ends the head
  // Param returns a pointer to the named parameter's value, or null when the parameter is absent.
  ASSERT_NE(line.Param("TZID"), nullptr);
  EXPECT_EQ(*line.Param("TZID"), "Europe/Berlin");
  EXPECT_EQ(line.Param("CN"), nullptr);
}

TEST(ContentLineTest, QuotedValuesKeepSeparatorsUnlessTheyAreLists) {
  plat::ContentLine line;
  std::string reason;
  // Inside quotes, commas and colons stay in the value, and the line's value starts at the first
  // colon after the closing quote.
  ASSERT_TRUE(plat::SplitContentLine("ATTENDEE;CN=\"Doe, Jane: boss\":mailto:j@x", {}, line, reason));
  EXPECT_EQ(line.params[0].values, std::vector<std::string>{"Doe, Jane: boss"});
  EXPECT_EQ(line.value, "mailto:j@x");

  // With splitQuoted, quoted values are split on commas as well.
  const plat::ContentLineRules lists{.splitQuoted = true};
  ASSERT_TRUE(plat::SplitContentLine("TEL;TYPE=\"home,voice\":1", lists, line, reason));
  EXPECT_EQ(line.params[0].values, (std::vector<std::string>{"home", "voice"}));
}

TEST(ContentLineTest, BareParametersAndGroups) {
  plat::ContentLine line;
  std::string reason;
  const plat::ContentLineRules card{.groups = true};
  // With groups, the prefix up to the dot is dropped. A parameter without '=' is bare and takes
  // its own name as its value.
  ASSERT_TRUE(plat::SplitContentLine("item1.tel;HOME; fax :555", card, line, reason));
  EXPECT_EQ(line.name, "TEL");
  ASSERT_EQ(line.params.size(), 2u);
  EXPECT_TRUE(line.params[0].bare);
  EXPECT_EQ(line.params[0].name, "HOME");
  EXPECT_EQ(line.params[0].values, std::vector<std::string>{"HOME"});
  EXPECT_EQ(line.params[1].name, "FAX");  // blanks trimmed
  // Without groups a dot ends the name: the line is malformed.
  EXPECT_FALSE(plat::SplitContentLine("item1.TEL:555", {}, line, reason));
  // A group without a name after it.
  EXPECT_FALSE(plat::SplitContentLine("item1.:555", card, line, reason));
}

// An empty name gets the plain message. A missing colon, even after a bare parameter, gets the "no
// ':'" message.
TEST(ContentLineTest, MalformedLinesGiveAReason) {
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {":value", "malformed line"},
      {"SUMMARY", "malformed line (no ':')"},
      {"X;P=\"open:value", "unterminated quoted parameter"},
      {"X;P=1;Q", "malformed line (no ':')"},
  };
  for (const Case& c : cases) {
    plat::ContentLine line;
    std::string reason;
    EXPECT_FALSE(plat::SplitContentLine(c.text, {}, line, reason)) << c.text;
    EXPECT_EQ(reason, c.reason) << c.text;
  }
}

TEST(ContentLineTest, LimitsOfParametersAndValues) {
  std::string text = "X";
  // Ten parameters of three values each. The limits keep only the first four parameters and two
  // values of each.
  for (int i = 0; i < 10; ++i) text += ";P" + std::to_string(i) + "=1,2,3";
  text += ":v";
  plat::ContentLine line;
  std::string reason;
  ASSERT_TRUE(plat::SplitContentLine(text, {.maxParams = 4, .maxValues = 2}, line, reason));
  ASSERT_EQ(line.params.size(), 4u);
  EXPECT_EQ(line.params[3].name, "P3");
  EXPECT_EQ(line.params[3].values, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(line.value, "v");  // the dropped ones are still read past
}

TEST(ContentLineTest, UnfoldsEveryLineEndAndNumbersPhysicalLines) {
  const auto lines = ReadAll("A:1\r\n B\n\tC\rD:2\r\n\r\nE:3");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].text, "A:1BC");
  EXPECT_EQ(lines[0].number, 1);
  EXPECT_EQ(lines[1].text, "D:2");
  EXPECT_EQ(lines[1].number, 4);
  EXPECT_EQ(lines[2].text, "");  // a blank line is a line
  EXPECT_EQ(lines[2].number, 5);
  EXPECT_EQ(lines[3].text, "E:3");  // the last line needs no line end
  EXPECT_EQ(lines[3].number, 6);

  // The trailing CRLF starts no fourth line, so three lines are counted.
  plat::ContentLineReader reader("A:1\r\n B\r\nC:2\r\n", 1000);
  plat::UnfoldedLine line;
  while (reader.Next(line)) {
  }
  EXPECT_EQ(reader.PhysicalLines(), 3);
}

TEST(ContentLineTest, ALineOverTheLimitKeepsItsStart) {
  const std::string longValue(200, 'x');
  // The unfolded line is 408 bytes, over the 300-byte limit: it is flagged and cut, and NEXT is
  // still read intact.
  const auto lines = ReadAll("SUMMARY:" + longValue + "\r\n " + longValue + "\r\nNEXT:1", 300);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].tooLong);
  EXPECT_EQ(lines[0].text, "SUMMARY:" + std::string(72, 'x'));  // the first 80 bytes
  EXPECT_FALSE(lines[1].tooLong);
  EXPECT_EQ(lines[1].text, "NEXT:1");
}

TEST(ContentLineTest, PeekAndSkipTakePhysicalLinesAsTheyStand) {
  // The soft break "a=" needs the next physical line joined as it stands, without unfolding:
  // PeekPhysical shows that line, Append adds it, and SkipPhysical consumes it.
  plat::ContentLineReader reader("P;ENCODING=QUOTED-PRINTABLE:a=\r\nb\r\nN:1\r\n", 1000);
  plat::UnfoldedLine line;
  ASSERT_TRUE(reader.Next(line));
  std::string_view next;
  ASSERT_TRUE(reader.PeekPhysical(next));
  EXPECT_EQ(next, "b");
  reader.Append(line, next);
  reader.SkipPhysical();
  EXPECT_EQ(line.text, "P;ENCODING=QUOTED-PRINTABLE:a=b");
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(line.text, "N:1");
  EXPECT_EQ(line.number, 3);
  // At the end of input, Peek returns false.
  EXPECT_FALSE(reader.PeekPhysical(next));
}

TEST(ContentLineTest, EscapesAndUnescapesText) {
  // Backslash, semicolon and comma each get a backslash, and each of CRLF, LF and CR becomes \n.
  EXPECT_EQ(plat::EscapeText("a\\b;c,d\r\ne\nf\rg"), "a\\\\b\\;c\\,d\\ne\\nf\\ng");
  // Unescaping accepts \N as a newline and keeps a trailing lone backslash.
  EXPECT_EQ(plat::UnescapeText("a\\\\b\\;c\\,d\\ne\\Nf\\"), "a\\b;c,d\ne\nf\\");
  EXPECT_EQ(plat::UnescapeText(u"x\\ny\\,z"), u"x\ny,z");
  EXPECT_EQ(plat::UnescapeText(plat::EscapeText("one; two,\nthree\\")), "one; two,\nthree\\");
}

TEST(ContentLineTest, SplitsOnUnescapedSeparatorsOnly) {
  // An escaped separator stays inside its part, backslash included. Adjacent separators give an
  // empty part, and empty input gives one empty part.
  EXPECT_EQ(plat::SplitEscaped("a,b\\,c,,d", ','), (std::vector<std::string>{"a", "b\\,c", "", "d"}));
  EXPECT_EQ(plat::SplitEscaped("", ';'), std::vector<std::string>{""});
}

// Reads a folded line back into one: the octets of every physical line.
std::vector<std::string> Physical(const std::string& folded) {
  // Collects the text between each CRLF and the next.
  std::vector<std::string> out;
  for (std::size_t at = 0; at < folded.size();) {
    const std::size_t end = folded.find("\r\n", at);
    out.push_back(folded.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

TEST(ContentLineTest, FoldsAt75OctetsWithoutSplittingUtf8) {
  // "ä" is two octets: 40 of them cannot split evenly at 75.
  std::string text = "SUMMARY:";
  // 8 plus 80 octets, which is more than one physical line holds.
  for (int i = 0; i < 40; ++i) text += "\xC3\xA4";
  std::string out;
  plat::AppendFoldedLine(out, text);
  const auto lines = Physical(out);
  ASSERT_GE(lines.size(), 2u);
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), plat::kContentLineFoldOctets) << i;
    if (i > 0) {
      // Each continuation line starts with one blank, which the reader drops when unfolding.
      ASSERT_EQ(lines[i][0], ' ');
    }
    const std::string part = i == 0 ? lines[i] : lines[i].substr(1);
    // No part starts with a continuation octet.
    EXPECT_NE(static_cast<unsigned char>(part[0]) & 0xC0, 0x80) << i;
    joined += part;
  }
  EXPECT_EQ(joined, text);
  const auto read = ReadAll(out);
  ASSERT_EQ(read.size(), 1u);
  // Reading the folded text back gives the single original line.
  EXPECT_EQ(read[0].text, text);
}

TEST(ContentLineTest, FoldsBytesThatAreNotUtf8) {
  // Only continuation octets: the fold cannot find a boundary and cuts anyway.
  const std::string text(200, '\x80');
  std::string out;
  plat::AppendFoldedLine(out, text);
  // Each physical line fits the limit, and unfolding restores all 200 bytes.
  for (const std::string& line : Physical(out)) EXPECT_LE(line.size(), plat::kContentLineFoldOctets);
  EXPECT_EQ(ReadAll(out, 1000).at(0).text, text);
}

}  // namespace
