// Content lines are scanned here rather than by libical, so that every
// property keeps its line number and every limit is ours; libical supplies
// only the time zones (Zones.h).
#include "platform/ical/Components.h"

#include <algorithm>
#include <cctype>

#include "platform/text/Ascii.h"
#include "platform/text/Utf.h"

namespace plat::ical::detail {
namespace {

// Splits one content line; a bare parameter ("DTSTART;DATE:...", vCalendar
// 1.0 style) is a value type.
bool ParseProp(std::string_view text, Prop& out, std::string& reason) {
  // Built once, on first call; only maxValues is set, to kMaxListValues, the list limit used
  // across the reader.
  static const plat::ContentLineRules kRules{.maxValues = kMaxListValues};
  if (!plat::SplitContentLine(text, kRules, out, reason)) return false;
  for (plat::ContentParam& param : out.params)
    if (param.bare) param.name = "TYPE";
  return true;
}

// Any of these names closes every open component below the wrapper when it begins (see Begin), so
// an item left without END cannot swallow the next one.
bool IsItemLevel(const std::string& name) {
  return name == "VEVENT" || name == "VTODO" || name == "VJOURNAL" || name == "VFREEBUSY" ||
         name == "VTIMEZONE" || name == "VAVAILABILITY";
}

// Properties one component keeps; those beyond are left out.
constexpr std::size_t kMaxProps = 10000;

// Builds the component trees of the input.
class Builder {
 public:
  std::vector<Comp> roots;    // item-level components (wrapper removed) and stray ones
  std::vector<Skip> skipped;  // stray text and broken wrappers
  // Counted at each BEGIN:VCALENDAR; the current wrapper's index is calendars - 1.
  int calendars = 0;
  std::map<int, std::string> methods;  // METHOD of each wrapper

  // Blank lines are ignored; over-long, NUL-bearing and non-UTF-8 lines are dropped or charged as
  // faults; BEGIN and END move the stack; any other property goes to the component on top.
  void Feed(const UnfoldedLine& line) {
    if (line.text.empty() && !line.tooLong) return;
    if (line.tooLong) {
      Drop(line.number, LeadName(line.text), "line longer than 1 MB", "longer than 1 MB");
      return;
    }
    if (line.text.find('\0') != std::string::npos) {
      Drop(line.number, LeadName(line.text), "NUL byte in line", "NUL byte");
      return;
    }
    if (!plat::IsValidUtf8(line.text)) {
      Drop(line.number, LeadName(line.text), "invalid UTF-8", "invalid UTF-8");
      return;
    }
    Prop prop;
    std::string reason;
    if (!ParseProp(line.text, prop, reason)) {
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
      // METHOD is taken only from the wrapper itself and keyed by the wrapper's index; a later
      // METHOD in the same wrapper replaces the earlier one.
      if (top.name == "VCALENDAR" && prop.name == "METHOD") methods[calendars - 1] = plat::AsciiUpper(plat::AsciiTrim(prop.value));
      if (top.props.size() >= kMaxProps) {
        // With no item open, only a wrapper is on the stack, so each excess line becomes its own
        // skip.
        if (Owner() == nullptr) {
          Problem(line.number, prop.name, "too many properties");
        } else if (!top.full) {
          top.full = true;
          Owner()->dropped.push_back(
              {line.number, prop.name, "more than 10000 properties: this one and the rest left out, the item kept"});
        }
        return;
      }
      top.props.push_back(std::move(prop));
    }
  }

  void Finish() {
    while (!stack_.empty()) Unterminated();
  }

 private:
  // At most the first 40 letters, digits and hyphens, upper-cased; empty when the line starts with
  // anything else.
  static std::string LeadName(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && i < 40 && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '-'))
      ++i;
    return plat::AsciiUpper(text.substr(0, i));
  }

  // A bad property line of an item: left out, the item kept (in its report's
  // dropped list). A component's own BEGIN or END line, or a line outside an
  // item, is a fault (`fault`) instead.
  void Drop(int line, const std::string& property, const std::string& fault, const std::string& why) {
    Comp* owner = Owner();
    // Unnamed lines and the item's own BEGIN or END lines cannot be left out without changing the
    // tree, so they go to Problem.
    if (owner && !property.empty() && property != "BEGIN" && property != "END") {
      owner->dropped.push_back({line, property, why + ": left out, the item kept"});
    } else {
      Problem(line, property, fault);
    }
  }

  // A fault on a line: charged to the item being read, else reported alone.
  void Problem(int line, const std::string& property, const std::string& reason) {
    Comp* owner = Owner();
    if (owner) {
      // Only an item's first fault is kept.
      if (!owner->fault) owner->fault = Fault{line, property, reason};
      return;
    }
    // With nothing open, the fault counts as stray text and may join a stray run already reported.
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
    // A run of consecutive stray lines yields a single skip, for its first line; any BEGIN, END or
    // property inside a component ends the run.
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
    // Scans from the bottom, so faults of nested components are charged to their enclosing item.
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
      ++overflow_;
      return;
    }
    Comp comp;
    comp.name = name;
    comp.line = line;
    // Components outside any wrapper get -1.
    comp.calendar = (!stack_.empty() && stack_.front().name == "VCALENDAR") ? calendars - 1 : -1;
    stack_.push_back(std::move(comp));
  }

  void End(const std::string& name, int line) {
    strayRun_ = false;
    // While overflow_ is positive, each END, whatever its name, balances one refused BEGIN.
    if (overflow_ > 0) {
      --overflow_;
      return;
    }
    auto it = std::find_if(stack_.rbegin(), stack_.rend(), [&](const Comp& c) { return c.name == name; });
    if (it == stack_.rend()) {
      Problem(line, "END", "END:" + name + " without BEGIN");
      return;
    }
    // Example: for the stack [VCALENDAR, VEVENT, VALARM] and END:VEVENT, keep is 2, so VALARM is
    // closed as unterminated and VEVENT is then popped normally.
    const std::size_t keep = static_cast<std::size_t>(stack_.rend() - it);  // index + 1 of the match
    while (stack_.size() > keep) Unterminated();
    Pop();
  }

  // Closes the top component, which never got its END.
  void Unterminated() {
    Comp& top = stack_.back();
    if (top.name != "VCALENDAR") {
      Comp* owner = Owner();
      const Fault fault{top.line, top.name, "missing END:" + top.name};
      if (owner && !owner->fault) owner->fault = fault;
    }
    Pop();
  }

  // Wrappers vanish; a component whose parent is a wrapper, or which has no parent, becomes a
  // root; any other joins its parent.
  void Pop() {
    Comp comp = std::move(stack_.back());
    stack_.pop_back();
    if (comp.name == "VCALENDAR") return;
    if (stack_.empty() || stack_.back().name == "VCALENDAR") {
      roots.push_back(std::move(comp));
    } else {
      Comp& parent = stack_.back();
      // Past 1000 children, further nested components are discarded without a report.
      if (parent.children.size() < 1000) parent.children.push_back(std::move(comp));
    }
  }

  std::vector<Comp> stack_;
  int overflow_ = 0;
  bool strayRun_ = false;
};

// A parameter value containing ; : or , is wrapped in double quotes; the property value is written
// exactly as parsed.
std::string PropText(const Prop& p) {
  std::string s = p.name;
  for (const plat::ContentParam& param : p.params) {    s += ';';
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

}  // namespace

Components ParseComponents(std::string_view bytes) {
  Builder builder;
  plat::ContentLineReader reader(bytes, kMaxLineBytes);
  UnfoldedLine line;
  while (reader.Next(line)) builder.Feed(line);
  // Closes whatever is still open before the trees and counts are moved out.
  builder.Finish();
  Components out;
  out.roots = std::move(builder.roots);
  out.skipped = std::move(builder.skipped);
  out.calendars = builder.calendars;
  out.methods = std::move(builder.methods);
  out.lines = reader.PhysicalLines();
  return out;
}

bool ParseOneComponent(std::string_view text, Comp& out) {
  Components parsed = ParseComponents(text);
  // Any skip, such as a stray line, a second root or a faulted root, rejects the text.
  if (parsed.roots.size() != 1 || !parsed.skipped.empty() || parsed.roots.front().fault) return false;
  out = std::move(parsed.roots.front());
  return true;
}

// Properties come before children, each child in full; nothing is escaped, so values come out as
// parsed.
void CompText(const Comp& c, std::string& out) {
  out += "BEGIN:" + c.name + "\r\n";
  for (const Prop& p : c.props) out += PropText(p);
  for (const Comp& k : c.children) CompText(k, out);
  out += "END:" + c.name + "\r\n";
}

}  // namespace plat::ical::detail
