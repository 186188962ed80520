// Internal: the store's plain patterns computed by calendar arithmetic.
//
// Daily (by interval, or every week on the mask's days), weekly, monthly by
// day, monthly by instance, yearly by day and yearly by instance, given by
// their fields (no raw rule), give the same days as the rule text PatternToRule
// makes for them; for these the days are found directly instead of through
// libical's iterator, which builds calendars of its own for every series. The
// day numbers are OLE day numbers (day 0 = 30 December 1899).
#pragma once

#include <cstdint>
#include <optional>

#include "platform/store/Recurrence.h"

namespace plat::store::detail {

class SimpleRule {
 public:
  // The rule of a pattern whose first occurrence falls on `firstDay`, or
  // nullopt when the pattern has a raw rule, fields out of range, or a first
  // day that is not one of its own days (those go through libical).
  static std::optional<SimpleRule> For(const RecurrencePattern& p, std::int64_t firstDay);

  // The first day of the rule at or after `day` (never before the first
  // day); nullopt past year 9999.
  std::optional<std::int64_t> NextDay(std::int64_t day) const;

  // Whether `count` occurrences surely end before `day` (an upper bound: each
  // period of the rule holds at least one of its days).
  bool CountEndsBefore(std::int64_t count, std::int64_t day) const;

 private:
  enum class Kind { kDays, kWeeks, kMonthDay, kMonthNth };
  SimpleRule() = default;
  // The day the rule gives in the month `monthIndex` (year * 12 + month - 1),
  // or nullopt when it gives none there.
  std::optional<std::int64_t> DayInMonth(std::int64_t monthIndex) const;
  std::optional<std::int64_t> NextWeekDay(std::int64_t day) const;
  std::optional<std::int64_t> NextMonthDay(std::int64_t day) const;

  Kind kind_ = Kind::kDays;
  std::int64_t first_ = 0;     // the first day
  std::int64_t interval_ = 1;  // days, weeks or months between periods
  std::uint32_t mask_ = 0;     // weekdays, bit 0 Sunday
  int dayOfMonth_ = 0;         // kMonthDay: 1..31, falling on the month's last day when longer
  int instance_ = 0;           // kMonthNth: 1..4, 5 = last
  int month_ = 0;              // yearly patterns: 1..12; 0 for monthly ones
};

}  // namespace plat::store::detail
