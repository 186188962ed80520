// iCalendar reader and writer. The content lines are scanned here (so that
// every property keeps its line number and every limit is ours); libical
// supplies the time zones: VTIMEZONE definitions and the zone database.
#include "platform/ical/Ical.h"

#include <libical/ical.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/text/Utf.h"
#include "platform/text/Ascii.h"

namespace plat::ical {
namespace {

// ---------------------------------------------------------------------------
// Small text helpers

// Unescapes a TEXT value (\n \N \\ \; \,).
std::string UnescapeText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // A backslash is dropped and the next character kept, with n or N turned into a line feed; a
  // backslash at the very end stays as it is.
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char c = s[++i];
      if (c == 'n' || c == 'N')
        out += '\n';
      else
        out += c;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Reverse of UnescapeText when writing: backslash, semicolon and comma get a backslash, and every
// line break becomes the two characters backslash and n.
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
        // A CR followed by LF is one break, giving one escaped n rather than two.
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

// Splits on commas that are not escaped by a backslash.
std::vector<std::string> SplitEscaped(std::string_view s, char sep) {
  std::vector<std::string> parts;
  std::string cur;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // An escaped pair is copied whole, backslash included, so it never splits and later unescaping
    // still sees it.
    if (s[i] == '\\' && i + 1 < s.size()) {
      cur += s[i];
      cur += s[++i];
    } else if (s[i] == sep) {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += s[i];
    }
  }
  // The last part is always pushed, so an empty input gives one empty part and a trailing
  // separator an empty last part.
  parts.push_back(cur);
  return parts;
}

bool ParseInt(std::string_view s, long long lo, long long hi, int& out) {
  // At most 12 characters keeps v well inside long long before the range check; only an optional
  // sign and decimal digits are accepted.
  if (s.empty() || s.size() > 12) return false;
  std::size_t i = 0;
  bool neg = false;
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    i = 1;
  }
  if (i == s.size()) return false;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  if (neg) v = -v;
  if (v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

// ---------------------------------------------------------------------------
// Content lines and components

struct Param {
  std::string name;                 // upper case
  std::vector<std::string> values;  // quotes removed
};

struct Prop {
  std::string name;  // upper case
  std::vector<Param> params;
  std::string value;
  int line = 0;

  // Returns the first value of the first parameter of that name that has a value; null when there
  // is none.
  const std::string* Get(std::string_view param) const {
    for (const Param& p : params)
      if (p.name == param && !p.values.empty()) return &p.values.front();
    return nullptr;
  }
};

struct Fault {
  int line = 0;
  std::string property;
  std::string reason;
};

struct Comp {
  std::string name;  // upper case
  int line = 0;
  int calendar = -1;
  std::vector<Prop> props;
  std::vector<Comp> children;
  std::optional<Fault> fault;
  std::vector<Fault> dropped;  // over-long properties left out

  const Prop* Find(std::string_view n) const {
    for (const Prop& p : props)
      if (p.name == n) return &p;
    return nullptr;
  }
};

// Parses "NAME;P=V,V;P2="Q":value". Returns false with a reason.
bool ParseContentLine(std::string_view text, Prop& out, std::string& reason) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  // The name runs over letters, digits, hyphens and underscores; the next character must be ; or :
  // for the line to parse.
  while (i < n && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '-' || text[i] == '_'))
    ++i;
  if (i == 0) {
    reason = "malformed line";
    return false;
  }
  out.name = plat::AsciiUpper(text.substr(0, i));
  while (i < n && text[i] == ';') {
    ++i;
    const std::size_t nameStart = i;
    while (i < n && text[i] != '=' && text[i] != ';' && text[i] != ':') ++i;
    Param param;
    param.name = plat::AsciiUpper(plat::AsciiTrim(text.substr(nameStart, i - nameStart)));
    if (i < n && text[i] == '=') {
      ++i;
      while (true) {
        std::string value;
        if (i < n && text[i] == '"') {
          // A quoted value ends at the next double quote, so colons, semicolons and commas inside
          // it belong to the value.
          const std::size_t close = text.find('"', i + 1);
          if (close == std::string_view::npos) {
            reason = "unterminated quoted parameter";
            return false;
          }
          value = std::string(text.substr(i + 1, close - i - 1));
          i = close + 1;
        } else {
          const std::size_t start = i;
          while (i < n && text[i] != ',' && text[i] != ';' && text[i] != ':') ++i;
          value = std::string(text.substr(start, i - start));
        }
        // Values beyond kMaxListValues are parsed but discarded, so the line still parses.
        if (param.values.size() < kMaxListValues) param.values.push_back(std::move(value));
        if (i < n && text[i] == ',') {
          ++i;
          continue;
        }
        break;
      }
    } else {
      // vCalendar 1.0 style bare parameter ("DTSTART;DATE:..."): a value type.
      param.values.push_back(param.name);
      param.name = "TYPE";
    }
    // Parameters past 64 are discarded in the same way.
    if (out.params.size() < 64) out.params.push_back(std::move(param));
  }
  // The end of the text, or any character other than a colon after the parameters, fails the line.
  if (i >= n || text[i] != ':') {
    reason = "malformed line (no ':')";
    return false;
  }
  // The value is everything after that colon, still escaped.
  out.value = std::string(text.substr(i + 1));
  return true;
}

// One logical line: text unfolded, tooLong when it passed kMaxLineBytes with only its start kept,
// hasNul when the text holds a NUL byte.
struct Line {
  std::string text;
  int number = 0;
  bool tooLong = false;
  bool hasNul = false;
};

// Splits bytes into unfolded content lines. Line ends: CRLF, LF or a lone CR.
class Scanner {
 public:
  explicit Scanner(std::string_view in) : in_(in) {}

  int PhysicalLines() const { return lineNo_; }

  // Returns the physical line held over from the last call, or a fresh one, plus each following
  // line that starts with a space or tab, minus that first character; the first line that is not a
  // continuation is held for the next call.
  bool Next(Line& out) {
    std::string_view phys;
    if (!pendingValid_) {
      if (!ReadPhysical(phys, pendingNumber_)) return false;
      pending_ = phys;
    }
    pendingValid_ = false;
    out.text.clear();
    // A logical line takes the number of its first physical line.
    out.number = pendingNumber_;
    out.tooLong = false;
    Append(out, pending_);
    // Continuation lines start with a space or a tab.
    while (true) {
      std::string_view next;
      int number = 0;
      if (!ReadPhysical(next, number)) break;
      if (!next.empty() && (next[0] == ' ' || next[0] == '\t')) {
        Append(out, next.substr(1));
        continue;
      }
      pending_ = next;
      pendingNumber_ = number;
      pendingValid_ = true;
      break;
    }
    out.hasNul = out.text.find('\0') != std::string::npos;
    return true;
  }

 private:
  void Append(Line& out, std::string_view part) {
    // Once tooLong is set, later continuations are ignored.
    if (out.tooLong) return;
    // The first part that would pass the limit tops the text up to 80 bytes and stops; e.g. 50
    // bytes kept plus an over-long part gives those 50 plus 30 more.
    if (out.text.size() + part.size() > kMaxLineBytes) {
      out.tooLong = true;
      // Keep the start, enough to name the property.
      if (out.text.size() < 80) out.text.append(part.substr(0, 80 - out.text.size()));
      // Also cuts a text already longer than 80 bytes down to 80.
      out.text.resize(std::min<std::size_t>(out.text.size(), 80));
      return;
    }
    out.text.append(part);
  }

  bool ReadPhysical(std::string_view& out, int& number) {
    // At the end of the input it returns false, so a final line break adds no empty line.
    if (pos_ >= in_.size()) return false;
    const std::size_t start = pos_;
    std::size_t end = start;
    while (end < in_.size() && in_[end] != '\n' && in_[end] != '\r') ++end;
    out = in_.substr(start, end - start);
    if (end < in_.size()) {
      // CR LF counts as one line end; a lone CR or a lone LF counts as one too.
      if (in_[end] == '\r' && end + 1 < in_.size() && in_[end + 1] == '\n')
        pos_ = end + 2;
      else
        pos_ = end + 1;
    } else {
      pos_ = end;
    }
    number = ++lineNo_;
    return true;
  }

  // in_ and pending_ are views, so the bytes given to the constructor must stay alive while the
  // scanner reads.
  std::string_view in_;
  std::size_t pos_ = 0;
  int lineNo_ = 0;
  // The physical line read past the end of the last logical line; pendingValid_ says whether it is
  // still waiting.
  std::string_view pending_;
  int pendingNumber_ = 0;
  bool pendingValid_ = false;
};

bool IsItemLevel(const std::string& name) {
  return name == "VEVENT" || name == "VTODO" || name == "VJOURNAL" || name == "VFREEBUSY" ||
         name == "VTIMEZONE" || name == "VAVAILABILITY";
}

// Builds the component trees of the input.
class Builder {
 public:
  std::vector<Comp> roots;    // item-level components (wrapper removed) and stray ones
  std::vector<Skip> skipped;  // stray text and broken wrappers
  int calendars = 0;
  std::map<int, std::string> methods;  // METHOD of each wrapper

  void Feed(const Line& line) {
    if (line.text.empty() && !line.tooLong) return;
    if (line.tooLong) {
      const std::string name = LeadName(line.text);
      Comp* owner = Owner();
      // Only a named property line inside an item is left out, with the item kept; other over-long
      // lines become faults.
      if (owner && !name.empty() && name != "BEGIN" && name != "END") {
        owner->dropped.push_back({line.number, name, "longer than 1 MB: left out, the item kept"});
      } else {
        Problem(line.number, name, "line longer than 1 MB");
      }
      return;
    }
    // A NUL byte faults the whole item here, unlike an over-long line.
    if (line.hasNul) {
      Problem(line.number, LeadName(line.text), "NUL byte in line");
      return;
    }
    if (!plat::IsValidUtf8(line.text)) {
      Problem(line.number, LeadName(line.text), "invalid UTF-8");
      return;
    }
    Prop prop;
    std::string reason;
    if (!ParseContentLine(line.text, prop, reason)) {
      Problem(line.number, LeadName(line.text), reason);
      return;
    }
    prop.line = line.number;
    if (prop.name == "BEGIN") {
      Begin(plat::AsciiUpper(plat::AsciiTrim(prop.value)), line.number);
    } else if (prop.name == "END") {
      End(plat::AsciiUpper(plat::AsciiTrim(prop.value)), line.number);
    } else if (stack_.empty()) {
      Stray(line.number, prop.name);
    } else {
      strayRun_ = false;
      Comp& top = stack_.back();
      if (top.name == "VCALENDAR" && prop.name == "METHOD") methods[calendars - 1] = plat::AsciiUpper(plat::AsciiTrim(prop.value));
      // Past 10000 properties every further line faults: the item is rejected, or, outside an
      // item, each line becomes a skip.
      if (top.props.size() >= 10000) {
        Problem(line.number, prop.name, "too many properties");
        return;
      }
      top.props.push_back(std::move(prop));
    }
  }

  // Closes every component still open, each one below a wrapper giving its item a missing-END
  // fault.
  void Finish(int lastLine) {
    while (!stack_.empty()) Unterminated();
    (void)lastLine;
  }

 private:
  // Names the property of a line that could not be parsed: up to 40 letters, digits and hyphens,
  // upper-cased.
  static std::string LeadName(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && i < 40 && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '-'))
      ++i;
    return plat::AsciiUpper(text.substr(0, i));
  }

  // A fault on a line: charged to the item being read, else reported alone.
  void Problem(int line, const std::string& property, const std::string& reason) {
    Comp* owner = Owner();
    if (owner) {
      if (!owner->fault) owner->fault = Fault{line, property, reason};
      return;
    }
    // Nothing open: the fault is stray text, merged into any stray run already reported.
    if (stack_.empty()) {
      Stray(line, property);
      return;
    }
    Skip skip;
    skip.line = line;
    skip.property = property;
    skip.reason = reason;
    skip.component = stack_.empty() ? "" : stack_.back().name;
    skipped.push_back(std::move(skip));
  }

  void Stray(int line, const std::string& name) {
    // Consecutive stray lines yield one skip; BEGIN, END or a property inside a component ends the
    // run.
    if (strayRun_) return;
    strayRun_ = true;
    Skip skip;
    skip.line = line;
    skip.property = name;
    skip.reason = "text outside a component";
    skipped.push_back(std::move(skip));
  }

  // The outermost component below the calendar wrapper.
  Comp* Owner() {
    for (Comp& c : stack_)
      if (c.name != "VCALENDAR") return &c;
    return nullptr;
  }

  void Begin(const std::string& name, int line) {
    strayRun_ = false;
    if (name.empty()) {
      Problem(line, "BEGIN", "empty component name");
      return;
    }
    if (name == "VCALENDAR") {
      while (!stack_.empty()) Unterminated();
      ++calendars;
    } else if (IsItemLevel(name)) {
      while (!stack_.empty() && stack_.back().name != "VCALENDAR") Unterminated();
    } else if (static_cast<int>(stack_.size()) >= kMaxDepth) {
      Comp* owner = Owner();
      if (owner && !owner->fault) owner->fault = Fault{line, "BEGIN", "components nested too deeply"};
      // The refused BEGIN is counted so that its END can be swallowed later.
      ++overflow_;
      return;
    }
    Comp comp;
    comp.name = name;
    comp.line = line;
    // Set only when the bottom of the stack is a wrapper; components outside any wrapper get -1.
    comp.calendar = (!stack_.empty() && stack_.front().name == "VCALENDAR") ? calendars - 1 : -1;
    stack_.push_back(std::move(comp));
  }

  void End(const std::string& name, int line) {
    strayRun_ = false;
    if (overflow_ > 0) {
      --overflow_;
      return;
    }
    // Searching from the top makes the innermost open component of that name the one closed, with
    // everything above it closed as unterminated.
    auto it = std::find_if(stack_.rbegin(), stack_.rend(), [&](const Comp& c) { return c.name == name; });
    if (it == stack_.rend()) {
      Problem(line, "END", "END:" + name + " without BEGIN");
      return;
    }
    const std::size_t keep = static_cast<std::size_t>(stack_.rend() - it);  // index + 1 of the match
    while (stack_.size() > keep) Unterminated();
    Pop();
  }

  // Closes the top component, which never got its END.
  void Unterminated() {
    Comp& top = stack_.back();
    if (top.name != "VCALENDAR") {
      Comp* owner = Owner();
      // The fault goes to the outermost item, which may be the component being closed itself.
      const Fault fault{top.line, top.name, "missing END:" + top.name};
      if (owner && !owner->fault) owner->fault = fault;
    }
    Pop();
  }

  void Pop() {
    Comp comp = std::move(stack_.back());
    stack_.pop_back();
    if (comp.name == "VCALENDAR") return;
    if (stack_.empty() || stack_.back().name == "VCALENDAR") {
      roots.push_back(std::move(comp));
    } else {
      Comp& parent = stack_.back();
      // Components past 1000 children of one parent are discarded.
      if (parent.children.size() < 1000) parent.children.push_back(std::move(comp));
    }
  }

  std::vector<Comp> stack_;
  int overflow_ = 0;
  bool strayRun_ = false;
};

// ---------------------------------------------------------------------------
// Time zones

std::mutex& ZoneMutex() {
  // Guards the libical zone calls made here; the LoadedZone destructor frees its own zone without
  // it.
  static std::mutex m;
  return m;
}

struct ZoneDeleter {
  void operator()(icaltimezone* z) const {
    // The second argument, 1, makes libical free the zone struct as well as its contents.
    if (z) icaltimezone_free(z, 1);
  }
};
using ZonePtr = std::unique_ptr<icaltimezone, ZoneDeleter>;

// Rebuilds a property as a CRLF-ended line for libical: parameter values with ; : or , are quoted,
// and the value is written as read.
std::string PropText(const Prop& p) {
  std::string s = p.name;
  for (const Param& param : p.params) {
    s += ';';
    s += param.name;
    s += '=';
    for (std::size_t i = 0; i < param.values.size(); ++i) {
      if (i) s += ',';
      const std::string& v = param.values[i];
      if (v.find_first_of(";:,") != std::string::npos)
        s += '"' + v + '"';
      else
        s += v;
    }
  }
  s += ':';
  s += p.value;
  s += "\r\n";
  return s;
}

// Unfolded and unescaped output; children follow all of the component's properties.
void CompText(const Comp& c, std::string& out) {
  out += "BEGIN:" + c.name + "\r\n";
  for (const Prop& p : c.props) out += PropText(p);
  for (const Comp& k : c.children) CompText(k, out);
  out += "END:" + c.name + "\r\n";
}

struct ParsedTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool isDate = false;
  bool utc = false;
};

// Accepts three shapes only: 8 digits (a date), 15 characters YYYYMMDDTHHMMSS, or 16 with a
// trailing Z; T and Z may be lower case. Field ranges are left to ValidParsed.
bool ParseTimeText(std::string_view v, ParsedTime& t) {
  auto digits = [&](std::size_t at, std::size_t len, int& out) {
    if (at + len > v.size()) return false;
    int x = 0;
    for (std::size_t i = at; i < at + len; ++i) {
      if (v[i] < '0' || v[i] > '9') return false;
      x = x * 10 + (v[i] - '0');
    }
    out = x;
    return true;
  };
  if (v.size() == 8) {
    t.isDate = true;
    return digits(0, 4, t.year) && digits(4, 2, t.month) && digits(6, 2, t.day);
  }
  if (v.size() != 15 && v.size() != 16) return false;
  if (v[8] != 'T' && v[8] != 't') return false;
  if (v.size() == 16) {
    if (v[15] != 'Z' && v[15] != 'z') return false;
    t.utc = true;
  }
  return digits(0, 4, t.year) && digits(4, 2, t.month) && digits(6, 2, t.day) && digits(9, 2, t.hour) &&
         digits(11, 2, t.minute) && digits(13, 2, t.second);
}

LocalTime ToLocalTime(const ParsedTime& t) {
  LocalTime lt;
  lt.year = t.year;
  lt.month = t.month;
  lt.day = t.day;
  lt.hour = t.isDate ? 0 : t.hour;
  lt.minute = t.isDate ? 0 : t.minute;
  // A leap second reads as 59, so 23:59:60 becomes 23:59:59 and passes IsValidTime.
  lt.second = t.isDate ? 0 : (t.second == 60 ? 59 : t.second);
  lt.dayOfWeek = DayOfWeek(t.year, t.month, t.day);
  return lt;
}

bool ValidParsed(const ParsedTime& t) {
  return t.year >= 1601 && t.year <= 9999 && IsValidTime(ToLocalTime(t));  // a leap second reads as :59
}

// A wall-clock time for libical (no zone attached yet), and back.
icaltimetype IcalWallTime(const LocalTime& t) {
  // Starting from libical's null time leaves zone and flags zero; is_date is cleared even for
  // dates.
  icaltimetype it = icaltime_null_time();
  it.year = t.year;
  it.month = t.month;
  it.day = t.day;
  it.hour = t.hour;
  it.minute = t.minute;
  it.second = t.second;
  it.is_date = 0;
  return it;
}

LocalTime FromIcalTime(const icaltimetype& it) {
  LocalTime t;
  t.year = it.year;
  t.month = it.month;
  t.day = it.day;
  t.hour = it.hour;
  t.minute = it.minute;
  t.second = it.second;
  // The weekday is recomputed from the date; milliseconds keep LocalTime's default.
  t.dayOfWeek = DayOfWeek(t.year, t.month, t.day);
  return t;
}

// Checks a VTIMEZONE for what libical would choke or spin on.
bool CheckTimezone(const Comp& c, std::string& reason, int& line) {
  // line starts at the component and moves to the property or observance that fails, so the caller
  // can report where.
  line = c.line;
  const Prop* tzid = c.Find("TZID");
  if (!tzid || plat::AsciiTrim(tzid->value).empty()) {
    reason = "VTIMEZONE without TZID";
    return false;
  }
  int observances = 0;
  for (const Comp& k : c.children) {
    // Only STANDARD and DAYLIGHT count; other children are ignored.
    if (k.name != "STANDARD" && k.name != "DAYLIGHT") continue;
    if (++observances > 100) {
      reason = "too many observances";
      return false;
    }
    const Prop* start = k.Find("DTSTART");
    ParsedTime t;
    if (!start || !ParseTimeText(plat::AsciiTrim(start->value), t) || !ValidParsed(t)) {
      line = start ? start->line : k.line;
      reason = "observance without a valid DTSTART";
      return false;
    }
    if (!k.Find("TZOFFSETFROM") || !k.Find("TZOFFSETTO")) {
      line = k.line;
      reason = "observance without offsets";
      return false;
    }
    int rdates = 0;
    for (const Prop& p : k.props) {
      if (p.name == "RRULE") {
        Rule rule;
        std::string why;
        // Each RRULE of an observance must parse and be yearly.
        if (!ParseRule(p.value, rule, why) || rule.freq != Frequency::kYearly) {
          line = p.line;
          reason = "observance rule is not a valid yearly rule";
          return false;
        }
      } else if (p.name == "RDATE") {
        // RDATE values are counted by commas: a value with two commas counts three. The count
        // starts again for each observance, whose total may be at most 1000.
        rdates += static_cast<int>(std::count(p.value.begin(), p.value.end(), ',')) + 1;
        if (rdates > 1000) {
          line = p.line;
          reason = "too many RDATEs";
          return false;
        }
      }
    }
  }
  if (observances == 0) {
    reason = "VTIMEZONE without observances";
    return false;
  }
  return true;
}

// Makes a zone of a checked VTIMEZONE component's text (CompText); null when
// libical refuses it.
icaltimezone* NewZone(const std::string& text) {
  // Takes the text of a lone VTIMEZONE or of a wrapper holding one; in that case the VTIMEZONE is
  // detached before the wrapper is freed, so it survives.
  icalcomponent* parsed = icalparser_parse_string(text.c_str());
  if (!parsed) return nullptr;
  icalcomponent* vtz = parsed;
  if (icalcomponent_isa(parsed) != ICAL_VTIMEZONE_COMPONENT) {
    vtz = icalcomponent_get_first_component(parsed, ICAL_VTIMEZONE_COMPONENT);
    if (!vtz) {
      icalcomponent_free(parsed);
      return nullptr;
    }
    icalcomponent_remove_component(parsed, vtz);
    icalcomponent_free(parsed);
  }
  ZonePtr zone(icaltimezone_new());
  // On failure the new zone is freed by ZonePtr and vtz by hand.
  if (!icaltimezone_set_component(zone.get(), vtz)) {
    icalcomponent_free(vtz);
    return nullptr;
  }
  // The caller owns the zone and frees it with icaltimezone_free.
  return zone.release();
}

// Exact, case-sensitive matches only.
bool IsUtcName(std::string_view name) { return name == "UTC" || name == "GMT" || name == "Etc/UTC"; }

// A zone of the system's zone database by TZID: "Europe/Berlin", or a vendor
// prefixed "/vendor/.../Europe/Berlin". Sets `name` to the database name.
icaltimezone* BuiltinZone(const std::string& tzid, std::string& name) {
  if (IsUtcName(tzid)) {
    name = "UTC";
    // libical's shared UTC zone, which nothing here frees.
    return icaltimezone_get_utc_timezone();
  }
  // Empty names, names of 200 bytes or more, names without a slash (the UTC names aside) and names
  // with control characters are refused.
  if (tzid.empty() || tzid.size() >= 200 || tzid.find('/') == std::string::npos) return nullptr;
  for (char c : tzid)
    if (static_cast<unsigned char>(c) < 0x20) return nullptr;
  icaltimezone* z = nullptr;
  // A name with a leading slash is first tried as a full TZID, any other as a database location.
  if (tzid[0] == '/') z = icaltimezone_get_builtin_timezone_from_tzid(tzid.c_str());
  if (!z && tzid[0] != '/') z = icaltimezone_get_builtin_timezone(tzid.c_str());
  if (!z && tzid[0] == '/') {
    // "/vendor/.../Europe/Berlin": try the last two parts.
    const std::size_t last = tzid.rfind('/');
    // Example: in /a/b/Europe/Berlin the last slash stands before Berlin and the one before that
    // before Europe, so Europe/Berlin is tried. last == 0 means only a leading slash, with no
    // earlier part.
    const std::size_t prev = last == 0 ? std::string::npos : tzid.rfind('/', last - 1);
    if (prev != std::string::npos) z = icaltimezone_get_builtin_timezone(tzid.substr(prev + 1).c_str());
  }
  if (!z) return nullptr;
  const char* location = icaltimezone_get_location(z);
  // The location libical reports is preferred; the TZID as given is used when there is none.
  name = location && *location ? location : tzid;
  return z;
}

// The zones of one Read call, looked up in this order: the TZID defined in the same calendar, then
// the first definition of it anywhere in the input, then the system database, whose results,
// misses included, are cached.
class Zones {
 public:
  void Add(const Comp& c) {
    // Called only for components that passed CheckTimezone, so TZID is present.
    const std::string tzid = plat::AsciiTrim(c.Find("TZID")->value);
    std::string text;
    CompText(c, text);
    ZonePtr zone(NewZone(text));
    // A definition libical refuses is skipped without a report; times naming its TZID fall through
    // to the later lookups.
    if (!zone) return;
    icaltimezone* raw = zone.get();
    owned_.push_back(std::move(zone));
    texts_[raw] = std::move(text);
    // A later definition of the same TZID in the same calendar replaces the earlier one in
    // scoped_, while global_ keeps the first seen.
    scoped_[{c.calendar, tzid}] = raw;
    if (!global_.count(tzid)) global_[tzid] = raw;
  }

  icaltimezone* Find(int calendar, const std::string& tzid) {
    auto it = scoped_.find({calendar, tzid});
    if (it != scoped_.end()) return it->second;
    auto g = global_.find(tzid);
    if (g != global_.end()) return g->second;
    auto b = builtin_.find(tzid);
    if (b != builtin_.end()) return b->second;
    std::string name;
    icaltimezone* z = BuiltinZone(tzid, name);
    // A database zone's text is its database name, so SeriesZone can load it again by name.
    if (z) texts_.emplace(z, name);
    // A null result is cached too, so an unknown TZID is looked up once.
    builtin_[tzid] = z;
    return z;
  }

  // The zone as a SeriesZone text.
  std::string TextOf(icaltimezone* zone) const {
    auto it = texts_.find(zone);
    return it == texts_.end() ? std::string() : it->second;
  }

 private:
  // owned_ owns the zones made from definitions; scoped_, global_ and texts_ hold raw pointers
  // into it, and builtin_ holds pointers owned by libical.
  std::vector<ZonePtr> owned_;
  std::map<std::pair<int, std::string>, icaltimezone*> scoped_;
  std::map<std::string, icaltimezone*> global_;
  std::map<std::string, icaltimezone*> builtin_;
  std::map<icaltimezone*, std::string> texts_;
};

// ---------------------------------------------------------------------------
// Items

struct ItemError {
  // Thrown while reading an item; Read catches it and records a skip for the whole item.
  int line;
  std::string property;
  std::string reason;
};

class ItemReader {
 public:
  ItemReader(Zones& zones, int calendar, std::string method)
      : zones_(zones), calendar_(calendar), method_(std::move(method)) {}

  // Reads one time value of a property (one element of a list).
  DateTime Time(const Prop& p, std::string_view text) const {
    // Parses and checks the value, then branches: a date keeps its calendar day; a Z time goes
    // from UTC to the machine's local time; a TZID time goes through its zone to UTC, then to
    // local; anything else is floating and kept as written.
    ParsedTime t;
    const std::string v = plat::AsciiTrim(text);
    const std::string* type = p.Get("VALUE");
    if (!ParseTimeText(v, t))
      throw ItemError{p.line, p.name, "invalid date or time \"" + v.substr(0, 40) + "\""};
    // VALUE=DATE demands the 8-digit form; a date without VALUE=DATE is still accepted.
    if (type && plat::AsciiUpper(*type) == "DATE" && !t.isDate)
      throw ItemError{p.line, p.name, "VALUE=DATE with a time"};
    if (!ValidParsed(t)) throw ItemError{p.line, p.name, "invalid date \"" + v.substr(0, 40) + "\""};
    DateTime out;
    out.isDate = t.isDate;
    const std::string* tzid = p.Get("TZID");
    if (t.isDate) {
      out.local = ToLocalTime(t);
      return out;
    }
    if (t.utc) {
      out.form = TimeForm::kUtc;
      if (!UtcToLocal(ToLocalTime(t), out.local) || out.local.year < 1601 || out.local.year > 9999)
        throw ItemError{p.line, p.name, "time out of range"};
      return out;
    }
    if (tzid) {
      out.form = TimeForm::kZoned;
      out.tzid = *tzid;
      icaltimezone* zone = zones_.Find(calendar_, *tzid);
      // An unknown TZID rejects the whole item.
      if (!zone) throw ItemError{p.line, p.name, "unknown time zone \"" + tzid->substr(0, 60) + "\""};
      icaltimetype it = IcalWallTime(ToLocalTime(t));
      it.zone = zone;
      // The wall time is tagged with its zone and converted to UTC by libical, so every
      // non-floating time ends up stored as machine local time.
      icaltimezone_convert_time(&it, zone, icaltimezone_get_utc_timezone());
      const LocalTime utc = FromIcalTime(it);
      if (utc.year < 1601 || utc.year > 9999 || !IsValidTime(utc) || !UtcToLocal(utc, out.local) ||
          out.local.year < 1601 || out.local.year > 9999)
        throw ItemError{p.line, p.name, "time out of range"};
      return out;
    }
    out.local = ToLocalTime(t);  // floating
    return out;
  }

  // The zone of a time read by Time(), as a SeriesZone text.
  std::string ZoneText(const DateTime& t) const {
    // Dates and floating times give an empty text, UTC times "UTC", and zoned times the definition
    // text or database name kept by Zones.
    if (t.isDate) return {};
    if (t.form == TimeForm::kUtc) return "UTC";
    if (t.form != TimeForm::kZoned) return {};
    std::string text = zones_.TextOf(zones_.Find(calendar_, t.tzid));
    return text.size() <= kMaxZoneBytes ? text : std::string();  // too big to keep: local time
  }

  std::vector<DateTime> TimeList(const Prop& p) const {
    std::vector<DateTime> out;
    for (const std::string& part : SplitEscaped(p.value, ',')) {
      // Empty parts, as in "a,,b", are skipped.
      if (plat::AsciiTrim(part).empty()) continue;
      // A PERIOD is start/end or start/duration; only the part before the slash is read.
      if (plat::AsciiTrim(part).find('/') != std::string::npos) {
        // A PERIOD (RDATE): its start.
        const std::string s = plat::AsciiTrim(part);
        out.push_back(Time(p, s.substr(0, s.find('/'))));
      } else {
        out.push_back(Time(p, part));
      }
      // The check follows the push, so the list fails at kMaxListValues + 1 values.
      if (out.size() > kMaxListValues) throw ItemError{p.line, p.name, "too many values"};
    }
    return out;
  }

  // Reads an optional sign, P, then number-unit pairs (W and D before T, H, M and S after it) and
  // returns seconds. P alone, or PT with nothing after, sets no unit and fails.
  static std::int64_t Duration(const Prop& p, std::string_view text) {
    std::string v = plat::AsciiUpper(plat::AsciiTrim(text));
    std::size_t i = 0;
    bool neg = false;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) neg = v[i++] == '-';
    if (i >= v.size() || v[i] != 'P') throw ItemError{p.line, p.name, "invalid duration"};
    ++i;
    bool inTime = false, any = false;
    std::int64_t total = 0;
    while (i < v.size()) {
      if (v[i] == 'T') {
        if (inTime) throw ItemError{p.line, p.name, "invalid duration"};
        inTime = true;
        ++i;
        continue;
      }
      std::int64_t n = 0;
      std::size_t start = i;
      while (i < v.size() && v[i] >= '0' && v[i] <= '9' && i - start < 9) n = n * 10 + (v[i++] - '0');
      if (i == start || i >= v.size()) throw ItemError{p.line, p.name, "invalid duration"};
      const char unit = v[i++];
      std::int64_t mult = 0;
      if (!inTime && unit == 'W')
        mult = 7 * 86400;
      else if (!inTime && unit == 'D')
        mult = 86400;
      else if (inTime && unit == 'H')
        mult = 3600;
      else if (inTime && unit == 'M')
        mult = 60;
      else if (inTime && unit == 'S')
        mult = 1;
      else
        throw ItemError{p.line, p.name, "invalid duration"};
      // Example: P1DT2H gives 86400 + 7200 = 93600; the running total may not pass 100 years of
      // 366 days.
      total += n * mult;
      any = true;
      if (total > 100LL * 366 * 86400) throw ItemError{p.line, p.name, "duration too long"};
    }
    if (!any) throw ItemError{p.line, p.name, "invalid duration"};
    return neg ? -total : total;
  }

  static Attendee Person(const Prop& p) {
    Attendee a;
    std::string v = plat::AsciiTrim(p.value);
    // The mailto: prefix is removed in any case; unknown ROLE or PARTSTAT values keep the Attendee
    // defaults.
    if (plat::AsciiStartsWithNoCase(v, "mailto:")) v = v.substr(7);
    a.email = FromUtf8(v);
    if (const std::string* cn = p.Get("CN")) a.name = FromUtf8(*cn);
    if (const std::string* role = p.Get("ROLE")) {
      const std::string r = plat::AsciiUpper(*role);
      if (r == "CHAIR")
        a.role = Role::kChair;
      else if (r == "OPT-PARTICIPANT")
        a.role = Role::kOptional;
      else if (r == "NON-PARTICIPANT")
        a.role = Role::kNonParticipant;
    }
    if (const std::string* ps = p.Get("PARTSTAT")) {
      const std::string s = plat::AsciiUpper(*ps);
      if (s == "ACCEPTED")
        a.status = PartStat::kAccepted;
      else if (s == "DECLINED")
        a.status = PartStat::kDeclined;
      else if (s == "TENTATIVE")
        a.status = PartStat::kTentative;
      else if (s == "DELEGATED")
        a.status = PartStat::kDelegated;
      else if (s == "COMPLETED")
        a.status = PartStat::kCompleted;
      else if (s == "IN-PROCESS")
        a.status = PartStat::kInProcess;
    }
    // Only TRUE, in any case, sets rsvp.
    if (const std::string* rsvp = p.Get("RSVP")) a.rsvp = plat::AsciiUpper(*rsvp) == "TRUE";
    return a;
  }

  // Seconds counted from the day DaysFromCivil counts from, without milliseconds; values can be
  // compared, subtracted and turned back with CivilFromDays.
  static std::int64_t Seconds(const LocalTime& t) {
    return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
  }

  // One pass over the properties fills the item: scalars take the last value seen, lists
  // accumulate. Then come the rule checks, the start and end checks and the first alarm. Any
  // ItemError rejects the whole item.
  Item Read(const Comp& c) const {
    Item item;
    // Any component other than VTODO is read as an event.
    item.kind = c.name == "VTODO" ? Kind::kTodo : Kind::kEvent;
    item.line = c.line;
    bool sawBusy = false;
    std::vector<const Prop*> rules, exrules;
    for (const Prop& p : c.props) {
      const std::string& n = p.name;
      if (n == "UID") {
        item.uid = plat::AsciiTrim(p.value);
      } else if (n == "SUMMARY") {
        item.summary = FromUtf8(UnescapeText(p.value));
      } else if (n == "LOCATION") {
        item.location = FromUtf8(UnescapeText(p.value));
      } else if (n == "DESCRIPTION") {
        item.description = FromUtf8(UnescapeText(p.value));
      } else if (n == "CATEGORIES") {
        for (const std::string& part : SplitEscaped(p.value, ',')) {
          const std::u16string name = FromUtf8(plat::AsciiTrim(UnescapeText(part)));
          if (name.empty()) continue;
          // Categories are kept once each, compared case-insensitively; the first spelling wins.
          if (std::none_of(item.categories.begin(), item.categories.end(),
                           [&](const std::u16string& x) { return EqualNoCase(x, name); }))
            item.categories.push_back(name);
          if (item.categories.size() > kMaxListValues) throw ItemError{p.line, n, "too many categories"};
        }
      } else if (n == "DTSTART") {
        item.start = Time(p, p.value);
        // The zone text comes from DTSTART alone; other times are still converted, but their zones
        // are not kept.
        item.zone = ZoneText(*item.start);
      } else if (n == "DTEND") {
        item.end = Time(p, p.value);
      } else if (n == "DUE") {
        item.due = Time(p, p.value);
      } else if (n == "COMPLETED") {
        item.completed = Time(p, p.value);
      } else if (n == "RECURRENCE-ID") {
        item.recurrenceId = Time(p, p.value);
      } else if (n == "DURATION") {
        item.durationSeconds = Duration(p, p.value);
        if (*item.durationSeconds < 0) throw ItemError{p.line, n, "negative duration"};
      } else if (n == "EXDATE") {
        for (DateTime& t : TimeList(p)) item.exdates.push_back(t);
        if (item.exdates.size() > kMaxListValues) throw ItemError{p.line, n, "too many EXDATEs"};
      } else if (n == "RDATE") {
        for (DateTime& t : TimeList(p)) item.rdates.push_back(t);
        if (item.rdates.size() > kMaxListValues) throw ItemError{p.line, n, "too many RDATEs"};
      } else if (n == "RRULE") {
        rules.push_back(&p);
      } else if (n == "EXRULE") {
        exrules.push_back(&p);
      } else if (n == "TRANSP") {
        // TRANSP counts only until a busy-status extension has been seen, and such a line
        // overrides TRANSP wherever it stands.
        if (!sawBusy) item.busy = plat::AsciiUpper(plat::AsciiTrim(p.value)) == "TRANSPARENT" ? Busy::kFree : Busy::kBusy;
      } else if (n.size() > 11 && n.compare(n.size() - 11, 11, "-BUSYSTATUS") == 0 && n[0] == 'X') {
        const std::string v = plat::AsciiUpper(plat::AsciiTrim(p.value));
        sawBusy = true;
        if (v == "FREE")
          item.busy = Busy::kFree;
        else if (v == "TENTATIVE")
          item.busy = Busy::kTentative;
        else if (v == "OOF")
          item.busy = Busy::kOutOfOffice;
        else
          item.busy = Busy::kBusy;
      } else if (n == "CLASS") {
        const std::string v = plat::AsciiUpper(plat::AsciiTrim(p.value));
        // 0 for PUBLIC or any other value.
        item.sensitivity = v == "PRIVATE" ? 2 : v == "CONFIDENTIAL" ? 3 : 0;
      } else if (n == "PRIORITY") {
        // PRIORITY must be an integer 0..9, a sign allowed; anything else rejects the item.
        if (!ParseInt(plat::AsciiTrim(p.value), 0, 9, item.priority)) throw ItemError{p.line, n, "invalid priority"};
      } else if (n == "PERCENT-COMPLETE") {
        if (!ParseInt(plat::AsciiTrim(p.value), 0, 100, item.percentComplete))
          throw ItemError{p.line, n, "invalid percentage"};
      } else if (n == "STATUS") {
        item.status = plat::AsciiUpper(plat::AsciiTrim(p.value));
      } else if (n == "ORGANIZER") {
        item.organizer = Person(p);
      } else if (n == "ATTENDEE") {
        if (item.attendees.size() >= kMaxListValues) throw ItemError{p.line, n, "too many attendees"};
        item.attendees.push_back(Person(p));
      }
    }
    // A TENTATIVE event keeps any explicit busy status; only the plain busy default turns
    // tentative.
    if (item.kind == Kind::kEvent && item.status == "TENTATIVE" && !sawBusy && item.busy == Busy::kBusy)
      item.busy = Busy::kTentative;

    // Only the second RRULE's line is reported.
    if (rules.size() > 1) throw ItemError{rules[1]->line, "RRULE", "more than one RRULE"};
    if (!rules.empty()) {
      Rule rule;
      std::string why;
      if (!ParseRule(rules[0]->value, rule, why)) throw ItemError{rules[0]->line, "RRULE", why};
      if (rule.until && rule.until->form == TimeForm::kFloating && !rule.until->isDate) {
        // UNTIL is read in the start's zone; our start is already local.
      }
      item.rule = std::move(rule);
    }
    // The first EXRULE always rejects the item, with its own reason when it equals the RRULE text
    // (both trimmed and upper-cased).
    for (const Prop* ex : exrules) {
      if (item.rule && plat::AsciiUpper(plat::AsciiTrim(ex->value)) == item.rule->text)
        throw ItemError{ex->line, "EXRULE", "EXRULE equals RRULE: no occurrences left"};
      throw ItemError{ex->line, "EXRULE", "EXRULE is not supported"};
    }

    if (item.kind == Kind::kEvent) {
      if (!item.start) {
        // Without DTSTART an override borrows RECURRENCE-ID as its start; any other event is
        // rejected, with a separate reason for scheduling methods other than PUBLISH, REQUEST or
        // ADD.
        if (!item.recurrenceId) {
          if (!method_.empty() && method_ != "PUBLISH" && method_ != "REQUEST" && method_ != "ADD")
            throw ItemError{c.line, "DTSTART",
                            "scheduling message (METHOD:" + method_.substr(0, 20) +
                                ") without DTSTART: nothing to import"};
          throw ItemError{c.line, "DTSTART", "event without DTSTART"};
        }
        item.start = item.recurrenceId;
      }
      item.allDay = item.start->isDate;
      if (item.end) {
        if (item.end->isDate != item.start->isDate) {
          // Mixed forms: read the end in the start's form.
          if (item.start->isDate) {
            item.end->isDate = true;
            item.end->local.hour = item.end->local.minute = item.end->local.second = 0;
          }
        }
        // Compared in local seconds, so a DTEND equal to DTSTART is allowed.
        if (Seconds(item.end->local) < Seconds(item.start->local))
          throw ItemError{c.Find("DTEND")->line, "DTEND", "DTEND before DTSTART"};
      }
      if (item.rule && item.rule->until && Seconds(item.rule->until->local) < Seconds(item.start->local) &&
          item.rule->until->isDate == false && item.rule->until->local.year < item.start->local.year - 1) {
        // An UNTIL long before the start leaves only DTSTART itself; keep it.
      }
    } else {
      if (item.start && item.due && Seconds(item.due->local) < Seconds(item.start->local)) {
        // Reported by many programs as a plain data slip: the due date wins.
        item.start.reset();
      }
      item.allDay = item.start ? item.start->isDate : (item.due && item.due->isDate);
    }

    // The first alarm.
    for (const Comp& alarm : c.children) {
      // Alarms without a TRIGGER are passed over, so the first alarm with one is the one read.
      if (alarm.name != "VALARM") continue;
      const Prop* trigger = alarm.Find("TRIGGER");
      if (!trigger) continue;
      const std::string* value = trigger->Get("VALUE");
      const std::string* related = trigger->Get("RELATED");
      const bool relEnd = related && plat::AsciiUpper(*related) == "END";
      // The anchor of a relative trigger: for events the end (EffectiveEnd) with RELATED=END, else
      // the start; for to-dos the due time with RELATED=END or no start, else the start. It may be
      // empty.
      const std::optional<DateTime> anchor =
          item.kind == Kind::kEvent ? (relEnd ? std::optional<DateTime>(item.EffectiveEnd()) : item.start)
                                    : (relEnd || !item.start ? item.due : item.start);
      // An absolute trigger, also when the VALUE parameter was left out.
      ParsedTime probe;
      // Without VALUE, a trigger that parses as a date-time is absolute; a date-only value is not,
      // and Duration then rejects the item.
      const bool absolute = (value && plat::AsciiUpper(*value) == "DATE-TIME") ||
                            (!value && ParseTimeText(plat::AsciiTrim(trigger->value), probe) && !probe.isDate);
      if (absolute) {
        const DateTime at = Time(*trigger, trigger->value);
        item.reminderTime = at.local;
        if (item.start) {
          // Minutes before the start, clamped to 0..525600 (365 days); a trigger after the start
          // gives 0.
          const std::int64_t mins = (Seconds(item.start->local) - Seconds(at.local)) / 60;
          item.reminderMinutes = static_cast<int>(std::clamp<std::int64_t>(mins, 0, 525600));
        }
      } else {
        const std::int64_t offset = Duration(*trigger, trigger->value);
        // Without an anchor the trigger is still parsed, and can reject the item, but sets
        // nothing.
        if (anchor) {
          std::int64_t base = Seconds(anchor->local) + offset;
          LocalTime at;
          // Floor division: a base of -3600 gives days -1 and sec 82800, i.e. 23:00 on the day
          // before day zero.
          std::int64_t days = base / 86400, sec = base % 86400;
          if (sec < 0) {
            sec += 86400;
            --days;
          }
          CivilFromDays(days, at.year, at.month, at.day);
          at.hour = static_cast<int>(sec / 3600);
          at.minute = static_cast<int>(sec / 60 % 60);
          at.second = static_cast<int>(sec % 60);
          // Outside years 1601..9999 no reminder time is set, but the minutes still are.
          if (at.year >= 1601 && at.year <= 9999) {
            at.dayOfWeek = DayOfWeek(at.year, at.month, at.day);
            item.reminderTime = at;
          }
          // The lead is the negated offset, e.g. -PT15M gives 900 s, 15 minutes. For an
          // end-relative event alarm it is measured from the start: an alarm at the end of a
          // one-hour event gives -60, clamped to 0.
          std::int64_t lead = -offset;
          if (item.kind == Kind::kEvent && relEnd && item.start) lead = Seconds(item.start->local) - base;
          item.reminderMinutes = static_cast<int>(std::clamp<std::int64_t>(lead / 60, 0, 525600));
        }
      }
      // Only one alarm is read; any later ones are ignored.
      break;
    }
    return item;
  }

 private:
  // A reference to the caller's Zones: lookups in const methods can still fill its database cache.
  Zones& zones_;
  int calendar_;
  std::string method_;
};

// Index 0 is Sunday; DayIndex, BYDAY and FormatRule use this order, and FormatRule leaves WKST out
// for 1, Monday.
const char* kDayNames[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

int DayIndex(std::string_view s) {
  // Exact upper-case match; -1 for anything else.
  for (int i = 0; i < 7; ++i)
    if (s == kDayNames[i]) return i;
  return -1;
}

std::string Join(const std::vector<int>& v) {
  std::string s;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) s += ',';
    s += std::to_string(v[i]);
  }
  return s;
}

// 32 bytes hold the 16-character form with room for wider years; snprintf truncates rather than
// overflows.
std::string FormatStamp(const LocalTime& t, bool date, bool utc) {
  char buf[32];
  if (date)
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", t.year, t.month, t.day);
  else
    std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02d%s", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, utc ? "Z" : "");
  return buf;
}

}  // namespace

// ---------------------------------------------------------------------------

bool LocalToUtc(const LocalTime& local, LocalTime& utc) {
  FileTime ft = 0;
  // Goes through FileTime and fails when either step fails; UtcToLocal is the same in reverse.
  return LocalToFileTime(local, ft) && FileTimeToUtc(ft, utc);
}

bool UtcToLocal(const LocalTime& utc, LocalTime& local) {
  FileTime ft = 0;
  return UtcToFileTime(utc, ft) && FileTimeToLocal(ft, local);
}

// ---------------------------------------------------------------------------
// Series zones

struct LoadedZone {
  icaltimezone* zone = nullptr;
  bool owned = false;  // a zone of a VTIMEZONE text (else the database's or UTC)
  bool utc = false;
  std::string tzid;
  std::string definition;  // VTIMEZONE text (for owned zones: the text it was made of)

  // Not copyable, so an owned zone is freed once; SeriesZone shares it through shared_ptr.
  LoadedZone() = default;
  LoadedZone(const LoadedZone&) = delete;
  LoadedZone& operator=(const LoadedZone&) = delete;
  ~LoadedZone() {
    // Nobody else holds a zone of our own: freeing it needs no lock.
    if (owned && zone) icaltimezone_free(zone, 1);
  }
};

namespace {

// Parses a text of one component with the reader's own scanner.
bool ParseOneComponent(std::string_view text, Comp& out) {
  Builder builder;
  Scanner scanner(text);
  Line line;
  while (scanner.Next(line)) builder.Feed(line);
  builder.Finish(scanner.PhysicalLines());
  // Any stray text, more than one root or a faulted root rejects the text.
  if (builder.roots.size() != 1 || !builder.skipped.empty() || builder.roots.front().fault) return false;
  out = std::move(builder.roots.front());
  return true;
}

// Loads a zone text (the zone lock is held).
std::shared_ptr<const LoadedZone> LoadZoneLocked(std::string_view text) {
  // A text starting with BEGIN:VTIMEZONE, in any case, is a definition, checked like an input zone
  // and rebuilt before libical sees it; any other text is a name looked up in the database.
  if (text.empty() || text.size() > kMaxZoneBytes) return nullptr;
  auto loaded = std::make_shared<LoadedZone>();
  if (plat::AsciiStartsWithNoCase(text, "BEGIN:VTIMEZONE")) {
    Comp c;
    std::string why;
    int at = 0;
    if (!ParseOneComponent(text, c) || c.name != "VTIMEZONE" || !CheckTimezone(c, why, at)) return nullptr;
    // definition keeps the rebuilt text, which is what Definition() returns for owned zones.
    CompText(c, loaded->definition);
    loaded->zone = NewZone(loaded->definition);
    if (!loaded->zone) return nullptr;
    loaded->owned = true;
    loaded->tzid = plat::AsciiTrim(c.Find("TZID")->value);
    return loaded;
  }
  loaded->zone = BuiltinZone(std::string(text), loaded->tzid);
  if (!loaded->zone) return nullptr;
  loaded->utc = loaded->zone == icaltimezone_get_utc_timezone();
  return loaded;
}

// Loaded zones by text (null: the text names no zone). Lives as long as the
// process; guarded by the zone lock.
std::map<std::string, std::shared_ptr<const LoadedZone>, std::less<>>& ZoneCache() {
  // Heap-allocated and never freed, so it is not destroyed at exit; std::less<> lets find take a
  // string_view.
  static auto* cache = new std::map<std::string, std::shared_ptr<const LoadedZone>, std::less<>>;
  return *cache;
}

// Converts between a zone's wall-clock time and UTC (toUtc) or back.
bool Convert(icaltimezone* zone, bool toUtc, const LocalTime& in, LocalTime& out) {
  // The input must be a valid time and the result must land in years 1601..9999; the libical call
  // runs under the lock, with its errors made non-fatal.
  if (!IsValidTime(in)) return false;
  icaltimetype t = IcalWallTime(in);
  {
    std::lock_guard<std::mutex> lock(ZoneMutex());
    icalerror_set_errors_are_fatal(0);
    icaltimezone* utc = icaltimezone_get_utc_timezone();
    // The time is tagged with its source zone before conversion.
    t.zone = toUtc ? zone : utc;
    icaltimezone_convert_time(&t, toUtc ? zone : utc, toUtc ? utc : zone);
  }
  const LocalTime r = FromIcalTime(t);
  if (r.year < 1601 || r.year > 9999 || !IsValidTime(r)) return false;
  out = r;
  return true;
}

// For UTC zones: copies the time, clearing milliseconds and recomputing the weekday.
bool Same(const LocalTime& in, LocalTime& out) {
  if (!IsValidTime(in)) return false;
  out = in;
  out.millisecond = 0;
  out.dayOfWeek = DayOfWeek(in.year, in.month, in.day);
  return true;
}

}  // namespace

SeriesZone::SeriesZone(std::string_view text) {
  // Empty or over-long text leaves data_ null, an invalid zone.
  if (text.empty() || text.size() > kMaxZoneBytes) return;
  std::lock_guard<std::mutex> lock(ZoneMutex());
  icalerror_set_errors_are_fatal(0);
  auto& cache = ZoneCache();
  // Equal texts share one LoadedZone; failures are cached as null. Once kMaxLoadedZones entries
  // exist, new texts are loaded anew on each construction and not cached.
  auto it = cache.find(text);
  if (it != cache.end()) {
    data_ = it->second;
    return;
  }
  data_ = LoadZoneLocked(text);
  if (cache.size() < kMaxLoadedZones) cache.emplace(std::string(text), data_);
}

bool SeriesZone::IsUtc() const { return data_ && data_->utc; }

const std::string& SeriesZone::Tzid() const {
  static const std::string none;
  return data_ ? data_->tzid : none;
}

// UTC and invalid zones give empty text. A database zone is rendered by libical, reparsed with
// this file's scanner and rebuilt with every TZID line set to the database name, its parameters
// removed.
std::string SeriesZone::Definition() const {
  if (!data_ || data_->utc) return {};
  if (data_->owned) return data_->definition;
  // A zone of the database: its component, with the database name as TZID.
  std::string text;
  {
    std::lock_guard<std::mutex> lock(ZoneMutex());
    icalcomponent* comp = icaltimezone_get_component(data_->zone);
    char* raw = comp ? icalcomponent_as_ical_string_r(comp) : nullptr;
    if (raw) {
      text = raw;
      // The string from the _r call belongs to the caller and is freed with free.
      std::free(raw);
    }
  }
  Comp c;
  if (!ParseOneComponent(text, c) || c.name != "VTIMEZONE") return {};
  for (Prop& p : c.props)
    if (p.name == "TZID") {
      p.params.clear();
      p.value = data_->tzid;
    }
  std::string out;
  CompText(c, out);
  return out;
}

bool SeriesZone::ToUtc(const LocalTime& wall, LocalTime& utc) const {
  if (!data_) return false;
  if (data_->utc) return Same(wall, utc);
  return Convert(data_->zone, true, wall, utc);
}

bool SeriesZone::FromUtc(const LocalTime& utc, LocalTime& wall) const {
  if (!data_) return false;
  if (data_->utc) return Same(utc, wall);
  return Convert(data_->zone, false, utc, wall);
}

bool SeriesZone::ToLocal(const LocalTime& wall, LocalTime& local) const {
  LocalTime utc;
  // Zone wall time to UTC, then to the machine's local time; milliseconds are cleared.
  if (!ToUtc(wall, utc) || !UtcToLocal(utc, local)) return false;
  local.millisecond = 0;
  return true;
}

bool SeriesZone::FromLocal(const LocalTime& local, LocalTime& wall) const {
  LocalTime utc;
  return LocalToUtc(local, utc) && FromUtc(utc, wall);
}

// DTEND when present; otherwise the start plus DURATION, or plus one day for a date start without
// DURATION. Example: a start of 10:00 with PT90M (5400 s) ends at 11:30. A timed start without
// either ends at the start.
DateTime Item::EffectiveEnd() const {
  if (end) return *end;
  // With no start, the default DateTime is the base.
  DateTime out = start.value_or(DateTime{});
  std::int64_t add = durationSeconds.value_or(0);
  if (!durationSeconds && out.isDate) add = 86400;
  if (add == 0) return out;
  const LocalTime& s = out.local;
  std::int64_t total =
      DaysFromCivil(s.year, s.month, s.day) * 86400 + s.hour * 3600 + s.minute * 60 + s.second + add;
  // Floor division, as for reminders, keeps sec in 0..86399.
  std::int64_t days = total / 86400, sec = total % 86400;
  if (sec < 0) {
    sec += 86400;
    --days;
  }
  CivilFromDays(days, out.local.year, out.local.month, out.local.day);
  out.local.hour = static_cast<int>(sec / 3600);
  out.local.minute = static_cast<int>(sec / 60 % 60);
  out.local.second = static_cast<int>(sec % 60);
  out.local.dayOfWeek = DayOfWeek(out.local.year, out.local.month, out.local.day);
  return out;
}

bool Item::IsComplete() const {
  // Any of three signs marks a to-do complete: a COMPLETED time, STATUS COMPLETED or 100 percent.
  return completed.has_value() || status == "COMPLETED" || percentComplete == 100;
}

bool ParseRule(std::string_view text, Rule& rule, std::string& reason) {
  rule = Rule{};
  // The text is trimmed, upper-cased and stripped of an RRULE: prefix, then kept as rule.text,
  // which Write emits verbatim. Parts are split on unescaped semicolons.
  std::string v = plat::AsciiUpper(plat::AsciiTrim(text));
  if (v.size() > 4096) {
    reason = "rule too long";
    return false;
  }
  if (plat::AsciiStartsWithNoCase(v, "RRULE:")) v = v.substr(6);
  rule.text = v;
  bool haveFreq = false;
  // With allowNeg the range is -hi..hi with 0 refused when lo is above 0, e.g. BYMONTHDAY allows
  // -31..-1 and 1..31; without it, lo..hi.
  auto intList = [&](const std::string& value, int lo, int hi, bool allowNeg, std::vector<int>& out,
                     const char* part) {
    for (const std::string& s : SplitEscaped(value, ',')) {
      int x = 0;
      if (!ParseInt(plat::AsciiTrim(s), allowNeg ? -hi : lo, hi, x) || (allowNeg && x == 0 && lo > 0) ||
          (!allowNeg && x < lo)) {
        reason = std::string("invalid ") + part;
        return false;
      }
      if (out.size() >= kMaxListValues) {
        reason = std::string("too many values in ") + part;
        return false;
      }
      out.push_back(x);
    }
    return true;
  };
  for (const std::string& part : SplitEscaped(v, ';')) {
    if (part.empty()) continue;
    const std::size_t eq = part.find('=');
    if (eq == std::string::npos) {
      reason = "malformed rule part \"" + part.substr(0, 30) + "\"";
      return false;
    }
    const std::string key = part.substr(0, eq);
    const std::string value = part.substr(eq + 1);
    if (key == "FREQ") {
      static const std::pair<const char*, Frequency> kFreqs[] = {
          {"SECONDLY", Frequency::kSecondly}, {"MINUTELY", Frequency::kMinutely},
          {"HOURLY", Frequency::kHourly},     {"DAILY", Frequency::kDaily},
          {"WEEKLY", Frequency::kWeekly},     {"MONTHLY", Frequency::kMonthly},
          {"YEARLY", Frequency::kYearly}};
      // A later FREQ replaces an earlier one; an unknown name fails at once.
      haveFreq = false;
      for (const auto& [name, f] : kFreqs)
        if (value == name) {
          rule.freq = f;
          haveFreq = true;
        }
      if (!haveFreq) {
        reason = "invalid FREQ";
        return false;
      }
    } else if (key == "INTERVAL") {
      if (!ParseInt(value, 1, kMaxInterval, rule.interval)) {
        reason = "invalid INTERVAL";
        return false;
      }
    } else if (key == "COUNT") {
      if (!ParseInt(value, 1, kMaxCount, rule.count)) {
        reason = "invalid COUNT";
        return false;
      }
    } else if (key == "UNTIL") {
      ParsedTime t;
      if (!ParseTimeText(value, t) || !ValidParsed(t)) {
        reason = "invalid UNTIL";
        return false;
      }
      DateTime u;
      u.isDate = t.isDate;
      if (t.utc) {
        u.form = TimeForm::kUtc;
        // A UTC UNTIL is stored as machine local time, like DTSTART; a date or floating UNTIL is
        // kept as written.
        if (!UtcToLocal(ToLocalTime(t), u.local) || u.local.year > 9999) {
          reason = "invalid UNTIL";
          return false;
        }
      } else {
        u.local = ToLocalTime(t);
      }
      rule.until = u;
    } else if (key == "BYDAY") {
      for (const std::string& s0 : SplitEscaped(value, ',')) {
        const std::string s = plat::AsciiTrim(s0);
        if (s.size() < 2) {
          reason = "invalid BYDAY";
          return false;
        }
        WeekdayNum d;
        // The last two characters name the weekday, optionally preceded by a signed ordinal: -1FR
        // is ordinal -1, weekday 5, the last Friday. An ordinal of 0 is refused.
        d.weekday = DayIndex(s.substr(s.size() - 2));
        if (d.weekday < 0 || (s.size() > 2 && !ParseInt(s.substr(0, s.size() - 2), -53, 53, d.ordinal)) ||
            (s.size() > 2 && d.ordinal == 0)) {
          reason = "invalid BYDAY";
          return false;
        }
        if (rule.byDay.size() >= kMaxListValues) {
          reason = "too many values in BYDAY";
          return false;
        }
        rule.byDay.push_back(d);
      }
    } else if (key == "BYMONTHDAY") {
      if (!intList(value, 1, 31, true, rule.byMonthDay, "BYMONTHDAY")) return false;
    } else if (key == "BYMONTH") {
      if (!intList(value, 1, 12, false, rule.byMonth, "BYMONTH")) return false;
    } else if (key == "BYYEARDAY") {
      if (!intList(value, 1, 366, true, rule.byYearDay, "BYYEARDAY")) return false;
    } else if (key == "BYWEEKNO") {
      if (!intList(value, 1, 53, true, rule.byWeekNo, "BYWEEKNO")) return false;
    } else if (key == "BYSETPOS") {
      if (!intList(value, 1, 366, true, rule.bySetPos, "BYSETPOS")) return false;
    } else if (key == "BYHOUR") {
      if (!intList(value, 0, 23, false, rule.byHour, "BYHOUR")) return false;
    } else if (key == "BYMINUTE") {
      if (!intList(value, 0, 59, false, rule.byMinute, "BYMINUTE")) return false;
    } else if (key == "BYSECOND") {
      if (!intList(value, 0, 60, false, rule.bySecond, "BYSECOND")) return false;
    } else if (key == "WKST") {
      rule.weekStart = DayIndex(value);
      if (rule.weekStart < 0) {
        reason = "invalid WKST";
        return false;
      }
    } else if (key.rfind("X-", 0) == 0) {
      // extension: ignored
    } else {
      reason = "unknown rule part " + key.substr(0, 20);
      return false;
    }
  }
  if (!haveFreq) {
    reason = "rule without FREQ";
    return false;
  }
  // A COUNT parsed here is at least 1, so this catches both parts set.
  if (rule.count && rule.until) {
    reason = "rule with both COUNT and UNTIL";
    return false;
  }
  return true;
}

// Writes the fields in a fixed order, leaving out INTERVAL 1 and COUNT 0. A UTC UNTIL stored as
// local time is turned back into UTC with a Z; if that fails it is written without one.
std::string FormatRule(const Rule& rule) {
  static const char* kFreq[] = {"SECONDLY", "MINUTELY", "HOURLY", "DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
  std::string s = "FREQ=";
  s += kFreq[static_cast<int>(rule.freq)];
  if (rule.interval > 1) s += ";INTERVAL=" + std::to_string(rule.interval);
  if (rule.count > 0) s += ";COUNT=" + std::to_string(rule.count);
  if (rule.until) {
    LocalTime utc;
    if (rule.until->isDate)
      s += ";UNTIL=" + FormatStamp(rule.until->local, true, false);
    else if (rule.until->form == TimeForm::kUtc && LocalToUtc(rule.until->local, utc))
      s += ";UNTIL=" + FormatStamp(utc, false, true);
    else
      s += ";UNTIL=" + FormatStamp(rule.until->local, false, false);
  }
  if (!rule.byDay.empty()) {
    s += ";BYDAY=";
    for (std::size_t i = 0; i < rule.byDay.size(); ++i) {
      if (i) s += ',';
      if (rule.byDay[i].ordinal) s += std::to_string(rule.byDay[i].ordinal);
      s += kDayNames[rule.byDay[i].weekday];
    }
  }
  if (!rule.byMonthDay.empty()) s += ";BYMONTHDAY=" + Join(rule.byMonthDay);
  if (!rule.byMonth.empty()) s += ";BYMONTH=" + Join(rule.byMonth);
  if (!rule.byYearDay.empty()) s += ";BYYEARDAY=" + Join(rule.byYearDay);
  if (!rule.byWeekNo.empty()) s += ";BYWEEKNO=" + Join(rule.byWeekNo);
  if (!rule.bySetPos.empty()) s += ";BYSETPOS=" + Join(rule.bySetPos);
  if (!rule.byHour.empty()) s += ";BYHOUR=" + Join(rule.byHour);
  if (!rule.byMinute.empty()) s += ";BYMINUTE=" + Join(rule.byMinute);
  if (!rule.bySecond.empty()) s += ";BYSECOND=" + Join(rule.bySecond);
  if (rule.weekStart != 1) s += std::string(";WKST=") + kDayNames[rule.weekStart];
  return s;
}

std::string Describe(const Skip& skip) {
  std::string s = "line " + std::to_string(skip.line) + ": ";
  if (!skip.property.empty()) s += skip.property + ": ";
  s += skip.reason;
  return s;
}

// Zones are built first, so items anywhere in the input can use any definition; then events and
// to-dos are read or skipped whole; then overrides move under their series.
ReadResult Read(std::string_view bytes) {
  ReadResult result;
  Builder builder;
  Scanner scanner(bytes);
  Line line;
  while (scanner.Next(line)) builder.Feed(line);
  builder.Finish(scanner.PhysicalLines());
  result.lines = scanner.PhysicalLines();
  result.calendars = builder.calendars;
  result.skipped = std::move(builder.skipped);

  // The zone lock is held for the rest of the call, since the zones built and used below are
  // libical's.
  std::lock_guard<std::mutex> lock(ZoneMutex());
  icalerror_set_errors_are_fatal(0);
  Zones zones;
  for (const Comp& c : builder.roots) {
    if (c.name != "VTIMEZONE") continue;
    std::string why;
    int at = c.line;
    if (c.fault) {
      result.skipped.push_back({c.fault->line, c.fault->property, c.fault->reason, c.name, ""});
    } else if (!CheckTimezone(c, why, at)) {
      result.skipped.push_back({at, "VTIMEZONE", why, c.name, ""});
    } else {
      zones.Add(c);
      ++result.timezones;
    }
  }

  std::vector<Item> items;
  for (const Comp& c : builder.roots) {
    // Other roots (journals, free/busy, availability and stray non-item components) are not read.
    if (c.name != "VEVENT" && c.name != "VTODO") continue;
    const Prop* uidProp = c.Find("UID");
    const std::string uid = uidProp ? plat::AsciiTrim(uidProp->value) : "";
    if (c.fault) {
      result.skipped.push_back({c.fault->line, c.fault->property, c.fault->reason, c.name, uid});
      continue;
    }
    try {
      auto method = builder.methods.find(c.calendar);
      ItemReader reader(zones, c.calendar, method == builder.methods.end() ? "" : method->second);
      items.push_back(reader.Read(c));
      // Dropped properties are reported only for items that were read.
      for (const Fault& d : c.dropped) result.dropped.push_back({d.line, d.property, d.reason, c.name, uid});
    } catch (const ItemError& e) {
      result.skipped.push_back({e.line, e.property, e.reason, c.name, uid});
    }
  }

  // Overrides join the series of the same UID (the nearest one before them,
  // else any later one).
  std::map<std::string, std::vector<std::size_t>> series;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!items[i].recurrenceId && (items[i].rule || !items[i].rdates.empty()) && !items[i].uid.empty())
      series[items[i].uid].push_back(i);
  std::vector<bool> moved(items.size(), false);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].recurrenceId || items[i].uid.empty()) continue;
    auto it = series.find(items[i].uid);
    if (it == series.end()) continue;
    // The last series before the override, else the first one in the list, which then lies after
    // it.
    std::size_t target = it->second.front();
    for (std::size_t s : it->second)
      if (s < i) target = s;
    // An override of another kind than its series stays a separate item.
    if (items[target].kind != items[i].kind) continue;
    moved[i] = true;
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!moved[i]) continue;
    const auto& list = series[items[i].uid];
    // Chooses the same target as the loop above; a moved-from override stays in items but is left
    // out of the result below.
    std::size_t target = list.front();
    for (std::size_t s : list)
      if (s < i) target = s;
    items[target].overrides.push_back(std::move(items[i]));
  }
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!moved[i]) result.items.push_back(std::move(items[i]));
  return result;
}

// ---------------------------------------------------------------------------
// Writing

namespace {

class Writer {
 public:
  Writer(const WriteOptions& options) : options_(options) {}

  std::string Run(const std::vector<Item>& items) {
    // Writes the wrapper, then each VTIMEZONE needed (the file zone in kZoned, then each distinct
    // item and override zone), then the items, each followed by its overrides.
    form_ = options_.form;
    Line("BEGIN:VCALENDAR");
    Line("VERSION:2.0");
    Line("PRODID:" + options_.prodId);
    std::set<std::string> used;
    if (form_ == TimeForm::kZoned) {
      std::string name = options_.zone;
      if (name.empty()) {
        // With no zone given, the TZ environment variable names it, minus a leading colon.
        const char* tz = std::getenv("TZ");
        if (tz) name = tz[0] == ':' ? tz + 1 : tz;
      }
      fileZone_.zone = SeriesZone(name);
      // Falls back to UTC when the zone cannot be loaded or has no definition, which includes UTC
      // itself.
      if (!fileZone_.zone.valid() || !AddZone(fileZone_, used)) form_ = TimeForm::kUtc;
    }
    for (const Item& item : items) {
      AddItemZone(item.zone, used);
      for (const Item& o : item.overrides) AddItemZone(o.zone, used);
    }
    for (const Item& item : items) {
      WriteItem(item, nullptr);
      // Overrides are written after their master, which supplies the UID when the override has
      // none.
      for (const Item& o : item.overrides) WriteItem(o, &item);
    }
    Line("END:VCALENDAR");
    return std::move(out_);
  }

 private:
  // A zone times are written in, with its TZID in this file.
  struct FileZone {
    SeriesZone zone;  // invalid: the item is written in the file's form
    std::string tzid;
  };

  // Writes a zone's VTIMEZONE under a TZID not used before in the file (a
  // second definition of a TZID gets a suffix). False when it has none.
  bool AddZone(FileZone& entry, std::set<std::string>& used) {
    const std::string definition = entry.zone.Definition();
    if (definition.empty()) return false;
    const std::string& own = entry.zone.Tzid();
    entry.tzid = own;
    // Example: a second zone with TZID Europe/Berlin is written as Europe/Berlin-2, a third as
    // Europe/Berlin-3.
    for (int n = 2; used.count(entry.tzid); ++n) entry.tzid = own + "-" + std::to_string(n);
    used.insert(entry.tzid);
    for (std::size_t at = 0; at < definition.size();) {
      std::size_t end = definition.find("\r\n", at);
      if (end == std::string::npos) end = definition.size();
      std::string line = definition.substr(at, end - at);
      at = end + 2;
      // Under a changed TZID, each line starting with TZID: or TZID; is replaced, its parameters
      // dropped.
      if (entry.tzid != own && (plat::AsciiStartsWithNoCase(line, "TZID:") || plat::AsciiStartsWithNoCase(line, "TZID;")))
        line = "TZID:" + entry.tzid;
      Line(line);
    }
    return true;
  }

  // The zone an item keeps of its own, once per text.
  void AddItemZone(const std::string& text, std::set<std::string>& used) {
    // Each distinct text is loaded once; a valid non-UTC zone that cannot be written is made
    // invalid, so its items fall back to the file's form.
    if (text.empty() || itemZones_.count(text)) return;
    FileZone& entry = itemZones_[text];
    entry.zone = SeriesZone(text);
    if (entry.zone.valid() && !entry.zone.IsUtc() && !AddZone(entry, used)) entry.zone = SeriesZone();
  }

  static std::string ParamValue(const std::string& v) {
    return v.find_first_of(";:,") == std::string::npos ? v : '"' + v + '"';
  }

  void Line(const std::string& text) { plat::AppendFoldedLine(out_, text); }

  void Text(const char* name, const std::u16string& value) {
    // Empty values are not written.
    if (!value.empty()) Line(std::string(name) + ":" + EscapeText(ToUtf8(value)));
  }

  // Stored times are machine local. A date goes out as VALUE=DATE; otherwise the item's own zone,
  // else the file zone in kZoned, converts it, with a UTC zone writing a Z. Failing that, floating
  // form writes local time as it stands and the others UTC with a Z.
  std::string TimeValue(const DateTime& t, std::string& params) {
    if (t.isDate) {
      params = ";VALUE=DATE";
      return FormatStamp(t.local, true, false);
    }
    params.clear();
    // An item's own zone, else the file's.
    const FileZone* zone = itemZone_ ? itemZone_ : form_ == TimeForm::kZoned ? &fileZone_ : nullptr;
    if (zone && zone->zone.valid()) {
      LocalTime other;
      if (zone->zone.IsUtc()) {
        if (LocalToUtc(t.local, other) && other.year >= 1601 && other.year <= 9999)
          return FormatStamp(other, false, true);
      } else if (t.local.year >= 1602 && t.local.year <= 9998 && zone->zone.FromLocal(t.local, other)) {
        params = ";TZID=" + ParamValue(zone->tzid);
        return FormatStamp(other, false, false);
      }
    }
    if (form_ == TimeForm::kFloating) return FormatStamp(t.local, false, false);
    LocalTime utc;
    // Near the ends of the calendar a converted time could leave years
    // 1601..9999: such a time is written as it stands.
    if (!LocalToUtc(t.local, utc) || utc.year < 1601 || utc.year > 9999 || t.local.year < 1602 ||
        t.local.year > 9998)
      return FormatStamp(t.local, false, false);
    return FormatStamp(utc, false, true);
  }

  void Time(const char* name, const DateTime& t) {
    std::string params;
    const std::string v = TimeValue(t, params);
    Line(std::string(name) + params + ":" + v);
  }

  void PersonLine(const char* name, const Attendee& a) {
    std::string s = name;
    if (!a.name.empty()) {
      std::string cn = ToUtf8(a.name);
      // Double quotes are removed, since CN is always written quoted.
      cn.erase(std::remove(cn.begin(), cn.end(), '"'), cn.end());
      s += ";CN=\"" + cn + "\"";
    }
    if (std::string(name) == "ATTENDEE") {
      static const char* kRoles[] = {"CHAIR", "REQ-PARTICIPANT", "OPT-PARTICIPANT", "NON-PARTICIPANT"};
      static const char* kStats[] = {"NEEDS-ACTION", "ACCEPTED",  "DECLINED",  "TENTATIVE",
                                     "DELEGATED",    "COMPLETED", "IN-PROCESS"};
      // The tables follow the order of Role and PartStat, which the casts rely on.
      s += std::string(";ROLE=") + kRoles[static_cast<int>(a.role)];
      s += std::string(";PARTSTAT=") + kStats[static_cast<int>(a.status)];
      if (a.rsvp) s += ";RSVP=TRUE";
    }
    s += ":mailto:" + ToUtf8(a.email);
    Line(s);
  }

  void WriteItem(const Item& item, const Item* master) {
    const bool event = item.kind == Kind::kEvent;
    auto own = itemZones_.find(item.zone);
    // Reset for each item, so an override uses its own zone text, not its master's.
    itemZone_ = own == itemZones_.end() || !own->second.zone.valid() ? nullptr : &own->second;
    Line(event ? "BEGIN:VEVENT" : "BEGIN:VTODO");
    if (!item.uid.empty())
      Line("UID:" + item.uid);
    else if (master && !master->uid.empty())
      Line("UID:" + master->uid);
    // A constant DTSTAMP rather than the current time.
    Line("DTSTAMP:19700101T000000Z");
    Text("SUMMARY", item.summary);
    Text("LOCATION", item.location);
    Text("DESCRIPTION", item.description);
    if (item.start) Time("DTSTART", *item.start);
    if (event) {
      if (item.end)
        Time("DTEND", *item.end);
      else if (item.durationSeconds)
        Line("DURATION:PT" + std::to_string(*item.durationSeconds) + "S");
      static const char* kBusy[] = {"FREE", "TENTATIVE", "BUSY", "OOF"};
      // TRANSP is opaque for every status but free; the exact status goes on the extension line,
      // which Read prefers over TRANSP.
      Line(item.busy == Busy::kFree ? "TRANSP:TRANSPARENT" : "TRANSP:OPAQUE");
      Line(std::string("X-DAYMIRE-BUSYSTATUS:") + kBusy[static_cast<int>(item.busy)]);
    } else {
      if (item.due) Time("DUE", *item.due);
      if (item.completed) Time("COMPLETED", *item.completed);
      // Zero percent and zero priority are left out.
      if (item.percentComplete) Line("PERCENT-COMPLETE:" + std::to_string(item.percentComplete));
    }
    if (item.recurrenceId) Time("RECURRENCE-ID", *item.recurrenceId);
    if (!item.status.empty()) Line("STATUS:" + item.status);
    if (item.sensitivity == 2)
      Line("CLASS:PRIVATE");
    else if (item.sensitivity == 3)
      Line("CLASS:CONFIDENTIAL");
    if (item.priority) Line("PRIORITY:" + std::to_string(item.priority));
    if (!item.categories.empty()) {
      std::string s = "CATEGORIES:";
      for (std::size_t i = 0; i < item.categories.size(); ++i) {
        if (i) s += ',';
        s += EscapeText(ToUtf8(item.categories[i]));
      }
      Line(s);
    }
    if (item.organizer) PersonLine("ORGANIZER", *item.organizer);
    for (const Attendee& a : item.attendees) PersonLine("ATTENDEE", a);
    // The rule text kept from reading is written verbatim; FormatRule is used only when it is
    // empty.
    if (item.rule) Line("RRULE:" + (item.rule->text.empty() ? FormatRule(*item.rule) : item.rule->text));
    for (const DateTime& t : item.exdates) Time("EXDATE", t);
    for (const DateTime& t : item.rdates) Time("RDATE", t);
    if (item.reminderMinutes) {
      Line("BEGIN:VALARM");
      Line("ACTION:DISPLAY");
      Line("DESCRIPTION:Reminder");
      // A minutes reminder is relative to the start for events and for to-dos with a start, else
      // to the end (RELATED=END).
      if (event || item.start)
        Line("TRIGGER:-PT" + std::to_string(*item.reminderMinutes) + "M");
      else
        Line("TRIGGER;RELATED=END:-PT" + std::to_string(*item.reminderMinutes) + "M");
      Line("END:VALARM");
    } else if (item.reminderTime) {
      DateTime at;
      at.local = *item.reminderTime;
      std::string params;
      // An absolute reminder is always written in UTC: form_ and itemZone_ are switched for this
      // one call and then restored.
      const TimeForm keep = form_;
      const FileZone* keepZone = itemZone_;
      form_ = TimeForm::kUtc;
      itemZone_ = nullptr;
      const std::string v = TimeValue(at, params);
      form_ = keep;
      itemZone_ = keepZone;
      Line("BEGIN:VALARM");
      Line("ACTION:DISPLAY");
      Line("DESCRIPTION:Reminder");
      Line("TRIGGER;VALUE=DATE-TIME:" + v);
      Line("END:VALARM");
    }
    Line(event ? "END:VEVENT" : "END:VTODO");
  }

  // A reference, so the options must outlive the writer, as they do inside Write.
  const WriteOptions& options_;
  TimeForm form_ = TimeForm::kUtc;
  FileZone fileZone_;                          // for kZoned
  std::map<std::string, FileZone> itemZones_;  // by zone text
  const FileZone* itemZone_ = nullptr;         // of the item being written
  std::string out_;
};

}  // namespace

std::string Write(const std::vector<Item>& items, const WriteOptions& options) {
  Writer writer(options);
  return writer.Run(items);
}

}  // namespace plat::ical
