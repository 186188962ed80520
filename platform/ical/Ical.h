// iCalendar (RFC 5545) reading and writing into plain structures.
//
// Reading takes the bytes of a whole file: one calendar, or many small ones one
// after another, with or without their VCALENDAR wrapper. Lines may end in CRLF,
// LF or a lone CR. Every event and to-do is read all-or-nothing: an item with a
// broken property (bad date, unknown time zone, malformed rule, bad bytes ...)
// is left out and listed in `skipped` with the line and property at fault.
// Everything is bounded (line length, nesting, list sizes, rule counts), so no
// input makes the reader crash or run away.
//
// Times are given in the device's local time (the process's TZ): UTC times and
// times with a TZID (defined by a VTIMEZONE anywhere in the input, or a zone of
// the system's zone database) are converted; floating times and dates are taken
// as they stand. The original form is kept in `DateTime::form` for reports.
//
// Time zone conversion uses libical; the library is not thread-safe for zone
// loading, so Read and Write serialise their zone work internally.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/time/Time.h"

namespace plat::ical {

// Limits of the reader.
constexpr std::size_t kMaxLineBytes = 1 << 20;  // one unfolded content line
constexpr int kMaxDepth = 8;                    // nested components
constexpr int kMaxCount = 100000;               // COUNT of a rule
constexpr int kMaxInterval = 10000;             // INTERVAL of a rule
constexpr std::size_t kMaxListValues = 1000;    // values of one BYxxx part, EXDATEs of one item

enum class TimeForm { kFloating, kUtc, kZoned };

struct DateTime {
  LocalTime local;      // device local time (for dates: the day, time 0:00)
  bool isDate = false;  // VALUE=DATE (all-day)
  TimeForm form = TimeForm::kFloating;
  std::string tzid;  // the TZID as written, for kZoned

  friend bool operator==(const DateTime&, const DateTime&) = default;
};

enum class Frequency { kSecondly, kMinutely, kHourly, kDaily, kWeekly, kMonthly, kYearly };

struct WeekdayNum {
  int ordinal = 0;  // 0 = every such day; 1..53 or -1..-53 = the nth (from the end)
  int weekday = 0;  // 0 = Sunday .. 6 = Saturday
  friend bool operator==(const WeekdayNum&, const WeekdayNum&) = default;
};

struct Rule {
  std::string text;  // the RRULE value as written (normalised to upper case)
  Frequency freq = Frequency::kDaily;
  int interval = 1;
  int count = 0;                  // 0 = no COUNT
  std::optional<DateTime> until;  // local time
  std::vector<WeekdayNum> byDay;
  std::vector<int> byMonthDay, byMonth, byYearDay, byWeekNo, bySetPos;
  std::vector<int> byHour, byMinute, bySecond;
  int weekStart = 1;  // 0 = Sunday .. 6; default Monday
};

enum class Role { kChair, kRequired, kOptional, kNonParticipant };
enum class PartStat { kNeedsAction, kAccepted, kDeclined, kTentative, kDelegated, kCompleted, kInProcess };

struct Attendee {
  std::u16string name;   // CN
  std::u16string email;  // the address without "mailto:"
  Role role = Role::kRequired;
  PartStat status = PartStat::kNeedsAction;
  bool rsvp = false;
  friend bool operator==(const Attendee&, const Attendee&) = default;
};

// Busy status in the store's numbers.
enum class Busy { kFree = 0, kTentative = 1, kBusy = 2, kOutOfOffice = 3 };

enum class Kind { kEvent, kTodo };

struct Item {
  Kind kind = Kind::kEvent;
  int line = 0;  // line of BEGIN
  std::string uid;
  std::u16string summary, location, description;
  std::vector<std::u16string> categories;
  std::optional<DateTime> start;                // DTSTART
  // The zone of a UTC or zoned DTSTART as a SeriesZone text ("UTC", a zone
  // database name, or the file's VTIMEZONE); empty for floating times and dates.
  std::string zone;
  std::optional<DateTime> end;                  // DTEND (events)
  std::optional<std::int64_t> durationSeconds;  // DURATION as written (instead of DTEND/DUE)
  std::optional<DateTime> due;                  // DUE (to-dos)
  std::optional<DateTime> completed;            // COMPLETED (to-dos)
  bool allDay = false;                          // DTSTART is a date
  Busy busy = Busy::kBusy;
  int sensitivity = 0;  // CLASS: 0 public, 2 private, 3 confidential
  int priority = 0;     // 0 none, 1 highest .. 9 lowest
  int percentComplete = 0;
  std::string status;  // STATUS as written (upper case)
  // First VALARM: lead time in minutes before the start (events) and the
  // moment it fires (local time) when that can be worked out.
  std::optional<int> reminderMinutes;
  std::optional<LocalTime> reminderTime;
  std::optional<Attendee> organizer;
  std::vector<Attendee> attendees;
  std::optional<Rule> rule;
  std::vector<DateTime> exdates;
  std::vector<DateTime> rdates;
  // SEQUENCE: the revision an organiser gave the item (kept as read).
  int sequence = 0;
  // DTSTAMP in UTC as read. Writing puts it out as it stands; without one the
  // writer stamps the item with the clock's present moment.
  std::optional<LocalTime> stamp;
  std::optional<DateTime> recurrenceId;  // set on overrides
  std::vector<Item> overrides;           // RECURRENCE-ID items of this series (same UID)

  // The end of an event: DTEND, else DTSTART + DURATION, else DTSTART (+1 day
  // for an all-day event). Meaningless without a start.
  DateTime EffectiveEnd() const;
  bool IsComplete() const;
};

struct Skip {
  int line = 0;           // the line at fault (or the item's BEGIN line)
  std::string property;   // property or component name ("DTSTART", "VEVENT")
  std::string reason;     // short English text
  std::string component;  // "VEVENT", "VTODO", "" for stray text
  std::string uid;        // when known
};

struct ReadResult {
  std::vector<Item> items;  // events and to-dos, overrides grouped into their series
  std::vector<Skip> skipped;
  // Properties left out of items that were read: a line longer than
  // kMaxLineBytes drops only itself, not its item.
  std::vector<Skip> dropped;
  int calendars = 0;  // VCALENDAR wrappers seen
  int timezones = 0;  // VTIMEZONE definitions read
  int lines = 0;
};

// Reads iCalendar bytes. Never throws for bad input.
ReadResult Read(std::string_view bytes);

// "line 12: DTSTART: invalid date" style text of a skip.
std::string Describe(const Skip& skip);

// Writing. Times are written in `form`: kUtc converts local times to UTC
// ("...Z"); kFloating writes local wall-clock times; kZoned writes them with
// TZID=zone and a VTIMEZONE from the zone database (falls back to kUtc when the
// zone is unknown). An item with a zone of its own (Item::zone) is written in
// that zone instead, with its VTIMEZONE. Each TZID is defined once, by its
// own name: the first item's definition of it serves the file's zone and
// every other item of that TZID, whose times are converted on its clock (so
// each moment stays the same). Dates are always written as dates. Overrides
// follow their series.
struct WriteOptions {
  TimeForm form = TimeForm::kUtc;
  std::string zone;  // for kZoned, e.g. "Europe/Berlin"
  std::string prodId = "-//Daymire//Daymire//EN";
};
std::string Write(const std::vector<Item>& items, const WriteOptions& options = {});

// Merging. `theirs` is the text another program keeps of one item (a series
// with its exceptions), `base` what this program wrote of the item when both
// held the same, and `ours` what it writes of it now. The result is theirs
// with what ours changed since the base: each property (by name, all its
// lines) that differs between base and ours is ours, every other stays as
// theirs has it (unknown properties, parameters, X- properties, its zones);
// the first VALARM stands for the reminder ours holds, the others stay. Which
// exceptions there are (RECURRENCE-ID) is ours; a zone ours names and theirs
// lacks is added. Without a base every property ours writes is ours. Ours
// itself when theirs is no calendar; empty when ours is none.
std::string Merge(std::string_view theirs, std::string_view base, std::string_view ours);
// The text without its VTIMEZONE components.
std::string WithoutZones(std::string_view text);

// ---------------------------------------------------------------------------
// Series zones
//
// A series read with a UTC or zoned DTSTART keeps its zone, so that its
// occurrences follow that zone's clock and daylight-saving changes wherever the
// device is. A zone is kept as text: "UTC", a name of the system's zone
// database ("America/New_York"), or a whole VTIMEZONE component (as the reader
// keeps a file's own definition). A text longer than kMaxZoneBytes, a broken
// VTIMEZONE or an unknown name gives an invalid zone.
//
// Loaded zones stay loaded for the process (at most kMaxLoadedZones texts;
// beyond that each SeriesZone loads its own copy), so making a SeriesZone for a
// text seen before is a lookup. Every function is safe to call from several
// threads at once; the conversions are serialised with the reader's zone work.
constexpr std::size_t kMaxZoneBytes = 64 * 1024;
constexpr std::size_t kMaxLoadedZones = 256;

struct LoadedZone;

class SeriesZone {
 public:
  SeriesZone() = default;
  explicit SeriesZone(std::string_view text);

  bool valid() const { return data_ != nullptr; }
  bool IsUtc() const;
  // "UTC", the database name, or the VTIMEZONE's TZID.
  const std::string& Tzid() const;
  // The zone's VTIMEZONE component (CRLF lines, not folded); empty for UTC.
  std::string Definition() const;

  // The zone's wall-clock time <-> UTC, and <-> the device's local time. A
  // wall time the zone skips is read with the offset before the change.
  bool ToUtc(const LocalTime& wall, LocalTime& utc) const;
  bool FromUtc(const LocalTime& utc, LocalTime& wall) const;
  bool ToLocal(const LocalTime& wall, LocalTime& local) const;
  bool FromLocal(const LocalTime& local, LocalTime& wall) const;

 private:
  std::shared_ptr<const LoadedZone> data_;
};

// Helpers shared with other readers (exposed for tests).
// Local time <-> UTC broken-down time through the process's zone.
bool LocalToUtc(const LocalTime& local, LocalTime& utc);
bool UtcToLocal(const LocalTime& utc, LocalTime& local);
// Parses "FREQ=...;..." into `rule`; on failure gives the reason.
bool ParseRule(std::string_view text, Rule& rule, std::string& reason);
// Writes the parsed fields back as an RRULE value (UNTIL in UTC when its form
// is kUtc, else as local wall-clock time or a date).
std::string FormatRule(const Rule& rule);

}  // namespace plat::ical
