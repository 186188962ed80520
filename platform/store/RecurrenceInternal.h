// Internal: expansion with a precomputed last occurrence (the store keeps it per
// series so that count-limited series need not be walked from their start).
#pragma once

#include <optional>

#include "platform/store/Recurrence.h"

namespace plat::store::detail {

class PatternIterator;
// Whether plain patterns are expanded by calendar arithmetic (SimpleRule.h;
// the default) or, like every other pattern, through libical. Switched off only
// to compare both ways.
void SetArithmeticRules(bool on);
bool ArithmeticRulesEnabled();
// The last original start in seconds (see CivilTime.h), nullopt when none or
// unbounded (then *unbounded is set).
std::optional<std::int64_t> LastStartSeconds(const RecurrencePattern& p, double seriesStart, bool* unbounded);
// The local start (seconds) of the pattern's first day: the series' time of day
// on patternStart, on the series' zone's clock when it has one.
std::int64_t FirstStartSeconds(const RecurrencePattern& p, double seriesStart);
ExpandResult Expand(const RecurrencePattern& p, double seriesStart, double seriesEnd,
                    const std::vector<RecurrenceException>& exceptions, double windowStart, double windowEnd,
                    std::size_t maxResults, std::optional<std::int64_t> knownLast);

}  // namespace plat::store::detail
