// Reading: component trees into events and to-dos, each all-or-nothing.
#include <algorithm>
#include <map>
#include <mutex>

#include "platform/ical/Components.h"
#include "platform/ical/Ical.h"
#include "platform/ical/Values.h"
#include "platform/ical/Zones.h"
#include "platform/text/Ascii.h"
#include "platform/text/ContentLine.h"
#include "platform/text/Utf.h"

namespace plat::ical {
namespace {

using namespace detail;

// Thrown from any step of ItemReader's reading. Read catches it and records a skipped entry for
// the component, so one bad property drops the whole item and none of its fields are kept.
struct ItemError {
  int line;
  std::string property;
  std::string reason;
};

// Turns one VEVENT or VTODO component into an Item, reading times against the zones of the
// calendar the component came from. method_ is that calendar's METHOD value, or empty. Read builds
// a new reader for each component, all sharing the one Zones table.
class ItemReader {
 public:
  ItemReader(Zones& zones, int calendar, std::string method)
      : zones_(zones), calendar_(calendar), method_(std::move(method)) {}

  // Reads one time value of a property (one element of a list).
  DateTime Time(const Prop& p, std::string_view text) const {
    ParsedTime t;
    const std::string v = plat::AsciiTrim(text);
    const std::string* type = p.Param("VALUE");
    // Only YYYYMMDD or YYYYMMDDTHHMMSS with an optional Z gets past here, after trimming; any
    // other shape fails the item.
    if (!ParseTimeText(v, t))
      throw ItemError{p.line, p.name, "invalid date or time \"" + v.substr(0, 40) + "\""};
    // VALUE=DATE only refuses a time. A bare date without VALUE=DATE is still read as a date.
    if (type && plat::AsciiUpper(*type) == "DATE" && !t.isDate)
      throw ItemError{p.line, p.name, "VALUE=DATE with a time"};
    // The digit layout is already known to be right; this rejects years outside the supported
    // range and impossible dates such as month 13 or February 30.
    if (!ValidParsed(t)) throw ItemError{p.line, p.name, "invalid date \"" + v.substr(0, 40) + "\""};
    DateTime out;
    out.isDate = t.isDate;
    const std::string* tzid = p.Param("TZID");
    // A date carries no zone: it is stored as midnight of its day, and form is not set here.
    if (t.isDate) {
      out.local = ToLocalTime(t);
      return out;
    }
    // UTC times are stored converted to the machine's local clock. The check after conversion
    // catches a time that crosses year 1601 or 9999 once shifted by the local offset.
    if (t.utc) {
      out.form = TimeForm::kUtc;
      if (!UtcToLocal(ToLocalTime(t), out.local) || out.local.year < 1601 || out.local.year > 9999)
        throw ItemError{p.line, p.name, "time out of range"};
      return out;
    }
    // A TZID time goes from wall time to UTC through libical's zone conversion, then to the local
    // clock. The TZID itself is kept in tzid for ZoneText.
    if (tzid) {
      out.form = TimeForm::kZoned;
      out.tzid = *tzid;
      icaltimezone* zone = zones_.Find(calendar_, *tzid);
      // Only VTIMEZONEs that passed CheckTimezone in Read were added to zones_. A TZID naming a
      // rejected or absent definition therefore fails the item.
      if (!zone) throw ItemError{p.line, p.name, "unknown time zone \"" + tzid->substr(0, 60) + "\""};
      icaltimetype it = IcalWallTime(ToLocalTime(t));
      it.zone = zone;
      // Converts it in place from its zone to UTC; it is then read back as a plain UTC time.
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
    // Dates and floating times give empty text, which means the item has no zone of its own.
    if (t.isDate) return {};
    if (t.form == TimeForm::kUtc) return "UTC";
    if (t.form != TimeForm::kZoned) return {};
    // Looked up by the same calendar and TZID pair that Time() already resolved for this value.
    std::string text = zones_.TextOf(zones_.Find(calendar_, t.tzid));
    return text.size() <= kMaxZoneBytes ? text : std::string();  // too big to keep: local time
  }

  // Splits a multi-valued property such as EXDATE or RDATE on unescaped commas and skips blank
  // parts. Every other part is read through Time() with the property's own VALUE and TZID
  // parameters, so one bad element fails the whole item.
  std::vector<DateTime> TimeList(const Prop& p) const {
    std::vector<DateTime> out;
    for (const std::string& part : SplitEscaped(p.value, ',')) {
      if (plat::AsciiTrim(part).empty()) continue;
      if (plat::AsciiTrim(part).find('/') != std::string::npos) {
        // A PERIOD (RDATE): its start.
        const std::string s = plat::AsciiTrim(part);
        // For "19970101T180000Z/PT5H" only "19970101T180000Z" is read; the period's end or
        // duration is dropped.
        out.push_back(Time(p, s.substr(0, s.find('/'))));
      } else {
        out.push_back(Time(p, part));
      }
      // Counts this one property's values only. The caller checks the total across repeated lines
      // of the property.
      if (out.size() > kMaxListValues) throw ItemError{p.line, p.name, "too many values"};
    }
    return out;
  }

  // Reads [+|-]P followed by number-unit pairs (W and D before T, H, M and S after it) and returns
  // seconds. E.g. "-pt15m" is uppercased, the T sets inTime, 15 with M gives 900, and the result
  // is -900.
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
      // No digits where a number must start (e.g. "PT" followed by "M"), or digits running to the
      // end with no unit (e.g. "P1"), is invalid.
      if (i == start || i >= v.size()) throw ItemError{p.line, p.name, "invalid duration"};
      const char unit = v[i++];
      std::int64_t mult = 0;
      // Each unit is allowed only on its side of the T: "P1H" and "PT1D" both fail.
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
      total += n * mult;
      any = true;
      // Checked after each pair, so the running total never grows much past 100 years
      // (3,162,240,000 s).
      if (total > 100LL * 366 * 86400) throw ItemError{p.line, p.name, "duration too long"};
    }
    // A bare "P" or "PT" has no pairs and fails.
    if (!any) throw ItemError{p.line, p.name, "invalid duration"};
    return neg ? -total : total;
  }

  // Reads an ORGANIZER or ATTENDEE. A leading mailto: in any case is stripped from the value, and
  // unknown ROLE or PARTSTAT values leave the Attendee's defaults.
  static Attendee Person(const Prop& p) {
    Attendee a;
    std::string v = plat::AsciiTrim(p.value);
    if (plat::AsciiStartsWithNoCase(v, "mailto:")) v = v.substr(7);
    a.email = FromUtf8(v);
    if (const std::string* cn = p.Param("CN")) a.name = FromUtf8(*cn);
    if (const std::string* role = p.Param("ROLE")) {
      const std::string r = plat::AsciiUpper(*role);
      if (r == "CHAIR")
        a.role = Role::kChair;
      else if (r == "OPT-PARTICIPANT")
        a.role = Role::kOptional;
      else if (r == "NON-PARTICIPANT")
        a.role = Role::kNonParticipant;
    }
    if (const std::string* ps = p.Param("PARTSTAT")) {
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
    // Any RSVP value other than TRUE (in any case) gives false.
    if (const std::string* rsvp = p.Param("RSVP")) a.rsvp = plat::AsciiUpper(*rsvp) == "TRUE";
    return a;
  }

  // Seconds counted from the day DaysFromCivil starts at, ignoring zones. It is used to order and
  // subtract local times of the same item.
  static std::int64_t Seconds(const LocalTime& t) {
    return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
  }

  // Walks the properties once. A later duplicate of a single-valued property overwrites an earlier
  // one, while list properties append. It then checks the rules, settles the event or to-do
  // fields, and reads the first alarm.
  Item Read(const Comp& c) const {
    Item item;
    item.kind = c.name == "VTODO" ? Kind::kTodo : Kind::kEvent;
    item.line = c.line;
    // Set once an X-...-BUSYSTATUS is seen. After that TRANSP no longer changes busy, so the busy
    // status wins whichever comes first.
    bool sawBusy = false;
    // RRULE and EXRULE are only gathered here, and handled after the loop once all of them are
    // known.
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
          // Duplicates are dropped ignoring case, keeping the first spelling seen.
          if (std::none_of(item.categories.begin(), item.categories.end(),
                           [&](const std::u16string& x) { return EqualNoCase(x, name); }))
            item.categories.push_back(name);
          if (item.categories.size() > kMaxListValues) throw ItemError{p.line, n, "too many categories"};
        }
      } else if (n == "DTSTART") {
        item.start = Time(p, p.value);
        // The item's zone follows DTSTART alone; a repeated DTSTART replaces both the start and
        // the zone.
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
        // Duration() accepts a leading '-', but an item's length may not be negative.
        if (*item.durationSeconds < 0) throw ItemError{p.line, n, "negative duration"};
      } else if (n == "EXDATE") {
        // Values of repeated EXDATE lines accumulate, and the total is capped after each line.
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
        // TRANSPARENT maps to free and any other value to busy.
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
        // PUBLIC and any unknown value give 0.
        item.sensitivity = v == "PRIVATE" ? 2 : v == "CONFIDENTIAL" ? 3 : 0;
      } else if (n == "PRIORITY") {
        // A value that is out of range or not a number fails the item rather than being dropped.
        if (!ParseInt(plat::AsciiTrim(p.value), 0, 9, item.priority)) throw ItemError{p.line, n, "invalid priority"};
      } else if (n == "SEQUENCE") {
        if (!ParseInt(plat::AsciiTrim(p.value), 0, 0x7FFFFFFF, item.sequence))
          throw ItemError{p.line, n, "invalid sequence"};
      } else if (n == "DTSTAMP") {
        // A stamp that does not read is left out: it says nothing about the item.
        try {
          // Only a date-time becomes the stamp, converted from the local clock to UTC. A date, or
          // a failed conversion, leaves the stamp unset.
          const DateTime t = Time(p, p.value);
          LocalTime utc;
          if (!t.isDate && LocalToUtc(t.local, utc)) item.stamp = utc;
        } catch (const ItemError&) {
        }
      } else if (n == "PERCENT-COMPLETE") {
        if (!ParseInt(plat::AsciiTrim(p.value), 0, 100, item.percentComplete))
          throw ItemError{p.line, n, "invalid percentage"};
      } else if (n == "STATUS") {
        // Kept as uppercase text: IsComplete and the TENTATIVE check below compare against it.
        item.status = plat::AsciiUpper(plat::AsciiTrim(p.value));
      } else if (n == "ORGANIZER") {
        item.organizer = Person(p);
      } else if (n == "ATTENDEE") {
        // Checked before the push, so at most kMaxListValues attendees are kept.
        if (item.attendees.size() >= kMaxListValues) throw ItemError{p.line, n, "too many attendees"};
        item.attendees.push_back(Person(p));
      }
    }
    // An event with STATUS:TENTATIVE reads as tentative unless a busy status was given. An event
    // already free through TRANSP stays free.
    if (item.kind == Kind::kEvent && item.status == "TENTATIVE" && !sawBusy && item.busy == Busy::kBusy)
      item.busy = Busy::kTentative;

    // The line of the second RRULE is the one reported.
    if (rules.size() > 1) throw ItemError{rules[1]->line, "RRULE", "more than one RRULE"};
    if (!rules.empty()) {
      Rule rule;
      std::string why;
      // ParseRule fills why with the reason it stopped.
      if (!ParseRule(rules[0]->value, rule, why)) throw ItemError{rules[0]->line, "RRULE", why};
      if (rule.until && rule.until->form == TimeForm::kFloating && !rule.until->isDate) {
        // UNTIL is read in the start's zone; our start is already local.
      }
      item.rule = std::move(rule);
    }
    // Any EXRULE fails the item; one equal to the RRULE gets its own reason. It is compared to the
    // rule text, which is uppercased, trimmed and without an "RRULE:" prefix.
    for (const Prop* ex : exrules) {
      if (item.rule && plat::AsciiUpper(plat::AsciiTrim(ex->value)) == item.rule->text)
        throw ItemError{ex->line, "EXRULE", "EXRULE equals RRULE: no occurrences left"};
      throw ItemError{ex->line, "EXRULE", "EXRULE is not supported"};
    }

    // An event needs DTSTART. An override without one takes its RECURRENCE-ID as its start.
    if (item.kind == Kind::kEvent) {
      if (!item.start) {
        if (!item.recurrenceId) {
          // Scheduling METHODs other than PUBLISH, REQUEST and ADD (e.g. CANCEL or REPLY) get
          // their own reason. The item fails either way.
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
        // A date-time DTEND with a date DTSTART is cut to midnight of its day. A date DTEND with a
        // date-time DTSTART is kept as it is, at midnight.
        if (item.end->isDate != item.start->isDate) {
          // Mixed forms: read the end in the start's form.
          if (item.start->isDate) {
            item.end->isDate = true;
            item.end->local.hour = item.end->local.minute = item.end->local.second = 0;
          }
        }
        // Equal times pass. E.g. start 20240131 and end 20240131T080000: the end becomes midnight
        // of 20240131, which equals the start. The DTEND line is found again here because item.end
        // can only come from it.
        if (Seconds(item.end->local) < Seconds(item.start->local))
          throw ItemError{c.Find("DTEND")->line, "DTEND", "DTEND before DTSTART"};
      }
      if (item.rule && item.rule->until && Seconds(item.rule->until->local) < Seconds(item.start->local) &&
          item.rule->until->isDate == false && item.rule->until->local.year < item.start->local.year - 1) {
        // An UNTIL long before the start leaves only DTSTART itself; keep it.
      }
    } else {
      // For a to-do, a DUE before DTSTART drops the start, so the to-do is kept rather than
      // failed.
      if (item.start && item.due && Seconds(item.due->local) < Seconds(item.start->local)) {
        // Reported by many programs as a plain data slip: the due date wins.
        item.start.reset();
      }
      // With no start, allDay follows DUE; with neither, it is false.
      item.allDay = item.start ? item.start->isDate : (item.due && item.due->isDate);
    }

    // The first alarm.
    for (const Comp& alarm : c.children) {
      // Only the first VALARM that has a TRIGGER is read; earlier alarms without one are passed
      // over.
      if (alarm.name != "VALARM") continue;
      const Prop* trigger = alarm.Find("TRIGGER");
      if (!trigger) continue;
      const std::string* value = trigger->Param("VALUE");
      const std::string* related = trigger->Param("RELATED");
      const bool relEnd = related && plat::AsciiUpper(*related) == "END";
      // For an event, RELATED=END anchors at EffectiveEnd, otherwise at DTSTART. For a to-do, the
      // anchor is DUE when RELATED=END or there is no start, otherwise DTSTART. The anchor may be
      // empty.
      const std::optional<DateTime> anchor =
          item.kind == Kind::kEvent ? (relEnd ? std::optional<DateTime>(item.EffectiveEnd()) : item.start)
                                    : (relEnd || !item.start ? item.due : item.start);
      // An absolute trigger, also when the VALUE parameter was left out.
      ParsedTime probe;
      // Without VALUE, a trigger whose text reads as a date-time counts as absolute. Anything
      // else, including a bare date, is read as a duration.
      const bool absolute = (value && plat::AsciiUpper(*value) == "DATE-TIME") ||
                            (!value && ParseTimeText(plat::AsciiTrim(trigger->value), probe) && !probe.isDate);
      if (absolute) {
        // Read through Time(), so the trigger's TZID or Z is applied and a bad value fails the
        // item.
        const DateTime at = Time(*trigger, trigger->value);
        item.reminderTime = at.local;
        if (item.start) {
          // Minutes before the start, clamped to 0..525600 (one year). E.g. start 09:00 and
          // trigger 08:45 give 15; a trigger after the start gives 0.
          const std::int64_t mins = (Seconds(item.start->local) - Seconds(at.local)) / 60;
          item.reminderMinutes = static_cast<int>(std::clamp<std::int64_t>(mins, 0, 525600));
        }
      } else {
        // The offset keeps its sign: "-PT15M" gives -900.
        const std::int64_t offset = Duration(*trigger, trigger->value);
        if (anchor) {
          std::int64_t base = Seconds(anchor->local) + offset;
          LocalTime at;
          // Floor division. E.g. base -3600 gives days 0 and sec -3600, which is corrected to day
          // -1 at 23:00.
          std::int64_t days = base / 86400, sec = base % 86400;
          if (sec < 0) {
            sec += 86400;
            --days;
          }
          CivilFromDays(days, at.year, at.month, at.day);
          at.hour = static_cast<int>(sec / 3600);
          at.minute = static_cast<int>(sec / 60 % 60);
          at.second = static_cast<int>(sec % 60);
          // A reminder time outside 1601..9999 is dropped, but reminderMinutes is still set below.
          if (at.year >= 1601 && at.year <= 9999) {
            at.dayOfWeek = DayOfWeek(at.year, at.month, at.day);
            item.reminderTime = at;
          }
          // The lead is the negated offset, so -PT15M gives 15. For RELATED=END on an event it is
          // measured from the start instead: end 10:00 with -PT30M and start 09:00 gives base
          // 09:30, a lead of -30, clamped to 0.
          std::int64_t lead = -offset;
          if (item.kind == Kind::kEvent && relEnd && item.start) lead = Seconds(item.start->local) - base;
          item.reminderMinutes = static_cast<int>(std::clamp<std::int64_t>(lead / 60, 0, 525600));
        }
      }
      break;
    }
    return item;
  }

 private:
  Zones& zones_;
  int calendar_;
  std::string method_;
};

}  // namespace

// Returns DTEND when set. Otherwise it is the start plus DURATION, or plus one day for an all-day
// start without DURATION. A timed start with neither ends at its start, and with no start it works
// from DateTime{}.
DateTime Item::EffectiveEnd() const {
  if (end) return *end;
  DateTime out = start.value_or(DateTime{});
  std::int64_t add = durationSeconds.value_or(0);
  if (!durationSeconds && out.isDate) add = 86400;
  if (add == 0) return out;
  const LocalTime& s = out.local;
  std::int64_t total =
      DaysFromCivil(s.year, s.month, s.day) * 86400 + s.hour * 3600 + s.minute * 60 + s.second + add;
  // The same floor division as in the alarm code, so negative totals land on the previous day.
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

// A to-do counts as complete on any one of: a COMPLETED time, STATUS:COMPLETED, or 100 percent.
bool Item::IsComplete() const {
  return completed.has_value() || status == "COMPLETED" || percentComplete == 100;
}

std::string Describe(const Skip& skip) {
  std::string s = "line " + std::to_string(skip.line) + ": ";
  if (!skip.property.empty()) s += skip.property + ": ";
  s += skip.reason;
  return s;
}

// Parses the bytes into components, registers each sound VTIMEZONE, reads each VEVENT and VTODO on
// its own, then folds overrides into their series. Each component that cannot be read is listed in
// skipped with its line, property, reason, name and UID, and reading carries on with the rest.
ReadResult Read(std::string_view bytes) {
  ReadResult result;
  Components parsed = ParseComponents(bytes);
  result.lines = parsed.lines;
  result.calendars = parsed.calendars;
  result.skipped = std::move(parsed.skipped);

  // The zone mutex is held for the whole read: zone registration and the libical conversions in
  // Time() all run under it.
  std::lock_guard<std::mutex> lock(ZoneMutex());
  // libical errors are reported back instead of ending the process.
  icalerror_set_errors_are_fatal(0);
  Zones zones;
  // Every zone is registered before any item is read, so a VTIMEZONE placed after the events that
  // use it still resolves.
  for (const Comp& c : parsed.roots) {
    if (c.name != "VTIMEZONE") continue;
    std::string why;
    int at = c.line;
    if (c.fault) {
      // A component the parser flagged is reported with its own fault.
      result.skipped.push_back({c.fault->line, c.fault->property, c.fault->reason, c.name, ""});
    } else if (!CheckTimezone(c, why, at)) {
      result.skipped.push_back({at, "VTIMEZONE", why, c.name, ""});
    } else {
      zones.Add(c);
      ++result.timezones;
    }
  }

  std::vector<Item> items;
  for (const Comp& c : parsed.roots) {
    if (c.name != "VEVENT" && c.name != "VTODO") continue;
    const Prop* uidProp = c.Find("UID");
    // The UID is read before the fault check, so even skipped items carry it.
    const std::string uid = uidProp ? plat::AsciiTrim(uidProp->value) : "";
    if (c.fault) {
      result.skipped.push_back({c.fault->line, c.fault->property, c.fault->reason, c.name, uid});
      continue;
    }
    try {
      auto method = parsed.methods.find(c.calendar);
      // The reader gets the METHOD of the component's own calendar, empty when that calendar has
      // none.
      ItemReader reader(zones, c.calendar, method == parsed.methods.end() ? "" : method->second);
      items.push_back(reader.Read(c));
      // Properties the parser dropped are reported only when the item reads; if the item fails,
      // only its failure is reported.
      for (const Fault& d : c.dropped) result.dropped.push_back({d.line, d.property, d.reason, c.name, uid});
    } catch (const ItemError& e) {
      result.skipped.push_back({e.line, e.property, e.reason, c.name, uid});
    }
  }

  // Overrides join the series of the same UID (the nearest one before them,
  // else any later one).
  std::map<std::string, std::vector<std::size_t>> series;
  // A series master has no RECURRENCE-ID, has an RRULE or RDATE, and has a UID. Several masters
  // may share one UID.
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!items[i].recurrenceId && (items[i].rule || !items[i].rdates.empty()) && !items[i].uid.empty())
      series[items[i].uid].push_back(i);
  std::vector<bool> moved(items.size(), false);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].recurrenceId || items[i].uid.empty()) continue;
    auto it = series.find(items[i].uid);
    if (it == series.end()) continue;
    // Picks the last master before i in file order, else the first master overall, which then lies
    // after i. E.g. with masters at 2 and 5, an override at 4 joins 2, one at 7 joins 5, and one
    // at 1 joins 2.
    std::size_t target = it->second.front();
    for (std::size_t s : it->second)
      if (s < i) target = s;
    // An override of the other kind (a VTODO against an event series) stays a standalone item.
    if (items[target].kind != items[i].kind) continue;
    moved[i] = true;
  }
  // Moving is a second pass, after all targets are chosen by the same rule. Masters are never
  // moved, so target indices stay valid while overrides are moved out.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!moved[i]) continue;
    const auto& list = series[items[i].uid];
    std::size_t target = list.front();
    for (std::size_t s : list)
      if (s < i) target = s;
    items[target].overrides.push_back(std::move(items[i]));
  }
  // Items not moved are kept in file order.
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!moved[i]) result.items.push_back(std::move(items[i]));
  return result;
}

}  // namespace plat::ical
