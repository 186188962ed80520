// Content lines of the line-based exchange formats (iCalendar and vCard):
//
//   NAME;PARAM=value,"quoted value";BARE:the value
//
// Physical lines end in CR LF, LF or a lone CR; a line that begins with a blank
// or a tab continues the one before (folding). Writers fold at 75 octets
// without splitting a UTF-8 sequence. TEXT values escape \ ; , and line breaks
// with a backslash. Everything here works on bytes; names and parameter names
// are ASCII.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// ---------------------------------------------------------------------------
// Splitting one unfolded line

struct ContentParam {
  std::string name;                 // upper case, blanks trimmed
  std::vector<std::string> values;  // quotes removed
  // A parameter without "=" ("TEL;HOME:", "DTSTART;DATE:"): `name` holds it and
  // `values` holds it once more, as formats read it as a value of some type.
  bool bare = false;
};

struct ContentLine {
  std::string name;  // upper case, without its group
  std::vector<ContentParam> params;
  std::string value;  // as written (escapes kept)

  // The first value of a parameter, or null.
  const std::string* Param(std::string_view name) const;
};

struct ContentLineRules {
  // "item1.TEL": a group prefix before the name is allowed and dropped.
  bool groups = false;
  // A quoted value is a list too ("TYPE=\"home,voice\"").
  bool splitQuoted = false;
  std::size_t maxParams = 64;  // parameters kept; the rest are read and dropped
  std::size_t maxValues = 64;  // values kept per parameter
};

// Splits "NAME;P=V,V;P2="Q":value". On failure gives false and a short reason.
bool SplitContentLine(std::string_view text, const ContentLineRules& rules, ContentLine& out,
                      std::string& reason);

// ---------------------------------------------------------------------------
// Unfolding

struct UnfoldedLine {
  std::string text;
  int number = 0;        // the first physical line's number, from 1
  bool tooLong = false;  // over the reader's limit; `text` keeps the first 80 bytes
};

// Reads bytes as unfolded content lines, none longer than `maxBytes`.
class ContentLineReader {
 public:
  ContentLineReader(std::string_view bytes, std::size_t maxBytes);

  // The next line with its continuations joined; false at the end.
  bool Next(UnfoldedLine& out);

  // For formats with continuations of their own (vCard 2.1's quoted-printable
  // soft breaks and base64 blocks): the next physical line, unread ...
  bool PeekPhysical(std::string_view& line);
  // ... and reading it.
  void SkipPhysical();
  // Appends to a line within the limit.
  void Append(UnfoldedLine& line, std::string_view part) const;

  // Physical lines read so far (all of them once Next gave false).
  int PhysicalLines() const { return lineNo_; }

 private:
  // The physical line at pos_: where it ends and where the next begins
  // (remembered, as a peek is followed by a read of the same line).
  bool Scan(std::size_t& end, std::size_t& next);

  std::string_view in_;
  std::size_t maxBytes_;
  std::size_t pos_ = 0;
  int lineNo_ = 0;
  std::size_t scannedPos_ = std::string_view::npos;
  std::size_t scannedEnd_ = 0;
  std::size_t scannedNext_ = 0;
};

// ---------------------------------------------------------------------------
// Values

// Unescapes a TEXT value: \n and \N give a line feed, \x gives x.
std::string UnescapeText(std::string_view s);
std::u16string UnescapeText(std::u16string_view s);

// Escapes \ ; , and line breaks (CR LF, LF or a lone CR give \n).
std::string EscapeText(std::string_view s);

// Splits on a separator that a backslash does not escape (escapes kept).
std::vector<std::string> SplitEscaped(std::string_view s, char sep);

// ---------------------------------------------------------------------------
// Writing

constexpr std::size_t kContentLineFoldOctets = 75;

// Appends a content line folded at kContentLineFoldOctets (continuations begin
// with a blank) without splitting a UTF-8 sequence, ended with CR LF.
void AppendFoldedLine(std::string& out, std::string_view line);

}  // namespace plat
