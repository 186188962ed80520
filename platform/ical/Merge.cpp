// Merging the text this program writes of an item into the text another
// program keeps of it, property by property.
#include <map>
#include <set>

#include "platform/ical/Ical.h"
#include "platform/text/Ascii.h"
#include "platform/text/ContentLine.h"

namespace plat::ical {
namespace {

// A component as written: its property lines (unfolded, as they stand) and
// the components inside it.
struct Node {
  std::string name;
  std::vector<std::string> lines;
  std::vector<Node> children;
};

std::string NameOf(std::string_view line) {
  const std::size_t end = line.find_first_of(";:");
  return plat::AsciiUpper(plat::AsciiTrim(line.substr(0, end == std::string_view::npos ? line.size() : end)));
}

std::string ValueOf(std::string_view line) {
  plat::ContentLine parsed;
  std::string why;
  return plat::SplitContentLine(line, {}, parsed, why) ? plat::AsciiTrim(parsed.value) : std::string();
}

// The first VCALENDAR of a text; false when there is none (or it is cut or
// nested too deep).
bool ParseCalendar(std::string_view text, Node& calendar) {
  plat::ContentLineReader reader(text, kMaxLineBytes);
  std::vector<Node*> open;
  Node root;
  plat::UnfoldedLine line;
  while (reader.Next(line)) {
    if (line.tooLong) return false;
    if (plat::AsciiTrim(line.text).empty()) continue;
    const std::string name = NameOf(line.text);
    if (name == "BEGIN") {
      if (open.size() >= static_cast<std::size_t>(kMaxDepth)) return false;
      Node& parent = open.empty() ? root : *open.back();
      parent.children.push_back({plat::AsciiUpper(ValueOf(line.text)), {}, {}});
      open.push_back(&parent.children.back());
    } else if (name == "END") {
      if (open.empty() || open.back()->name != plat::AsciiUpper(ValueOf(line.text))) return false;
      open.pop_back();
      if (open.empty() && root.children.back().name == "VCALENDAR") {
        calendar = std::move(root.children.back());
        return true;
      }
    } else if (!open.empty()) {
      open.back()->lines.push_back(line.text);
    }
  }
  return false;
}

void Append(const Node& n, std::string& out) {
  plat::AppendFoldedLine(out, "BEGIN:" + n.name);
  for (const std::string& l : n.lines) plat::AppendFoldedLine(out, l);
  for (const Node& c : n.children) Append(c, out);
  plat::AppendFoldedLine(out, "END:" + n.name);
}

bool IsItem(const Node& n) { return n.name == "VEVENT" || n.name == "VTODO" || n.name == "VJOURNAL"; }

// An item of the series by its kind and RECURRENCE-ID value ("" for the master).
std::string KeyOf(const Node& n) {
  for (const std::string& l : n.lines)
    if (NameOf(l) == "RECURRENCE-ID") return n.name + "|" + ValueOf(l);
  return n.name + "|";
}

std::string TzidOf(const Node& zone) {
  for (const std::string& l : zone.lines)
    if (NameOf(l) == "TZID") return ValueOf(l);
  return {};
}

// The TZIDs the lines of a component and its children name.
void NamedZones(const Node& n, std::set<std::string>& out) {
  for (const std::string& l : n.lines) {
    plat::ContentLine parsed;
    std::string why;
    if (plat::SplitContentLine(l, {}, parsed, why))
      if (const std::string* tzid = parsed.Param("TZID")) out.insert(*tzid);
  }
  for (const Node& c : n.children) NamedZones(c, out);
}

std::map<std::string, std::vector<std::string>> ByName(const Node& n) {
  std::map<std::string, std::vector<std::string>> out;
  for (const std::string& l : n.lines) out[NameOf(l)].push_back(l);
  return out;
}

std::vector<std::string> Alarms(const Node& n) {
  std::vector<std::string> out;
  for (const Node& c : n.children)
    if (c.name == "VALARM") Append(c, out.emplace_back());
  return out;
}

// One item: theirs with each property ours changed since the base taken from
// ours (all of them when there is no base), and the reminder likewise.
Node MergeItem(const Node& theirs, const Node* base, const Node& ours) {
  const auto t = ByName(theirs), b = base ? ByName(*base) : decltype(t)(), o = ByName(ours);
  auto chosen = [&](const std::string& name) -> const std::vector<std::string>* {
    static const std::vector<std::string> none;
    auto ot = o.find(name), bt = b.find(name), tt = t.find(name);
    const std::vector<std::string>& mine = ot == o.end() ? none : ot->second;
    const std::vector<std::string>& was = bt == b.end() ? none : bt->second;
    if (mine != was) return &mine;
    return tt == t.end() ? &none : &tt->second;
  };
  Node out{theirs.name, {}, {}};
  std::set<std::string> done;
  for (const std::string& l : theirs.lines) {
    const std::string name = NameOf(l);
    if (done.insert(name).second)
      for (const std::string& keep : *chosen(name)) out.lines.push_back(keep);
  }
  for (const std::string& l : ours.lines) {
    const std::string name = NameOf(l);
    if (done.insert(name).second)
      for (const std::string& keep : *chosen(name)) out.lines.push_back(keep);
  }
  // Reminders: ours stands for the first of theirs; the others stay.
  const bool reminderChanged = !base || Alarms(ours) != Alarms(*base);
  bool first = true;
  for (const Node& c : theirs.children) {
    if (c.name == "VALARM" && first) {
      first = false;
      if (reminderChanged) continue;
    }
    out.children.push_back(c);
  }
  if (reminderChanged) {
    std::vector<Node> alarms;
    for (const Node& c : ours.children)
      if (c.name == "VALARM") alarms.push_back(c);
    out.children.insert(out.children.begin(), alarms.begin(), alarms.end());
  }
  return out;
}

}  // namespace

std::string Merge(std::string_view theirs, std::string_view base, std::string_view ours) {
  Node t, b, o;
  if (!ParseCalendar(ours, o)) return {};
  if (!ParseCalendar(theirs, t)) return std::string(ours);
  if (!ParseCalendar(base, b)) b = Node();
  std::map<std::string, const Node*> baseItems, ourItems;
  for (const Node& c : b.children)
    if (IsItem(c)) baseItems.emplace(KeyOf(c), &c);
  for (const Node& c : o.children)
    if (IsItem(c)) ourItems.emplace(KeyOf(c), &c);

  Node out{"VCALENDAR", t.lines, {}};
  std::set<std::string> zones, merged;
  for (const Node& c : t.children)
    if (c.name == "VTIMEZONE") zones.insert(TzidOf(c));
  for (const Node& c : t.children) {
    if (!IsItem(c)) {
      out.children.push_back(c);
      continue;
    }
    // Which items and exceptions there are is ours to say.
    const std::string key = KeyOf(c);
    auto mine = ourItems.find(key);
    if (mine == ourItems.end() || !merged.insert(key).second) continue;
    auto was = baseItems.find(key);
    out.children.push_back(MergeItem(c, was == baseItems.end() ? nullptr : was->second, *mine->second));
  }
  for (const Node& c : o.children)
    if (IsItem(c) && merged.insert(KeyOf(c)).second) out.children.push_back(c);
  // Zones of ours that the items name and theirs lacks.
  std::set<std::string> named;
  for (const Node& c : out.children)
    if (IsItem(c)) NamedZones(c, named);
  for (const Node& c : o.children)
    if (c.name == "VTIMEZONE" && named.count(TzidOf(c)) && zones.insert(TzidOf(c)).second)
      out.children.insert(out.children.begin(), c);
  std::string text;
  Append(out, text);
  return text;
}

std::string WithoutZones(std::string_view text) {
  std::string out;
  bool inZone = false;
  plat::ContentLineReader reader(text, kMaxLineBytes);
  plat::UnfoldedLine line;
  while (reader.Next(line)) {
    const std::string name = NameOf(line.text);
    const bool zoneLine =
        (name == "BEGIN" || name == "END") && plat::AsciiUpper(ValueOf(line.text)) == "VTIMEZONE";
    if (zoneLine && name == "BEGIN") inZone = true;
    if (!inZone) plat::AppendFoldedLine(out, line.text);
    if (zoneLine && name == "END") inZone = false;
  }
  return out;
}

}  // namespace plat::ical
