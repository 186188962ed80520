/*
 * Reads and writes the content lines of line-based exchange formats. ContentLineReader walks the
 * input one physical line at a time and caches its last scan, so that a peek and the skip after it
 * scan only once. Next joins continuations into one UnfoldedLine, capped at the reader's limit.
 * SplitContentLine then breaks an unfolded line into an upper-case name, parameters and the raw
 * value, following the caller's rules. The escape helpers and AppendFoldedLine handle values and
 * writing.
 */
#include "platform/text/ContentLine.h"

#include <algorithm>
#include <cctype>

#include "platform/text/Ascii.h"

namespace plat {

namespace {

// Bytes of a too-long line that are kept, enough to name the property.
constexpr std::size_t kTooLongKept = 80;

// Without groups, '.' is not a name character: "item1.TEL:x" stops at the dot and fails for lack
// of ':'.
bool NameChar(char c, bool groups) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || (groups && c == '.');
}

bool IsContinuation(std::string_view line) { return !line.empty() && (line[0] == ' ' || line[0] == '\t'); }

// A backslash escapes the character after it, and one at the very end is kept. For example "a\,b"
// gives "a,b".
template <typename Char>
std::basic_string<Char> Unescape(std::basic_string_view<Char> s) {
  std::basic_string<Char> out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == Char('\\') && i + 1 < s.size()) {
      const Char c = s[++i];
      out += (c == Char('n') || c == Char('N')) ? Char('\n') : c;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Splitting

const std::string* ContentLine::Param(std::string_view param) const {
  // Names are stored in upper case, so only an upper-case name matches. A parameter whose values
  // were all dropped by maxValues is skipped.
  for (const ContentParam& p : params)
    if (p.name == param && !p.values.empty()) return &p.values.front();
  return nullptr;
}

bool SplitContentLine(std::string_view text, const ContentLineRules& rules, ContentLine& out,
                      std::string& reason) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && NameChar(text[i], rules.groups)) ++i;
  if (i == 0) {
    reason = "malformed line";
    return false;
  }
  // With groups on, everything up to the last dot is dropped, so "item1.tel" becomes "TEL". A name
  // that ends in a dot leaves nothing and fails.
  out.name = AsciiUpper(text.substr(0, i));
  if (rules.groups) {
    const std::size_t dot = out.name.rfind('.');
    if (dot != std::string::npos) out.name.erase(0, dot + 1);
    if (out.name.empty()) {
      reason = "malformed line";
      return false;
    }
  }
  out.params.clear();
  while (i < n && text[i] == ';') {
    ++i;
    const std::size_t nameStart = i;
    while (i < n && text[i] != '=' && text[i] != ';' && text[i] != ':') ++i;
    ContentParam param;
    param.name = AsciiUpper(AsciiTrim(text.substr(nameStart, i - nameStart)));
    auto keep = [&](std::string value) {
      if (param.values.size() < rules.maxValues) param.values.push_back(std::move(value));
    };
    // A quoted value runs to the next '"' and has no escapes, so ':' or ';' inside it stays in the
    // value. An unquoted value stops at ',', ';' or ':'.
    if (i < n && text[i] == '=') {
      ++i;
      while (true) {
        if (i < n && text[i] == '"') {
          const std::size_t close = text.find('"', i + 1);
          if (close == std::string_view::npos) {
            reason = "unterminated quoted parameter";
            return false;
          }
          const std::string_view quoted = text.substr(i + 1, close - i - 1);
          if (rules.splitQuoted) {
            for (std::string& part : SplitEscaped(quoted, ',')) keep(std::move(part));
          } else {
            keep(std::string(quoted));
          }
          i = close + 1;
        } else {
          const std::size_t start = i;
          while (i < n && text[i] != ',' && text[i] != ';' && text[i] != ':') ++i;
          keep(std::string(text.substr(start, i - start)));
        }
        // A comma starts the next value. Anything else ends the parameter, and a character other
        // than ';' or ':' makes the line fail below, as in P="a"b:x.
        if (i < n && text[i] == ',') {
          ++i;
          continue;
        }
        break;
      }
    } else {
      // The value is added directly, not through keep, so maxValues does not limit it.
      param.bare = true;
      param.values.push_back(param.name);
    }
    if (out.params.size() < rules.maxParams) out.params.push_back(std::move(param));
  }
  if (i >= n || text[i] != ':') {
    reason = "malformed line (no ':')";
    return false;
  }
  // The value starts after the ':' that ends the parameters, so any later colons belong to it. On
  // failure, `out` may already hold a name and parameters.
  out.value = std::string(text.substr(i + 1));
  return true;
}

// ---------------------------------------------------------------------------
// Unfolding

ContentLineReader::ContentLineReader(std::string_view bytes, std::size_t maxBytes)
    : in_(bytes), maxBytes_(maxBytes) {}

// scannedPos_ starts at npos, so the first call always scans. CR LF is one break, a lone CR or LF
// is one, and a last line without a break ends at the end of the input.
bool ContentLineReader::Scan(std::size_t& end, std::size_t& next) {
  if (pos_ >= in_.size()) return false;
  if (scannedPos_ != pos_) {
    std::size_t e = pos_;
    while (e < in_.size() && in_[e] != '\n' && in_[e] != '\r') ++e;
    scannedEnd_ = e;
    if (e < in_.size() && in_[e] == '\r' && e + 1 < in_.size() && in_[e + 1] == '\n')
      scannedNext_ = e + 2;
    else
      scannedNext_ = std::min(e + 1, in_.size());
    scannedPos_ = pos_;
  }
  end = scannedEnd_;
  next = scannedNext_;
  return true;
}

bool ContentLineReader::PeekPhysical(std::string_view& line) {
  std::size_t end = 0, next = 0;
  if (!Scan(end, next)) return false;
  line = in_.substr(pos_, end - pos_);
  return true;
}

void ContentLineReader::SkipPhysical() {
  std::size_t end = 0, next = 0;
  if (!Scan(end, next)) return;
  pos_ = next;
  // Next skips a line before numbering it, so the first line is number 1.
  ++lineNo_;
}

// With maxBytes 100, a 90-byte text plus a 20-byte part is too long. Since 90 is already past 80,
// nothing is appended and the text is cut to 80 bytes; any later parts are ignored.
void ContentLineReader::Append(UnfoldedLine& line, std::string_view part) const {
  if (line.tooLong) return;
  if (line.text.size() + part.size() > maxBytes_) {
    line.tooLong = true;
    if (line.text.size() < kTooLongKept) line.text.append(part.substr(0, kTooLongKept - line.text.size()));
    line.text.resize(std::min(line.text.size(), kTooLongKept));
    return;
  }
  line.text.append(part);
}

bool ContentLineReader::Next(UnfoldedLine& out) {
  std::string_view physical;
  if (!PeekPhysical(physical)) return false;
  SkipPhysical();
  out.text.clear();
  out.number = lineNo_;
  out.tooLong = false;
  Append(out, physical);
  // Only the first blank of a continuation is removed. An empty physical line comes back as an
  // empty line.
  while (PeekPhysical(physical) && IsContinuation(physical)) {
    Append(out, physical.substr(1));
    SkipPhysical();
  }
  return true;
}

// ---------------------------------------------------------------------------
// Values

std::string UnescapeText(std::string_view s) { return Unescape(s); }
std::u16string UnescapeText(std::u16string_view s) { return Unescape(s); }

// CR LF gives a single \n; ':' is left unescaped.
std::string EscapeText(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 8);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case ';':
        out += "\\;";
        break;
      case ',':
        out += "\\,";
        break;
      case '\r':
        if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        out += "\\n";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Escapes are kept so the parts can still be unescaped. "a,,b" gives "a", "" and "b", and empty
// input gives one empty part.
std::vector<std::string> SplitEscaped(std::string_view s, char sep) {
  std::vector<std::string> parts;
  std::string cur;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      cur += s[i];
      cur += s[++i];
    } else if (s[i] == sep) {
      parts.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += s[i];
    }
  }
  parts.push_back(std::move(cur));
  return parts;
}

// ---------------------------------------------------------------------------
// Writing

void AppendFoldedLine(std::string& out, std::string_view text) {
  // 80 ASCII bytes are written as 75 bytes, CR LF and a blank, then the last 5 bytes and CR LF. If
  // text[cut] is a UTF-8 continuation byte, the cut moves back so that the whole sequence starts
  // the next line.
  std::size_t pos = 0;
  std::size_t limit = kContentLineFoldOctets;
  while (text.size() - pos > limit) {
    std::size_t cut = pos + limit;
    while (cut > pos && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    if (cut == pos) cut = pos + limit;  // not UTF-8: cut anywhere rather than never
    out.append(text, pos, cut - pos);
    out += "\r\n ";
    pos = cut;
    limit = kContentLineFoldOctets - 1;  // the leading blank counts
  }
  out.append(text, pos, std::string::npos);
  out += "\r\n";
}

}  // namespace plat
