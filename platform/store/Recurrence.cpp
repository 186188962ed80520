#include "platform/store/Recurrence.h"

#include <libical/ical.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <set>

#include "platform/ical/Ical.h"
#include "platform/store/CivilTime.h"
#include "platform/store/RecurrenceInternal.h"
#include "platform/store/SimpleRule.h"
#include "platform/text/Utf.h"
#include "platform/time/Time.h"

namespace plat::store {

using detail::Civil;
using detail::CivilOfSeconds;
using detail::OleToSeconds;
using detail::SecondsOfCivil;
using detail::SecondsToOle;

namespace {

constexpr const char* kDayNames[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
// Iterator steps allowed per expansion beyond the occurrences returned: guards
// against rules that match rarely or never.
constexpr std::size_t kMaxIdleSteps = 200000;

std::string MaskDays(std::uint32_t mask) {
  std::string s;
  for (int i = 0; i < 7; ++i) {
    if (mask & (1u << i)) {
      if (!s.empty()) s += ',';
      s += kDayNames[i];
    }
  }
  return s;
}

// `shortest`: the fewest days the months of the pattern have (28 when any
// month may come).
std::string MonthDays(int day, int shortest = 28) {
  // The month-end rule: day 29..31 falls on the last day of a shorter month.
  if (day > shortest) {
    std::string s = "BYMONTHDAY=28";
    for (int d = 29; d <= day; ++d) s += "," + std::to_string(d);
    return s + ";BYSETPOS=-1";
  }
  return "BYMONTHDAY=" + std::to_string(day);
}

std::string SetPos(int instance) { return ";BYSETPOS=" + std::to_string(instance >= 5 ? -1 : instance); }

icaltimetype ToIcal(std::int64_t seconds) {
  Civil c = CivilOfSeconds(seconds);
  icaltimetype t = icaltime_null_time();
  t.year = c.year;
  t.month = c.month;
  t.day = c.day;
  t.hour = c.hour;
  t.minute = c.minute;
  t.second = c.second;
  t.is_date = 0;
  t.zone = nullptr;
  return t;
}

std::int64_t FromIcal(const icaltimetype& t) {
  Civil c{t.year, t.month, t.day, t.hour, t.minute, t.second};
  return SecondsOfCivil(c);
}

std::int64_t DayStart(double date) { return detail::DayOfSeconds(OleToSeconds(date)) * 86400; }

}  // namespace

std::string PatternToRule(const RecurrencePattern& p) {
  if (!p.rrule.empty()) return ToUtf8(p.rrule);
  std::string r;
  int interval = p.interval;
  switch (p.type) {
    case RecurrenceType::kDaily:
      if (interval == 0)
        r = "FREQ=WEEKLY;INTERVAL=1;BYDAY=" + MaskDays(p.dayOfWeekMask);
      else
        r = "FREQ=DAILY;INTERVAL=" + std::to_string(interval);
      break;
    case RecurrenceType::kWeekly:
      r = "FREQ=WEEKLY;INTERVAL=" + std::to_string(interval) + ";BYDAY=" + MaskDays(p.dayOfWeekMask) +
          ";WKST=SU";
      break;
    case RecurrenceType::kMonthly:
      r = "FREQ=MONTHLY;INTERVAL=" + std::to_string(interval) + ";" + MonthDays(p.dayOfMonth);
      break;
    case RecurrenceType::kMonthNth:
      r = "FREQ=MONTHLY;INTERVAL=" + std::to_string(interval) + ";BYDAY=" + MaskDays(p.dayOfWeekMask) +
          SetPos(p.instance);
      break;
    case RecurrenceType::kYearly:
      r = "FREQ=YEARLY;BYMONTH=" + std::to_string(p.monthOfYear) + ";" +
          MonthDays(p.dayOfMonth, p.monthOfYear == 2 ? 28 : plat::DaysInMonth(2001, p.monthOfYear));
      break;
    case RecurrenceType::kYearNth:
      r = "FREQ=YEARLY;BYMONTH=" + std::to_string(p.monthOfYear) + ";BYDAY=" + MaskDays(p.dayOfWeekMask) +
          SetPos(p.instance);
      break;
  }
  return r;
}

namespace detail {

namespace {
std::atomic<bool> g_arithmeticRules{true};
}  // namespace

void SetArithmeticRules(bool on) { g_arithmeticRules.store(on, std::memory_order_relaxed); }
bool ArithmeticRulesEnabled() { return g_arithmeticRules.load(std::memory_order_relaxed); }

// An iterator over the pattern's original starts, from dtstart, with the
// pattern's end applied (count or until). It runs on the series' clock: local
// wall-clock seconds, or for a series with a zone that zone's wall-clock
// seconds; Local() and Clock() convert between the two.
class PatternIterator {
 public:
  PatternIterator(const RecurrencePattern& p, double seriesStart, std::optional<std::int64_t> knownLast) {
    if (!p.zone.empty()) {
      plat::ical::SeriesZone zone(ToUtf8(p.zone));
      if (zone.valid()) zone_ = std::move(zone);
    }
    const std::optional<std::int64_t> startSec = Clock(OleToSeconds(seriesStart));
    if (!startSec) return;
    std::int64_t timeOfDay = *startSec - detail::DayOfSeconds(*startSec) * 86400;
    dtstart_ = DayStart(p.patternStart) + timeOfDay;
    timeOfDay_ = timeOfDay;
    started_ = true;
    if (ArithmeticRulesEnabled()) simple_ = SimpleRule::For(p, detail::DayOfSeconds(dtstart_));
    // A count that may run past the library's own years is counted by the
    // library, which bounds how far it walks.
    if (simple_ && !p.noEndDate && p.occurrences > 0 &&
        !simple_->CountEndsBefore(p.occurrences,
                                  detail::DayOfSeconds(SecondsOfCivil(Civil{kSafeYear, 1, 1, 0, 0, 0}))))
      simple_.reset();
    if (simple_) {
      if (!p.noEndDate) {
        if (p.occurrences > 0)
          count_ = p.occurrences;
        else if (p.patternEnd < kNoDate)
          until_ = DayStart(p.patternEnd) + 86399;
      }
      UseKnownLast(knownLast);
      valid_ = true;
      return;
    }
    std::string rule = PatternToRule(p);
    if (rule.empty()) return;
    icalerror_clear_errno();
    icalrecurrencetype r = icalrecurrencetype_from_string(rule.c_str());
    if (r.freq == ICAL_NO_RECURRENCE || icalerrno != ICAL_NO_ERROR) {
      icalerror_clear_errno();
      return;
    }
    // Ends from the pattern fields (a raw rule keeps its own COUNT/UNTIL when it
    // has one).
    if (!p.noEndDate && r.count == 0 && icaltime_is_null_time(r.until)) {
      if (p.occurrences > 0) {
        count_ = p.occurrences;
      } else if (p.patternEnd < kNoDate) {
        until_ = DayStart(p.patternEnd) + 86399;
      }
    } else if (r.count > 0) {
      count_ = r.count;
      r.count = 0;
    } else if (!icaltime_is_null_time(r.until)) {
      icaltimetype u = r.until;
      if (u.is_date) {
        u.hour = 23;
        u.minute = 59;
        u.second = 59;
        u.is_date = 0;
      }
      until_ = FromIcal(u);
      r.until = icaltime_null_time();
    }
    UseKnownLast(knownLast);
    rule_ = r;
    valid_ = true;
  }
  ~PatternIterator() {
    if (it_) icalrecur_iterator_free(it_);
  }

  bool valid() const { return valid_; }
  bool started() const { return started_; }
  std::int64_t dtstart() const { return dtstart_; }
  std::optional<std::int64_t> until() const { return until_; }
  bool countLimited() const { return count_ > 0 && !countKnown_; }
  int count() const { return count_; }

  // A time on the series' clock as local seconds, and back; nullopt when the
  // zone cannot place it (outside years 1601..9999).
  std::optional<std::int64_t> Local(std::int64_t clock) const {
    if (!zone_.valid()) return clock;
    plat::LocalTime local;
    if (!zone_.ToLocal(TimeOf(clock), local)) return std::nullopt;
    return SecondsOf(local);
  }
  std::optional<std::int64_t> Clock(std::int64_t local) const {
    if (!zone_.valid()) return local;
    plat::LocalTime wall;
    if (!zone_.FromLocal(TimeOf(local), wall)) return std::nullopt;
    return SecondsOf(wall);
  }

  // Starts the iteration at the first occurrence at or after `from` (on the
  // series' clock; when the pattern allows skipping ahead, otherwise from the
  // series start).
  bool Begin(std::int64_t from) {
    if (!valid_) return false;
    produced_ = 0;
    if (simple_) {
      last_ = dtstart_ - 1;
      cursor_ = from > dtstart_ && !countLimited() ? from : dtstart_;
      return true;
    }
    if (!Open(dtstart_, 0)) return false;
    if (from > dtstart_ && !countLimited()) {
      // Far ahead: move the anchor on era by era until `from` is within reach.
      while (YearOf(from - shift_) > kSafeYear) {
        if (!AnchorInNextEra()) return true;  // nothing to anchor on: iterate from here
      }
      if (!icalrecur_iterator_set_start(it_, ToIcal(from - shift_))) {
        // Fall back to iterating from the anchor.
        if (!Open(anchor_, shift_)) return false;
      }
    }
    return true;
  }

  // The next original start (on the series' clock); false at the end.
  bool Next(std::int64_t& out) {
    if (count_ > 0 && !countKnown_ && produced_ >= count_) return false;
    if (simple_) return NextSimple(out);
    if (!it_) return false;
    std::int64_t s = 0;
    int reanchored = 0;
    for (std::size_t guard = 0;; ++guard) {
      if (guard > kMaxIdleSteps) return false;
      icaltimetype t = icalrecur_iterator_next(it_);
      if (icaltime_is_null_time(t)) {
        // The library stops after its last year; the rule does not. The
        // latest start seen becomes the anchor, one era (400 years, after
        // which the calendar repeats exactly) further back in its reach.
        if (last_ < dtstart_ || YearOf(last_ - shift_) < kEraYears + kFirstYear ||
            ++reanchored > kMaxReanchors)
          return false;
        if (!Open(last_, shift_ + kEra)) return false;
        continue;
      }
      s = FromIcal(t) + shift_;
      if (s >= dtstart_ && s > last_) break;
    }
    if (until_ && s > *until_) return false;
    ++produced_;
    last_ = s;
    out = s;
    return true;
  }

 private:
  void UseKnownLast(std::optional<std::int64_t> knownLast) {
    if (count_ > 0 && knownLast) {
      if (const auto last = Clock(*knownLast)) {
        until_ = *last;
        countKnown_ = true;
      }
    }
  }

  // Next() of a plain pattern: the first of its days at or after the cursor.
  bool NextSimple(std::int64_t& out) {
    const std::int64_t lower = std::max(cursor_, last_ + 1);
    const std::optional<std::int64_t> day =
        simple_->NextDay(detail::DayOfSeconds(lower - timeOfDay_ + 86399));
    if (!day) return false;
    const std::int64_t s = *day * 86400 + timeOfDay_;
    if (until_ && s > *until_) return false;
    ++produced_;
    last_ = s;
    out = s;
    return true;
  }

  static plat::LocalTime TimeOf(std::int64_t seconds) {
    const Civil c = CivilOfSeconds(seconds);
    plat::LocalTime t;
    t.year = c.year;
    t.month = c.month;
    t.day = c.day;
    t.hour = c.hour;
    t.minute = c.minute;
    t.second = c.second;
    return t;
  }
  static std::int64_t SecondsOf(const plat::LocalTime& t) {
    return SecondsOfCivil(Civil{t.year, t.month, t.day, t.hour, t.minute, t.second});
  }
  static int YearOf(std::int64_t seconds) { return CivilOfSeconds(seconds).year; }

  // The library's iterator gives nothing after 2582-12-31. Series run past
  // that on an anchor shifted back by whole eras of 400 years (146097 days:
  // the Gregorian calendar, weekdays included, repeats exactly), with the
  // results shifted forward again. The anchor is always an occurrence (or the
  // series start), so the rule's phase (intervals, weeks, set positions) holds.
  static constexpr int kEraYears = 400;
  static constexpr std::int64_t kEra = 146097LL * 86400;
  static constexpr int kSafeYear = 2500;  // jumps land before this year
  static constexpr int kFirstYear = 100;  // anchors stay after this year
  static constexpr int kMaxReanchors = 8;

  // A new library iterator whose first start is `anchor` (series' clock),
  // run `shift` seconds earlier.
  bool Open(std::int64_t anchor, std::int64_t shift) {
    if (it_) {
      icalrecur_iterator_free(it_);
      it_ = nullptr;
    }
    anchor_ = anchor;
    shift_ = shift;
    last_ = anchor == dtstart_ ? anchor - 1 : anchor;  // the series start is an occurrence itself
    it_ = icalrecur_iterator_new(rule_, ToIcal(anchor - shift));
    if (!it_) icalerror_clear_errno();
    return it_ != nullptr;
  }

  // Anchors on the last occurrence before kSafeYear (on the shifted clock),
  // one era further on. False when there is none to find.
  bool AnchorInNextEra() {
    const std::int64_t edge = SecondsOfCivil(Civil{kSafeYear, 1, 1, 0, 0, 0}) + shift_;
    const std::int64_t anchor = anchor_, shift = shift_;
    for (const std::int64_t back :
         {std::int64_t{400} * 86400, std::int64_t{3700} * 86400, std::int64_t{40000} * 86400, kEra}) {
      if (!Open(anchor, shift)) return false;
      const std::int64_t from = std::max(anchor, edge - back);
      if (from > anchor && !icalrecur_iterator_set_start(it_, ToIcal(from - shift))) break;
      std::optional<std::int64_t> found;
      for (std::size_t steps = 0; steps < kMaxIdleSteps; ++steps) {
        icaltimetype t = icalrecur_iterator_next(it_);
        if (icaltime_is_null_time(t)) break;
        const std::int64_t s = FromIcal(t) + shift;
        if (s >= edge) break;
        if (s >= dtstart_) found = s;
      }
      if (found && *found > anchor) return Open(*found, shift + kEra);
      if (from == anchor) break;
    }
    Open(anchor, shift);
    return false;
  }

  plat::ical::SeriesZone zone_;       // invalid: local wall-clock time
  std::optional<SimpleRule> simple_;  // set: days by arithmetic, no library iterator
  std::int64_t timeOfDay_ = 0;        // seconds after midnight of every start
  std::int64_t cursor_ = 0;           // plain patterns: where Begin placed the iteration
  icalrecurrencetype rule_{};
  icalrecur_iterator* it_ = nullptr;
  std::int64_t dtstart_ = 0;
  std::int64_t anchor_ = 0;  // the current iterator's first start (series' clock)
  std::int64_t shift_ = 0;   // how far back the current iterator runs (whole eras)
  std::int64_t last_ = 0;    // the latest start given (or the anchor)
  std::optional<std::int64_t> until_;
  int count_ = 0;
  bool countKnown_ = false;
  int produced_ = 0;
  bool started_ = false;
  bool valid_ = false;
};

std::optional<std::int64_t> LastStartSeconds(const RecurrencePattern& p, double seriesStart,
                                             bool* unbounded) {
  PatternIterator it(p, seriesStart, std::nullopt);
  if (unbounded) *unbounded = false;
  if (!it.valid()) return std::nullopt;
  if (!it.countLimited() && !it.until()) {
    if (unbounded) *unbounded = true;
    return std::nullopt;
  }
  if (!it.Begin(it.dtstart())) return std::nullopt;
  std::int64_t s = 0, last = 0;
  bool any = false;
  std::size_t steps = 0;
  if (it.countLimited()) {
    while (steps++ < static_cast<std::size_t>(kMaxOccurrences) + 1 && it.Next(s)) {
      last = s;
      any = true;
    }
    return any ? it.Local(last) : std::nullopt;
  }
  // Ending by date: the last occurrence is near the end; step back a little and
  // iterate from there (with a wider step back for sparse rules).
  std::int64_t until = *it.until();
  for (std::int64_t back : {400LL * 86400, 3700LL * 86400, 40000LL * 86400}) {
    std::int64_t from = std::max(it.dtstart(), until - back);
    if (!it.Begin(from)) break;
    steps = 0;
    while (steps++ < kMaxIdleSteps && it.Next(s)) {
      last = s;
      any = true;
    }
    if (any || from == it.dtstart()) break;
  }
  return any ? it.Local(last) : std::nullopt;
}

std::int64_t FirstStartSeconds(const RecurrencePattern& p, double seriesStart) {
  PatternIterator it(p, seriesStart, std::nullopt);
  std::optional<std::int64_t> first;
  if (it.started()) first = it.Local(it.dtstart());
  if (first) return *first;
  const std::int64_t start = OleToSeconds(seriesStart);
  return DayStart(p.patternStart) + (start - detail::DayOfSeconds(start) * 86400);
}

ExpandResult Expand(const RecurrencePattern& p, double seriesStart, double seriesEnd,
                    const std::vector<RecurrenceException>& exceptions, double windowStart, double windowEnd,
                    std::size_t maxResults, std::optional<std::int64_t> knownLast) {
  ExpandResult result;
  if (!(windowEnd > windowStart)) return result;
  std::int64_t startSec = OleToSeconds(seriesStart);
  std::int64_t duration = std::max<std::int64_t>(0, OleToSeconds(seriesEnd) - startSec);
  std::int64_t lo = OleToSeconds(windowStart), hi = OleToSeconds(windowEnd);

  std::map<std::int64_t, const RecurrenceException*> byOriginal;
  for (const RecurrenceException& e : exceptions) byOriginal[OleToSeconds(e.originalStart)] = &e;

  auto overlaps = [&](std::int64_t s, std::int64_t e) {
    return e > s ? (e > lo && s < hi) : (s >= lo && s < hi);
  };
  std::set<std::int64_t> seen;
  auto add = [&](std::int64_t original, std::int64_t s, std::int64_t e, const RecurrenceException* ex) {
    if (!overlaps(s, e)) return;
    if (result.occurrences.size() >= maxResults) {
      result.truncated = true;
      return;
    }
    Occurrence o;
    o.originalStart = SecondsToOle(original);
    o.start = SecondsToOle(s);
    o.end = SecondsToOle(e);
    o.exception = ex;
    result.occurrences.push_back(o);
  };

  PatternIterator it(p, seriesStart, knownLast);
  const std::optional<std::int64_t> from = it.Clock(lo - duration - 1);
  if (it.valid() && it.Begin(from.value_or(it.dtstart()))) {
    std::int64_t clock = 0;
    std::size_t steps = 0;
    while (it.Next(clock)) {
      const std::optional<std::int64_t> local = it.Local(clock);
      if (!local) break;
      const std::int64_t s = *local;
      if (s >= hi) break;
      if (++steps > kMaxIdleSteps + maxResults) {
        result.truncated = true;
        break;
      }
      seen.insert(s);
      auto ex = byOriginal.find(s);
      if (ex == byOriginal.end()) {
        add(s, s, s + duration, nullptr);
      } else if (!ex->second->deleted) {
        add(s, OleToSeconds(ex->second->start), OleToSeconds(ex->second->end), ex->second);
      }
      if (result.truncated) break;
    }
  }
  // Moved occurrences whose original start lies outside the iterated range but
  // whose new time falls into the window.
  for (const auto& [original, ex] : byOriginal) {
    if (ex->deleted || seen.count(original)) continue;
    std::int64_t s = OleToSeconds(ex->start), e = OleToSeconds(ex->end);
    if (!overlaps(s, e)) continue;
    if (!IsOccurrenceStart(p, seriesStart, ex->originalStart)) continue;
    add(original, s, e, ex);
  }
  std::sort(result.occurrences.begin(), result.occurrences.end(),
            [](const Occurrence& a, const Occurrence& b) {
              return a.start != b.start ? a.start < b.start : a.originalStart < b.originalStart;
            });
  return result;
}

}  // namespace detail

ExpandResult ExpandOccurrences(const RecurrencePattern& pattern, OleDate seriesStart, OleDate seriesEnd,
                               const std::vector<RecurrenceException>& exceptions, OleDate windowStart,
                               OleDate windowEnd, std::size_t maxResults) {
  std::optional<std::int64_t> last;
  if (!pattern.noEndDate && pattern.occurrences > 0) {
    last = detail::LastStartSeconds(pattern, seriesStart, nullptr);
    if (!last) return {};
  }
  return detail::Expand(pattern, seriesStart, seriesEnd, exceptions, windowStart, windowEnd, maxResults,
                        last);
}

std::optional<OleDate> LastOccurrenceStart(const RecurrencePattern& pattern, OleDate seriesStart) {
  auto s = detail::LastStartSeconds(pattern, seriesStart, nullptr);
  if (!s) return std::nullopt;
  return SecondsToOle(*s);
}

bool IsOccurrenceStart(const RecurrencePattern& pattern, OleDate seriesStart, OleDate start) {
  std::int64_t s = OleToSeconds(start);
  std::optional<std::int64_t> last;
  if (!pattern.noEndDate && pattern.occurrences > 0) {
    last = detail::LastStartSeconds(pattern, seriesStart, nullptr);
    if (!last) return false;
  }
  detail::PatternIterator it(pattern, seriesStart, last);
  const std::optional<std::int64_t> from = it.Clock(s);
  if (!it.valid() || !from || !it.Begin(*from - 1)) return false;
  std::int64_t t = 0;
  std::size_t steps = 0;
  while (steps++ < kMaxIdleSteps && it.Next(t)) {
    const std::optional<std::int64_t> local = it.Local(t);
    if (!local) return false;
    if (*local == s) return true;
    if (*local > s) return false;
  }
  return false;
}

Status ValidatePattern(const RecurrencePattern& p, OleDate seriesStart) {
  auto bad = [](const std::string& why) { return Status::Fail(StoreError::kInvalid, "recurrence: " + why); };
  if (!std::isfinite(seriesStart) || !std::isfinite(p.patternStart) || p.patternStart < -657434.0 ||
      p.patternStart > 2958465.0)
    return bad("pattern start is not a date");
  if (p.rrule.empty()) {
    int iv = p.interval;
    std::uint32_t mask = p.dayOfWeekMask & 0x7F;
    if (p.dayOfWeekMask & ~0x7Fu) return bad("day mask has bits beyond Saturday");
    switch (p.type) {
      case RecurrenceType::kDaily:
        if (iv < 0 || iv > 999) return bad("daily interval out of range");
        if (iv == 0 && mask == 0) return bad("daily every-weekday pattern without days");
        break;
      case RecurrenceType::kWeekly:
        if (iv < 1 || iv > 999) return bad("weekly interval out of range");
        if (mask == 0) return bad("weekly pattern without days");
        break;
      case RecurrenceType::kMonthly:
        if (iv < 1 || iv > 999) return bad("monthly interval out of range");
        if (p.dayOfMonth < 1 || p.dayOfMonth > 31) return bad("day of month out of range");
        break;
      case RecurrenceType::kMonthNth:
        if (iv < 1 || iv > 999) return bad("monthly interval out of range");
        if (mask == 0) return bad("month-nth pattern without days");
        if (p.instance < 1 || p.instance > 5) return bad("instance out of range");
        break;
      case RecurrenceType::kYearly:
        if (p.monthOfYear == 0 && p.dayOfMonth == 0) return bad("yearly pattern without its month and day");
        if (p.monthOfYear == 0) return bad("yearly pattern without its month");
        if (p.monthOfYear < 1 || p.monthOfYear > 12) return bad("month out of range");
        if (p.dayOfMonth == 0) return bad("yearly pattern without its day of the month");
        if (p.dayOfMonth < 1 || p.dayOfMonth > 31) return bad("day of month out of range");
        break;
      case RecurrenceType::kYearNth:
        if (p.monthOfYear < 1 || p.monthOfYear > 12) return bad("month out of range");
        if (mask == 0) return bad("year-nth pattern without days");
        if (p.instance < 1 || p.instance > 5) return bad("instance out of range");
        break;
      default:
        return bad("unknown pattern type");
    }
  } else if (p.rrule.size() > 1000) {
    return bad("rule text too long");
  }
  if (!p.zone.empty()) {
    if (p.zone.size() > plat::ical::kMaxZoneBytes) return bad("time zone text too long");
    if (!plat::ical::SeriesZone(ToUtf8(p.zone)).valid()) return bad("time zone not known");
  }
  if (!p.noEndDate) {
    if (p.occurrences < 0 || p.occurrences > kMaxOccurrences) return bad("occurrence count out of range");
    if (p.occurrences == 0) {
      if (!std::isfinite(p.patternEnd) || p.patternEnd >= kNoDate) return bad("end date missing");
      if (std::floor(p.patternEnd) < std::floor(p.patternStart)) return bad("end date before start");
    }
  }
  detail::PatternIterator it(p, seriesStart, std::nullopt);
  if (!it.valid()) return bad("rule not accepted: " + PatternToRule(p));
  if (it.count() > kMaxOccurrences) return bad("occurrence count out of range");
  if (!it.Begin(it.dtstart())) return bad("rule not accepted: " + PatternToRule(p));
  std::int64_t s = 0;
  if (!it.Next(s)) return bad("pattern has no occurrence");
  return Status::Ok();
}

}  // namespace plat::store
