// Recurrence patterns of appointments and tasks, their exceptions and their
// expansion into occurrences inside a window.
//
// Expansion converts the pattern into a recurrence rule and runs libical's
// iterator from near the window (never from the series start), so a daily series
// that began in 1990 costs the same as one that began yesterday. Day of month 29,
// 30 or 31 falls on the last day of a shorter month (also for yearly patterns on
// 29 February). Everything is local wall-clock time in OLE dates, except for a
// series that keeps a zone of its own (RecurrencePattern::zone): it is expanded
// on that zone's clock and each occurrence converted to local time, so it
// follows the zone's daylight-saving changes wherever the device is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/StoreTypes.h"

namespace plat::store {

// The store's pattern type numbers.
enum class RecurrenceType : std::int32_t {
  kDaily = 0,     // interval days, or interval 0 with a day mask (e.g. every weekday)
  kWeekly = 1,    // interval weeks, day mask
  kMonthly = 2,   // interval months, day of month
  kMonthNth = 3,  // interval months, instance (1-4, 5 = last) of the mask's days
  kYearly = 5,    // month of year, day of month
  kYearNth = 6,   // instance of the mask's days in month of year
};

// Day mask bits: bit 0 Sunday ... bit 6 Saturday.
constexpr std::uint32_t kMaskWeekdays = 62;

struct RecurrencePattern {
  RecurrenceType type = RecurrenceType::kDaily;
  std::int32_t interval = 1;
  std::uint32_t dayOfWeekMask = 0;
  std::int32_t dayOfMonth = 0;
  std::int32_t instance = 0;     // 1..5, 5 = last
  std::int32_t monthOfYear = 0;  // 1..12
  // The first day of the series (day number; the time part is ignored: the
  // occurrences take the series' start time of day).
  OleDate patternStart = 0;
  // The last day on which an occurrence may start (day number), when ending by date.
  OleDate patternEnd = kNoDate;
  bool noEndDate = true;
  // Number of occurrences when ending by count (> 0); 0 when ending by date or never.
  std::int32_t occurrences = 0;
  // Optional raw rule ("FREQ=...;...", RFC 5545 RRULE value) kept for rules the
  // fields above cannot express. When not empty it is expanded instead of the
  // fields (patternStart still gives the first day); the fields stay as given.
  std::u16string rrule;
  // Optional zone of the series (plat::ical::SeriesZone text: "UTC", a zone
  // database name, or a VTIMEZONE definition). When set, the series runs on
  // that zone's clock: patternStart and patternEnd are days of the zone's
  // calendar, the occurrences take the zone's wall time of the series start,
  // and a raw rule's BYHOUR, BYMINUTE and UNTIL are the zone's. Empty: local
  // wall-clock time (floating). A zone that no longer loads is read as empty.
  std::u16string zone;

  friend bool operator==(const RecurrencePattern&, const RecurrencePattern&) = default;
};

// One occurrence that was moved or deleted. `originalStart` is the start of the
// occurrence as the pattern produces it (date and time).
struct RecurrenceException {
  OleDate originalStart = 0;
  bool deleted = false;
  OleDate start = 0;  // the moved occurrence (when not deleted)
  OleDate end = 0;
  // Other properties changed for this occurrence only (subject, location, body,
  // busy status, reminder ...), as tagged values.
  std::vector<PropValue> props;
  friend bool operator==(const RecurrenceException&, const RecurrenceException&) = default;
};

// Checks a pattern for a series starting at seriesStart (OLE date with time).
// Refuses: unknown type, interval 0 where one is needed or above 999, empty day
// mask where one is needed, day of month outside 1..31, instance outside 1..5,
// month outside 1..12, counts above kMaxOccurrences, an end date before the
// pattern start, a raw rule libical does not accept, a zone that does not load,
// and patterns that produce no occurrence at all. The message says which.
constexpr std::int32_t kMaxOccurrences = 9999;
Status ValidatePattern(const RecurrencePattern& pattern, OleDate seriesStart);

// The rule text a pattern expands with (for diagnostics and export), e.g.
// "FREQ=MONTHLY;INTERVAL=1;BYMONTHDAY=28,29,30;BYSETPOS=-1".
std::string PatternToRule(const RecurrencePattern& pattern);

struct Occurrence {
  OleDate originalStart = 0;  // as the pattern produces it
  OleDate start = 0;          // moved start for an exception
  OleDate end = 0;
  const RecurrenceException* exception = nullptr;  // points into the exceptions given, or null
};

// Occurrences of a series (first occurrence seriesStart..seriesEnd, pattern,
// exceptions) that overlap the window: end > windowStart and start < windowEnd
// (an occurrence of zero length counts when windowStart <= start < windowEnd).
// Deleted exceptions are left out; moved ones appear at their new times when those
// overlap the window. Sorted by start. Bounded: at most maxResults occurrences and
// a bounded number of iterator steps, so an absurd pattern read from an old store
// never hangs (`truncated` is set when a bound stopped the expansion).
struct ExpandResult {
  std::vector<Occurrence> occurrences;
  bool truncated = false;
};
ExpandResult ExpandOccurrences(const RecurrencePattern& pattern, OleDate seriesStart, OleDate seriesEnd,
                               const std::vector<RecurrenceException>& exceptions, OleDate windowStart,
                               OleDate windowEnd, std::size_t maxResults = 100000);

// The start of the last occurrence of the series (exceptions ignored), or nullopt
// for a series without end. Used to bound range queries.
std::optional<OleDate> LastOccurrenceStart(const RecurrencePattern& pattern, OleDate seriesStart);

// Whether the pattern produces an occurrence starting exactly at `start` (to the
// second). Cheap: expands one day around it.
bool IsOccurrenceStart(const RecurrencePattern& pattern, OleDate seriesStart, OleDate start);

}  // namespace plat::store
