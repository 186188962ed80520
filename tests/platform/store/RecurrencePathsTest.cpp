// Plain patterns are expanded by calendar arithmetic; every other pattern, and
// these too when the arithmetic is switched off, through libical. Both ways
// must give exactly the same occurrences: a generated table of series of every
// pattern type (intervals, masks, month ends, leap days, counts, end dates,
// exceptions, series zones across daylight-saving changes) is expanded both
// ways over several windows and compared occurrence by occurrence.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "StoreTestUtil.h"
#include "platform/store/Recurrence.h"
#include "platform/store/RecurrenceInternal.h"
#include "platform/store/SimpleRule.h"
#include "platform/time/Time.h"

using namespace plat::store;
using storetest::D;
using storetest::Iso;

namespace {

struct Series {
  RecurrencePattern pattern;
  double start = 0, end = 0;
  std::vector<RecurrenceException> exceptions;
  std::string name;
};

std::string Describe(const Series& s) {
  return s.name + " rule " + PatternToRule(s.pattern) + " from " + Iso(s.start) +
         (s.pattern.noEndDate     ? ""
          : s.pattern.occurrences ? " count " + std::to_string(s.pattern.occurrences)
                                  : " until " + Iso(s.pattern.patternEnd)) +
         (s.pattern.zone.empty() ? "" : " zoned");
}

std::vector<std::string> Lines(const ExpandResult& r) {
  std::vector<std::string> out;
  for (const Occurrence& o : r.occurrences)
    out.push_back(Iso(o.originalStart) + " " + Iso(o.start) + "-" + Iso(o.end) + (o.exception ? " x" : ""));
  if (r.truncated) out.push_back("truncated");
  return out;
}

// Runs `f` with the arithmetic on and off and gives both results.
template <class F>
auto BothWays(F f) {
  detail::SetArithmeticRules(true);
  auto fast = f();
  detail::SetArithmeticRules(false);
  auto slow = f();
  detail::SetArithmeticRules(true);
  return std::make_pair(fast, slow);
}

// Generated plain series whose first day is one of the rule's own days (so the
// arithmetic takes them), of every type, with varied ends and exceptions.
std::vector<Series> GeneratedSeries() {
  using T = RecurrenceType;
  std::mt19937 rng(20240229);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const char* bases[] = {"2024-01-31", "2024-02-29", "2023-12-31", "2024-03-09", "2019-10-27",
                         "2025-02-28", "2000-02-29", "1999-12-31", "2024-11-02", "2031-06-30"};
  const char* times[] = {"T00:00", "T02:30", "T09:15", "T23:30"};
  const int intervals[] = {1, 2, 3, 5, 12, 53, 999};
  const std::u16string zones[] = {u"", u"", u"America/New_York", u"Europe/Berlin", u"UTC"};
  std::vector<Series> out;
  for (int i = 0; i < 280; ++i) {
    RecurrencePattern p;
    switch (i % 7) {
      case 0:
        p.type = T::kDaily;
        p.interval = intervals[pick(0, 6)];
        break;
      case 1:
        p.type = T::kDaily;
        p.interval = 0;
        p.dayOfWeekMask = static_cast<unsigned>(pick(1, 127));
        break;
      case 2:
        p.type = T::kWeekly;
        p.interval = intervals[pick(0, 4)];
        p.dayOfWeekMask = static_cast<unsigned>(pick(1, 127));
        break;
      case 3:
        p.type = T::kMonthly;
        p.interval = intervals[pick(0, 5)];
        p.dayOfMonth = pick(0, 2) ? pick(28, 31) : pick(1, 31);
        break;
      case 4:
        p.type = T::kMonthNth;
        p.interval = intervals[pick(0, 4)];
        p.instance = pick(1, 5);
        p.dayOfWeekMask = static_cast<unsigned>(pick(0, 1) ? 1 << pick(0, 6) : pick(1, 127));
        break;
      case 5:
        p.type = T::kYearly;
        p.monthOfYear = pick(0, 1) ? 2 : pick(1, 12);
        p.dayOfMonth = pick(0, 1) ? pick(28, 31) : pick(1, 31);
        p.interval = pick(1, 3);
        break;
      default:
        p.type = T::kYearNth;
        p.monthOfYear = pick(1, 12);
        p.instance = pick(1, 5);
        p.dayOfWeekMask = static_cast<unsigned>(pick(1, 127));
        break;
    }
    p.zone = zones[pick(0, 4)];
    // The first day: the rule's first day on or after the base.
    const double base = D(bases[pick(0, 9)]);
    std::int64_t day = static_cast<std::int64_t>(base);
    while (!detail::SimpleRule::For(p, day)) ++day;
    p.patternStart = static_cast<double>(day);
    Series s;
    s.name = "series " + std::to_string(i);
    const std::string t = times[pick(0, 3)];
    s.start = D((Iso(p.patternStart).substr(0, 10) + t).c_str());
    s.end = s.start + pick(0, 3) * (pick(0, 1) ? 1.0 / 24 : 1.0);  // none, hours or days long
    switch (pick(0, 3)) {
      case 0:
        break;
      case 1:
        p.noEndDate = false;
        p.occurrences = pick(0, 1) ? pick(1, 40) : pick(100, 1200);
        break;
      default:
        p.noEndDate = false;
        p.patternEnd = p.patternStart + pick(0, 2) * 30 + pick(0, 4000);
        break;
    }
    s.pattern = p;
    // Exceptions at some of the occurrences of the first years: deleted, moved
    // within the day, moved days away (even into another window).
    detail::SetArithmeticRules(false);
    const ExpandResult early =
        ExpandOccurrences(p, s.start, s.end, {}, p.patternStart, p.patternStart + 1500);
    detail::SetArithmeticRules(true);
    for (std::size_t k = 0; k < early.occurrences.size(); k += static_cast<std::size_t>(pick(2, 9))) {
      RecurrenceException e;
      e.originalStart = early.occurrences[k].originalStart;
      e.deleted = pick(0, 2) == 0;
      const double shift = pick(0, 1) ? 2.0 / 24 : pick(-40, 40);
      e.start = e.originalStart + shift;
      e.end = e.start + 0.5 / 24;
      s.exceptions.push_back(e);
    }
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace

TEST(RecurrencePaths, ArithmeticAndLibraryGiveTheSameOccurrences) {
  const std::vector<Series> all = GeneratedSeries();
  for (const Series& s : all) {
    SCOPED_TRACE(Describe(s));
    ASSERT_TRUE(ValidatePattern(s.pattern, s.start).ok());
    // The series' own first days, a leap February years on, a window decades
    // later, and one long window.
    const double ws[][2] = {{s.pattern.patternStart - 3, s.pattern.patternStart + 40},
                            {D("2028-02-01"), D("2028-03-02")},
                            {s.pattern.patternStart + 365 * 7 + 11, s.pattern.patternStart + 365 * 7 + 60},
                            {D("2061-12-20"), D("2062-01-10")},
                            {s.pattern.patternStart - 1, s.pattern.patternStart + 1200}};
    for (const auto& w : ws) {
      const auto [fast, slow] = BothWays(
          [&] { return Lines(ExpandOccurrences(s.pattern, s.start, s.end, s.exceptions, w[0], w[1])); });
      ASSERT_EQ(fast, slow) << "window " << Iso(w[0]) << " .. " << Iso(w[1]);
    }
    const auto [lastFast, lastSlow] = BothWays([&] { return LastOccurrenceStart(s.pattern, s.start); });
    ASSERT_EQ(lastFast.has_value(), lastSlow.has_value());
    if (lastFast) {
      ASSERT_EQ(Iso(*lastFast), Iso(*lastSlow));
    }
    for (const double probe :
         {s.start, s.start + 1, s.start + 7, s.start + 31, s.start + 366, s.start + 0.25}) {
      const auto [isFast, isSlow] = BothWays([&] { return IsOccurrenceStart(s.pattern, s.start, probe); });
      ASSERT_EQ(isFast, isSlow) << Iso(probe);
    }
  }
}

TEST(RecurrencePaths, FirstDaysOutsideTheRuleAndRawRulesStayWithTheLibrary) {
  RecurrencePattern weekly;
  weekly.type = RecurrenceType::kWeekly;
  weekly.dayOfWeekMask = 2;  // Mondays
  const std::int64_t wednesday = static_cast<std::int64_t>(D("2024-03-13"));
  EXPECT_FALSE(detail::SimpleRule::For(weekly, wednesday));
  EXPECT_TRUE(detail::SimpleRule::For(weekly, wednesday - 2));
  RecurrencePattern raw = weekly;
  raw.rrule = u"FREQ=WEEKLY;BYDAY=MO";
  EXPECT_FALSE(detail::SimpleRule::For(raw, wednesday - 2));
  // A series starting on a Wednesday with a Monday rule: the same either way.
  weekly.patternStart = D("2024-03-13");
  const double start = D("2024-03-13T10:00");
  const auto [fast, slow] = BothWays([&] {
    return Lines(ExpandOccurrences(weekly, start, start + 0.04, {}, D("2024-03-01"), D("2024-04-01")));
  });
  EXPECT_EQ(fast, slow);
  // The library gives only the rule's own days: the Mondays after.
  EXPECT_EQ(fast, (std::vector<std::string>{"2024-03-18T10:00 2024-03-18T10:00-2024-03-18T10:57",
                                            "2024-03-25T10:00 2024-03-25T10:00-2024-03-25T10:57"}));
}
