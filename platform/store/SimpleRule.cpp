/*
 * Computes the days of plain recurrence patterns by calendar arithmetic instead of a rule
 * iterator. For turns a pattern and its first day into a SimpleRule. It returns nullopt for a raw
 * rule, mask bits above Saturday, out-of-range values, or a first day the rule would not produce
 * itself. NextDay then gives the first rule day on or after a given day, using the weekly or
 * monthly walkers by kind. Days are counted from the OLE epoch, and nothing past 31 December 9999
 * is returned.
 */
#include "platform/store/SimpleRule.h"

#include <algorithm>

#include "platform/store/CivilTime.h"

namespace plat::store::detail {

namespace {

// Last year in which a rule day may fall; NextDay and the week walker stop at its 31 December.
constexpr std::int64_t kLastYear = 9999;

// 0 Sunday ... 6 Saturday; day 0 was a Saturday.
int WeekdayOf(std::int64_t day) { return static_cast<int>(((day % 7) + 7 + 6) % 7); }

bool IsLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysIn(std::int64_t year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

std::int64_t DayOf(std::int64_t year, int month, int day) {
  return DaysFromCivilDate(static_cast<int>(year), month, day) - kOleEpochUnixDays;
}

// Counts months from year 0: March 2024 is 2024 × 12 + 2 = 24290.
std::int64_t MonthIndexOf(std::int64_t day) {
  int y = 0, m = 0, d = 0;
  CivilFromDayCount(day + kOleEpochUnixDays, y, m, d);
  return static_cast<std::int64_t>(y) * 12 + (m - 1);
}

// Rounds down for positive b, also for negative a: FloorDiv(-1, 7) is -1, where / gives 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

std::optional<SimpleRule> SimpleRule::For(const RecurrencePattern& p, std::int64_t firstDay) {
  if (!p.rrule.empty() || (p.dayOfWeekMask & ~0x7Fu)) return std::nullopt;
  SimpleRule r;
  r.first_ = firstDay;
  r.mask_ = p.dayOfWeekMask;
  const bool intervalOk = p.interval >= 1 && p.interval <= 999;
  r.interval_ = p.interval;
  switch (p.type) {
    case RecurrenceType::kDaily:
      // Daily with interval 0 becomes a weekly rule of interval 1 over the mask, such as every
      // weekday with mask 62.
      if (p.interval == 0) {
        if (r.mask_ == 0) return std::nullopt;
        r.kind_ = Kind::kWeeks;
        r.interval_ = 1;
      } else if (intervalOk) {
        r.kind_ = Kind::kDays;
      } else {
        return std::nullopt;
      }
      break;
    case RecurrenceType::kWeekly:
      if (!intervalOk || r.mask_ == 0) return std::nullopt;
      r.kind_ = Kind::kWeeks;
      break;
    case RecurrenceType::kMonthly:
    case RecurrenceType::kYearly:
      if (p.dayOfMonth < 1 || p.dayOfMonth > 31) return std::nullopt;
      r.kind_ = Kind::kMonthDay;
      r.dayOfMonth_ = p.dayOfMonth;
      break;
    case RecurrenceType::kMonthNth:
    case RecurrenceType::kYearNth:
      if (r.mask_ == 0 || p.instance < 1 || p.instance > 5) return std::nullopt;
      r.kind_ = Kind::kMonthNth;
      r.instance_ = p.instance;
      break;
    default:
      return std::nullopt;
  }
  if (p.type == RecurrenceType::kYearly || p.type == RecurrenceType::kYearNth) {
    // Yearly rules run every year in their month (the interval is not used).
    if (p.monthOfYear < 1 || p.monthOfYear > 12) return std::nullopt;
    r.month_ = p.monthOfYear;
    // Interval 12 makes the month walker step one year at a time.
    r.interval_ = 12;
  } else if ((p.type == RecurrenceType::kMonthly || p.type == RecurrenceType::kMonthNth) && !intervalOk) {
    return std::nullopt;
  }
  // The first day must be a day of the rule itself.
  if (r.NextDay(firstDay) != firstDay) return std::nullopt;
  return r;
}

// Days before the first day are moved up to it. For kDays the division rounds up: with interval 3,
// day first_ + 10 gives k = 4 and so first_ + 12.
std::optional<std::int64_t> SimpleRule::NextDay(std::int64_t day) const {
  day = std::max(day, first_);
  std::optional<std::int64_t> next;
  switch (kind_) {
    case Kind::kDays: {
      const std::int64_t k = (day - first_ + interval_ - 1) / interval_;
      next = first_ + k * interval_;
      break;
    }
    case Kind::kWeeks:
      next = NextWeekDay(day);
      break;
    case Kind::kMonthDay:
    case Kind::kMonthNth:
      next = NextMonthDay(day);
      break;
  }
  if (next && *next > DayOf(kLastYear, 12, 31)) return std::nullopt;
  return next;
}

// Compares day with count periods after the first day. A period is interval days, 7 × interval
// days, or 31 days per month of interval (372 for yearly rules). For example, daily interval 2
// with count 10 from day 100 gives 120.
bool SimpleRule::CountEndsBefore(std::int64_t count, std::int64_t day) const {
  const std::int64_t periodDays = kind_ == Kind::kDays    ? interval_
                                  : kind_ == Kind::kWeeks ? 7 * interval_
                                                          : 31 * interval_;
  return first_ + count * periodDays < day;
}

std::optional<std::int64_t> SimpleRule::NextWeekDay(std::int64_t day) const {
  // Weeks run from Sunday; every interval_-th week counted from the first day's.
  const std::int64_t sunday0 = first_ - WeekdayOf(first_);
  const std::int64_t lastDay = DayOf(kLastYear, 12, 31);
  while (day <= lastDay) {
    // Week index of day counted from sunday0. An index out of the interval's phase jumps to the
    // Sunday of the next week in phase; with interval 2, week 3 goes to week 4.
    const std::int64_t week = FloorDiv(day - WeekdayOf(day) - sunday0, 7);
    const std::int64_t off = week % interval_;
    if (off != 0) {
      day = sunday0 + (week + interval_ - off) * 7;
      continue;
    }
    // Scans only the rest of this week from day's weekday, so mask days earlier in the week are
    // not returned.
    for (int wd = WeekdayOf(day); wd < 7; ++wd, ++day)
      if (mask_ & (1u << wd)) return day;
    day = sunday0 + (week + interval_) * 7;
  }
  return std::nullopt;
}

std::optional<std::int64_t> SimpleRule::NextMonthDay(std::int64_t day) const {
  const std::int64_t first = MonthIndexOf(first_);
  // Yearly rules count from their month of the first day's year.
  const std::int64_t anchor = month_ ? (first / 12) * 12 + (month_ - 1) : first;
  // Tries day's month, but never one before the anchor, moved up into the interval's phase.
  // Interval 3 from January 2024 (24288) with a day in March (24290) gives April (24291).
  std::int64_t index = std::max(MonthIndexOf(day), anchor);
  const std::int64_t off = (index - anchor) % interval_;
  if (off != 0) index += interval_ - off;
  // A month's rule day may fall before day, so later months in phase are tried, at most four.
  for (int guard = 0; guard < 4 && index / 12 <= kLastYear; ++guard, index += interval_) {
    const std::optional<std::int64_t> d = DayInMonth(index);
    if (d && *d >= day) return d;
  }
  return std::nullopt;
}

std::optional<std::int64_t> SimpleRule::DayInMonth(std::int64_t monthIndex) const {
  const std::int64_t year = FloorDiv(monthIndex, 12);
  const int month = static_cast<int>(monthIndex - year * 12) + 1;
  const int days = DaysIn(year, month);
  // Day of month is clamped to the month's length: 31 becomes 30 in April and 29 in February 2024.
  if (kind_ == Kind::kMonthDay) return DayOf(year, month, std::min(dayOfMonth_, days));
  // The instance-th (or last) of the month's days that are in the mask.
  const std::int64_t start = DayOf(year, month, 1);
  const int wd1 = WeekdayOf(start);
  int seen = 0;
  std::optional<std::int64_t> last;
  // Mask days are counted together: mask 62 with instance 1 gives the month's first weekday.
  // Instance 5 runs to the month's end and keeps the last.
  for (int d = 0; d < days; ++d) {
    if (!(mask_ & (1u << ((wd1 + d) % 7)))) continue;
    last = start + d;
    if (++seen == instance_ && instance_ < 5) return last;
  }
  return instance_ >= 5 ? last : std::nullopt;
}

}  // namespace plat::store::detail
