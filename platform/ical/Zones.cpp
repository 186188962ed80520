// Zones of a file being read, and series zones kept by text.
#include "platform/ical/Zones.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ical/Ical.h"
#include "platform/ical/Values.h"
#include "platform/text/Ascii.h"

namespace plat::ical {
namespace detail {

// A function-local static, so it is built on first use. Every libical call in this file takes it
// before touching zone state.
std::mutex& ZoneMutex() {
  static std::mutex m;
  return m;
}

// Only the date and clock fields are copied onto libical's null time, so no zone is attached.
// is_date is cleared so that midnight still counts as a date-time. Milliseconds and day of week
// are dropped.
icaltimetype IcalWallTime(const LocalTime& t) {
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
  // libical's time carries no weekday, so it is recomputed; millisecond keeps LocalTime's default.
  t.dayOfWeek = DayOfWeek(t.year, t.month, t.day);
  return t;
}

// Runs before libical sees a zone. On failure it sets reason, and sets line to the component or
// property at fault. Each STANDARD or DAYLIGHT child needs a parseable DTSTART and both offsets,
// any RRULE must parse as yearly, and RDATE values are counted. A zone with no observances also
// fails.
bool CheckTimezone(const Comp& c, std::string& reason, int& line) {
  line = c.line;
  const Prop* tzid = c.Find("TZID");
  if (!tzid || plat::AsciiTrim(tzid->value).empty()) {
    reason = "VTIMEZONE without TZID";
    return false;
  }
  int observances = 0;
  for (const Comp& k : c.children) {
    if (k.name != "STANDARD" && k.name != "DAYLIGHT") continue;
    // Only STANDARD and DAYLIGHT children count, and the 101st one fails.
    if (++observances > 100) {
      reason = "too many observances";
      return false;
    }
    const Prop* start = k.Find("DTSTART");
    ParsedTime t;
    if (!start || !ParseTimeText(plat::AsciiTrim(start->value), t) || !ValidParsed(t)) {
      // Points at the DTSTART property when there is one, else at the observance itself.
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
        // One RRULE that fails to parse or is not yearly rejects the whole zone; ParseRule's own
        // reason is dropped.
        if (!ParseRule(p.value, rule, why) || rule.freq != Frequency::kYearly) {
          line = p.line;
          reason = "observance rule is not a valid yearly rule";
          return false;
        }
      } else if (p.name == "RDATE") {
        // Counts commas plus one, so "a,b,c" counts 3. The total is kept per observance across all
        // its RDATE properties and fails above 1000.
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

// Accepts either a bare VTIMEZONE or a wrapper, taking the wrapper's first VTIMEZONE. The returned
// zone belongs to the caller, to be released with icaltimezone_free; null means the text did not
// parse or libical refused it.
icaltimezone* NewZone(const std::string& text) {
  icalcomponent* parsed = icalparser_parse_string(text.c_str());
  if (!parsed) return nullptr;
  icalcomponent* vtz = parsed;
  if (icalcomponent_isa(parsed) != ICAL_VTIMEZONE_COMPONENT) {
    vtz = icalcomponent_get_first_component(parsed, ICAL_VTIMEZONE_COMPONENT);
    if (!vtz) {
      icalcomponent_free(parsed);
      return nullptr;
    }
    // The child must be detached first, or freeing the wrapper would free vtz as well.
    icalcomponent_remove_component(parsed, vtz);
    icalcomponent_free(parsed);
  }
  ZonePtr zone(icaltimezone_new());
  // On refusal vtz is freed here, and ZonePtr frees the empty zone when it goes out of scope.
  if (!icaltimezone_set_component(zone.get(), vtz)) {
    icalcomponent_free(vtz);
    return nullptr;
  }
  return zone.release();
}

namespace {
// Exact, case-sensitive matches only.
bool IsUtcName(std::string_view name) { return name == "UTC" || name == "GMT" || name == "Etc/UTC"; }
}  // namespace

// UTC names give libical's shared UTC zone, named "UTC". Other names must be 1 to 199 bytes,
// contain '/' and have no control characters. name is left untouched when null is returned.
icaltimezone* BuiltinZone(const std::string& tzid, std::string& name) {
  if (IsUtcName(tzid)) {
    name = "UTC";
    return icaltimezone_get_utc_timezone();
  }
  if (tzid.empty() || tzid.size() >= 200 || tzid.find('/') == std::string::npos) return nullptr;
  for (char c : tzid)
    if (static_cast<unsigned char>(c) < 0x20) return nullptr;
  icaltimezone* z = nullptr;
  // A leading '/' is looked up as a libical TZID, anything else as a location.
  if (tzid[0] == '/') z = icaltimezone_get_builtin_timezone_from_tzid(tzid.c_str());
  if (!z && tzid[0] != '/') z = icaltimezone_get_builtin_timezone(tzid.c_str());
  if (!z && tzid[0] == '/') {
    // "/vendor/.../Europe/Berlin": try the last two parts.
    const std::size_t last = tzid.rfind('/');
    // For "/a/b/Europe/Berlin", last is the '/' before "Berlin" and prev the one before "Europe",
    // so "Europe/Berlin" is tried. For "/Berlin", last is 0 and nothing is tried.
    const std::size_t prev = last == 0 ? std::string::npos : tzid.rfind('/', last - 1);
    if (prev != std::string::npos) z = icaltimezone_get_builtin_timezone(tzid.substr(prev + 1).c_str());
  }
  if (!z) return nullptr;
  const char* location = icaltimezone_get_location(z);
  // Prefers the database location and falls back to tzid when it is null or empty.
  name = location && *location ? location : tzid;
  return z;
}

// c must have passed CheckTimezone, so its TZID exists. If NewZone refuses the text, nothing is
// recorded. texts_ keeps the CompText text for TextOf.
void Zones::Add(const Comp& c) {
  const std::string tzid = plat::AsciiTrim(c.Find("TZID")->value);
  std::string text;
  CompText(c, text);
  ZonePtr zone(NewZone(text));
  if (!zone) return;
  icaltimezone* raw = zone.get();
  owned_.push_back(std::move(zone));
  texts_[raw] = std::move(text);
  // A later Add with the same calendar and TZID replaces this entry, while the earlier zone stays
  // in owned_.
  scoped_[{c.calendar, tzid}] = raw;
  // The first zone added under a TZID serves every calendar that lacks its own.
  if (!global_.count(tzid)) global_[tzid] = raw;
}

// Looks up in this order: the same calendar, any calendar, earlier database lookups, then the
// database itself. A failed lookup is cached as null, so an unknown name is searched only once.
icaltimezone* Zones::Find(int calendar, const std::string& tzid) {
  auto it = scoped_.find({calendar, tzid});
  if (it != scoped_.end()) return it->second;
  auto g = global_.find(tzid);
  if (g != global_.end()) return g->second;
  auto b = builtin_.find(tzid);
  if (b != builtin_.end()) return b->second;
  std::string name;
  icaltimezone* z = BuiltinZone(tzid, name);
  // A database zone's text is its name, which SeriesZone can load back. emplace keeps the first
  // name when two TZIDs resolve to one zone.
  if (z) texts_.emplace(z, name);
  builtin_[tzid] = z;
  return z;
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Series zones

using namespace detail;

// Shared as const through shared_ptr. Copying is deleted so only one object ever frees an owned
// zone.
struct LoadedZone {
  icaltimezone* zone = nullptr;
  bool owned = false;  // a zone of a VTIMEZONE text (else the database's or UTC)
  // Set only for libical's UTC zone, letting conversions skip libical.
  bool utc = false;
  std::string tzid;
  std::string definition;  // VTIMEZONE text (for owned zones: the text it was made of)

  LoadedZone() = default;
  LoadedZone(const LoadedZone&) = delete;
  LoadedZone& operator=(const LoadedZone&) = delete;
  ~LoadedZone() {
    // Nobody else holds a zone of our own: freeing it needs no lock.
    if (owned && zone) icaltimezone_free(zone, 1);
  }
};

namespace {

// Loads a zone text (the zone lock is held).
std::shared_ptr<const LoadedZone> LoadZoneLocked(std::string_view text) {
  // A text starting with BEGIN:VTIMEZONE is parsed, checked and re-serialised, and the zone is
  // made of that text and owned. Any other text is taken as a name for BuiltinZone. Returns null
  // for empty, oversized, invalid or unknown input.
  if (text.empty() || text.size() > kMaxZoneBytes) return nullptr;
  auto loaded = std::make_shared<LoadedZone>();
  if (plat::AsciiStartsWithNoCase(text, "BEGIN:VTIMEZONE")) {
    Comp c;
    std::string why;
    int at = 0;
    // Exactly one component, which must be a VTIMEZONE that passes CheckTimezone; its reason and
    // line are dropped.
    if (!ParseOneComponent(text, c) || c.name != "VTIMEZONE" || !CheckTimezone(c, why, at)) return nullptr;
    // The stored definition is the re-serialised text, not the input, and Definition() returns it.
    CompText(c, loaded->definition);
    loaded->zone = NewZone(loaded->definition);
    if (!loaded->zone) return nullptr;
    loaded->owned = true;
    loaded->tzid = plat::AsciiTrim(c.Find("TZID")->value);
    return loaded;
  }
  loaded->zone = BuiltinZone(std::string(text), loaded->tzid);
  if (!loaded->zone) return nullptr;
  // A pointer comparison works because BuiltinZone returns libical's UTC zone itself for UTC
  // names.
  loaded->utc = loaded->zone == icaltimezone_get_utc_timezone();
  return loaded;
}

// Loaded zones by text (null: the text names no zone). Lives as long as the
// process; guarded by the zone lock.
std::map<std::string, std::shared_ptr<const LoadedZone>, std::less<>>& ZoneCache() {
  // Made with new and never deleted, so it is never destroyed at exit. std::less<> lets find take
  // a string_view without building a string.
  static auto* cache = new std::map<std::string, std::shared_ptr<const LoadedZone>, std::less<>>;
  return *cache;
}

// Converts between a zone's wall-clock time and UTC (toUtc) or back.
bool Convert(icaltimezone* zone, bool toUtc, const LocalTime& in, LocalTime& out) {
  // The source zone is attached to t and libical converts it under the lock. Results outside the
  // years 1601–9999 or invalid are rejected, and out is untouched on failure.
  if (!IsValidTime(in)) return false;
  icaltimetype t = IcalWallTime(in);
  {
    std::lock_guard<std::mutex> lock(ZoneMutex());
    icalerror_set_errors_are_fatal(0);
    icaltimezone* utc = icaltimezone_get_utc_timezone();
    t.zone = toUtc ? zone : utc;
    icaltimezone_convert_time(&t, toUtc ? zone : utc, toUtc ? utc : zone);
  }
  const LocalTime r = FromIcalTime(t);
  if (r.year < 1601 || r.year > 9999 || !IsValidTime(r)) return false;
  out = r;
  return true;
}

// The UTC identity conversion: it copies the time, clears milliseconds and recomputes the weekday,
// as FromIcalTime would.
bool Same(const LocalTime& in, LocalTime& out) {
  if (!IsValidTime(in)) return false;
  out = in;
  out.millisecond = 0;
  out.dayOfWeek = DayOfWeek(in.year, in.month, in.day);
  return true;
}

}  // namespace

// Empty or oversized text leaves data_ null without taking the lock. A cache miss loads the text
// and caches the result, null included, so a bad text is not parsed again. Once the cache reaches
// kMaxLoadedZones, further misses are loaded every time without being cached.
SeriesZone::SeriesZone(std::string_view text) {
  if (text.empty() || text.size() > kMaxZoneBytes) return;
  std::lock_guard<std::mutex> lock(ZoneMutex());
  icalerror_set_errors_are_fatal(0);
  auto& cache = ZoneCache();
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
  // A static empty string, so the returned reference stays valid without a zone.
  return data_ ? data_->tzid : none;
}

// Empty for no zone or for UTC. An owned zone returns its stored text. A database zone is
// serialised under the lock, re-parsed, and its TZID replaced by the database name.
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
      // The _r serialiser returns a buffer the caller owns, so it is freed once copied.
      std::free(raw);
    }
  }
  Comp c;
  if (!ParseOneComponent(text, c) || c.name != "VTIMEZONE") return {};
  for (Prop& p : c.props)
    if (p.name == "TZID") {
      // Parameters are cleared so that none carry over onto the replaced value.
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

// Goes through UTC with UtcToLocal; milliseconds are cleared on the result.
bool SeriesZone::ToLocal(const LocalTime& wall, LocalTime& local) const {
  LocalTime utc;
  if (!ToUtc(wall, utc) || !UtcToLocal(utc, local)) return false;
  local.millisecond = 0;
  return true;
}

bool SeriesZone::FromLocal(const LocalTime& local, LocalTime& wall) const {
  LocalTime utc;
  // Fails if either step fails.
  return LocalToUtc(local, utc) && FromUtc(utc, wall);
}

}  // namespace plat::ical
