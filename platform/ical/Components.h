// The component trees of iCalendar text: unfolded content lines grouped by
// BEGIN and END into components, each property with its line number. Faults
// inside an item are charged to the item (read all-or-nothing later); stray
// text and broken wrappers are listed as skips.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ical/Ical.h"
#include "platform/text/ContentLine.h"

namespace plat::ical::detail {

struct Prop : plat::ContentLine {
  int line = 0;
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
  std::vector<Fault> dropped;  // properties left out (over-long, NUL bytes, beyond the limit)
  bool full = false;           // holds the most properties a component keeps

  const Prop* Find(std::string_view n) const {
    for (const Prop& p : props)
      if (p.name == n) return &p;
    return nullptr;
  }
};

struct Components {
  std::vector<Comp> roots;    // item-level components (wrapper removed) and stray ones
  std::vector<Skip> skipped;  // stray text and broken wrappers
  int calendars = 0;          // VCALENDAR wrappers seen
  std::map<int, std::string> methods;  // METHOD of each wrapper
  int lines = 0;                       // physical lines
};

Components ParseComponents(std::string_view bytes);

// Parses a text of exactly one component (a zone's VTIMEZONE).
bool ParseOneComponent(std::string_view text, Comp& out);

// Appends a component as CRLF lines, not folded.
void CompText(const Comp& c, std::string& out);

}  // namespace plat::ical::detail
