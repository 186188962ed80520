/*
 * Tests the store's recurrence functions: ValidatePattern, ExpandOccurrences, LastOccurrenceStart,
 * IsOccurrenceStart and PatternToRule. Small builder helpers each take a RecurrencePattern by
 * value, set one group of fields and return it, so a case reads as nested calls such as
 * Count(P(...), 4). The table-driven tests expand each pattern over a window, given the series'
 * first start and end, and compare the ISO start strings in order. The ZonedRecurrence fixture
 * sets the process zone to Europe/Berlin before each test, so every expected string there is a
 * Berlin wall-clock time, even for series kept on another zone's clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/store/Recurrence.h"
#include "platform/text/Utf.h"
#include "platform/time/Time.h"
#include "StoreTestUtil.h"

using namespace plat::store;
using storetest::D;
using storetest::Iso;

namespace {

// Sets only type, interval and pattern start; every other field keeps its default, which is why
// the no-end cases need no further call.
RecurrencePattern P(RecurrenceType type, int interval, const char* start) {
  RecurrencePattern p;
  p.type = type;
  p.interval = interval;
  p.patternStart = D(start);
  return p;
}
// Clears noEndDate so the count takes effect; Until sets occurrences to 0 so that only the end
// date bounds the series.
RecurrencePattern Count(RecurrencePattern p, int n) { p.noEndDate = false; p.occurrences = n; return p; }
RecurrencePattern Until(RecurrencePattern p, const char* day) { p.noEndDate = false; p.occurrences = 0; p.patternEnd = D(day); return p; }
RecurrencePattern Mask(RecurrencePattern p, unsigned mask) { p.dayOfWeekMask = mask; return p; }
RecurrencePattern Dom(RecurrencePattern p, int day) { p.dayOfMonth = day; return p; }
RecurrencePattern Nth(RecurrencePattern p, int instance, unsigned mask) { p.instance = instance; p.dayOfWeekMask = mask; return p; }
RecurrencePattern Moy(RecurrencePattern p, int month) { p.monthOfYear = month; return p; }

// The times are ISO strings that D converts. The series start and end give the first occurrence
// and its length. The window is the range asked for, and starts lists the expected occurrence
// starts in order.
struct Case {
  const char* name;
  RecurrencePattern pattern;
  const char* seriesStart;
  const char* seriesEnd;
  const char* windowStart;
  const char* windowEnd;
  std::vector<std::string> starts;
};

// Keeps the result's order, so a comparison with a case's list also checks that occurrences come
// out sorted by start.
std::vector<std::string> Starts(const ExpandResult& r) {
  std::vector<std::string> out;
  for (const auto& o : r.occurrences) out.push_back(Iso(o.start));
  return out;
}

// One bit per weekday with Sunday lowest, so Monday is 2, Wednesday 8 and Friday 32; patterns
// combine them with |.
constexpr unsigned kMon = 2, kWed = 8, kFri = 32, kSun = 1;

}  // namespace

// Each case is chosen to hit one edge of its pattern type, such as month ends, leap days,
// last-instance rules, series start days the pattern skips, and occurrences that straddle the
// window's edges.
TEST(Recurrence, ExpandsEachPatternTypeInsideTheWindow) {
  using T = RecurrenceType;
  // Daily with interval 0 plus a day mask means every listed day. From Friday 5 January 2024, the
  // window up to 10 January gives 5, 8 and 9 January, skipping the weekend. A day of month the
  // month lacks falls back to its last day: the 31st gives 29 February 2024 and 30 April.
  const std::vector<Case> cases = {
      {"daily interval 2, by count", Count(P(T::kDaily, 2, "2024-01-01"), 4), "2024-01-01T09:00", "2024-01-01T10:00",
       "2024-01-01", "2024-02-01", {"2024-01-01T09:00", "2024-01-03T09:00", "2024-01-05T09:00", "2024-01-07T09:00"}},
      {"every weekday, no end", Mask(P(T::kDaily, 0, "2024-01-05"), kMaskWeekdays), "2024-01-05T09:00",
       "2024-01-05T10:00", "2024-01-05", "2024-01-10", {"2024-01-05T09:00", "2024-01-08T09:00", "2024-01-09T09:00"}},
      {"weekly every 2nd Mon+Wed, by date", Until(Mask(P(T::kWeekly, 2, "2024-01-01"), kMon | kWed), "2024-01-31"),
       "2024-01-01T09:00", "2024-01-01T10:00", "2023-12-01", "2024-03-01",
       {"2024-01-01T09:00", "2024-01-03T09:00", "2024-01-15T09:00", "2024-01-17T09:00", "2024-01-29T09:00",
        "2024-01-31T09:00"}},
      {"monthly on the 31st keeps month ends", Count(Dom(P(T::kMonthly, 1, "2024-01-31"), 31), 4), "2024-01-31T09:00",
       "2024-01-31T10:00", "2024-01-01", "2025-01-01",
       {"2024-01-31T09:00", "2024-02-29T09:00", "2024-03-31T09:00", "2024-04-30T09:00"}},
      {"monthly on the 30th in a short February", Dom(P(T::kMonthly, 1, "2023-01-30"), 30), "2023-01-30T09:00",
       "2023-01-30T10:00", "2023-02-01", "2023-03-01", {"2023-02-28T09:00"}},
      {"month-nth last Friday", Nth(P(T::kMonthNth, 1, "2024-01-01"), 5, kFri), "2024-01-01T09:00", "2024-01-01T10:00",
       "2024-01-01", "2024-04-01", {"2024-01-26T09:00", "2024-02-23T09:00", "2024-03-29T09:00"}},
      {"month-nth first weekday", Nth(P(T::kMonthNth, 1, "2024-01-01"), 1, kMaskWeekdays), "2024-01-01T09:00",
       "2024-01-01T10:00", "2024-05-15", "2024-07-01", {"2024-06-03T09:00"}},
      {"yearly on 29 February", Moy(Dom(P(T::kYearly, 1, "2024-02-29"), 29), 2), "2024-02-29T09:00",
       "2024-02-29T10:00", "2024-01-01", "2029-01-01",
       {"2024-02-29T09:00", "2025-02-28T09:00", "2026-02-28T09:00", "2027-02-28T09:00", "2028-02-29T09:00"}},
      {"year-nth last Sunday of March", Moy(Nth(P(T::kYearNth, 1, "2020-01-01"), 5, kSun), 3), "2020-03-29T02:00",
       "2020-03-29T03:00", "2024-01-01", "2026-01-01", {"2024-03-31T02:00", "2025-03-30T02:00"}},
      {"daily since 1990, one day of 2024", P(T::kDaily, 1, "1990-01-01"), "1990-01-01T09:00", "1990-01-01T10:00",
       "2024-06-10", "2024-06-11", {"2024-06-10T09:00"}},
      {"window across midnight", Count(P(T::kDaily, 1, "2024-01-01"), 3), "2024-01-01T23:00", "2024-01-02T01:00",
       "2024-01-02T00:00", "2024-01-02T00:30", {"2024-01-01T23:00"}},
      {"last instance of a count", Count(P(T::kDaily, 1, "2024-01-01"), 10), "2024-01-01T09:00", "2024-01-01T10:00",
       "2024-01-10", "2024-01-20", {"2024-01-10T09:00"}},
      {"end date is inclusive", Until(P(T::kDaily, 1, "2024-01-01"), "2024-01-03"), "2024-01-01T09:00",
       "2024-01-01T10:00", "2024-01-01", "2024-02-01", {"2024-01-01T09:00", "2024-01-02T09:00", "2024-01-03T09:00"}},
      {"weekly pattern starting on a day it skips", Mask(P(T::kWeekly, 1, "2024-01-07"), kMon), "2024-01-07T09:00",
       "2024-01-07T10:00", "2024-01-01", "2024-01-16", {"2024-01-08T09:00", "2024-01-15T09:00"}},
  };
  // SCOPED_TRACE labels any failure with the case name, because one loop runs every case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Expansion is only meaningful for patterns the validator accepts, so the test stops at a
    // rejected case and prints the validator's message.
    ASSERT_TRUE(ValidatePattern(c.pattern, D(c.seriesStart)).ok()) << ValidatePattern(c.pattern, D(c.seriesStart)).message;
    // An occurrence is returned when it overlaps the window, not only when it starts inside it.
    // The 23:00 to 01:00 occurrence of 1 January is found by a window of 00:00 to 00:30 on 2
    // January, and the next one, starting at 23:00 on 2 January, is not.
    auto r = ExpandOccurrences(c.pattern, D(c.seriesStart), D(c.seriesEnd), {}, D(c.windowStart), D(c.windowEnd));
    EXPECT_EQ(Starts(r), c.starts);
    // None of these windows holds enough occurrences to reach the result's cap.
    EXPECT_FALSE(r.truncated);
  }
}

// The dates cross the year 2582 and reach 4500, so expansion far from the series start must still
// land on the right weekdays, leap days and month ends.
TEST(Recurrence, SeriesRunPastTheIteratorsLastYearToTheirEnd) {
  using T = RecurrenceType;
  // A daily count of 9999 from 2560-01-01 ends 9998 days later: 9862 days reach 2587-01-01 and 136
  // more reach 17 May. The window from 15 May therefore yields only 15, 16 and 17 May.
  const std::vector<Case> cases = {
      {"daily across the end of 2582", P(T::kDaily, 1, "2024-01-01"), "2024-01-01T09:00", "2024-01-01T10:00",
       "2582-12-30", "2583-01-03",
       {"2582-12-30T09:00", "2582-12-31T09:00", "2583-01-01T09:00", "2583-01-02T09:00"}},
      {"weekly on Mondays in 3000", Mask(P(T::kWeekly, 1, "2024-01-01"), kMon), "2024-01-01T09:00",
       "2024-01-01T10:00", "3000-06-01", "3000-06-15", {"3000-06-02T09:00", "3000-06-09T09:00"}},
      {"every 2nd week until 3000", Until(Mask(P(T::kWeekly, 2, "2024-01-01"), kMon | kWed), "3000-01-01"),
       "2024-01-01T09:00", "2024-01-01T10:00", "2999-12-01", "3000-01-15",
       {"2999-12-09T09:00", "2999-12-11T09:00", "2999-12-23T09:00", "2999-12-25T09:00"}},
      {"29 February up to the last year stored", Moy(Dom(P(T::kYearly, 1, "2024-02-29"), 29), 2), "2024-02-29T09:00",
       "2024-02-29T10:00", "4496-01-01", "4501-01-01",
       {"4496-02-29T09:00", "4497-02-28T09:00", "4498-02-28T09:00", "4499-02-28T09:00", "4500-02-28T09:00"}},
      {"last Friday in the last months stored", Nth(P(T::kMonthNth, 1, "2024-01-01"), 5, kFri), "2024-01-01T09:00",
       "2024-01-01T10:00", "4500-10-01", "4501-01-01",
       {"4500-10-29T09:00", "4500-11-26T09:00", "4500-12-31T09:00"}},
      {"a count that ends after 2582", Count(P(T::kDaily, 1, "2560-01-01"), 9999), "2560-01-01T09:00",
       "2560-01-01T10:00", "2587-05-15", "2587-06-01", {"2587-05-15T09:00", "2587-05-16T09:00", "2587-05-17T09:00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = ExpandOccurrences(c.pattern, D(c.seriesStart), D(c.seriesEnd), {}, D(c.windowStart), D(c.windowEnd));
    EXPECT_EQ(Starts(r), c.starts);
    EXPECT_FALSE(r.truncated);
  }
  // LastOccurrenceStart must agree with expansion: the count case ends on the same 17 May, and the
  // every-second-week case ends on 25 December 2999, its last listed start.
  const auto last = LastOccurrenceStart(Count(P(T::kDaily, 1, "2560-01-01"), 9999), D("2560-01-01T09:00"));
  ASSERT_TRUE(last);
  EXPECT_EQ(Iso(*last), "2587-05-17T09:00");
  const auto until = LastOccurrenceStart(Until(Mask(P(T::kWeekly, 2, "2024-01-01"), kMon | kWed), "3000-01-01"),
                                         D("2024-01-01T09:00"));
  ASSERT_TRUE(until);
  EXPECT_EQ(Iso(*until), "2999-12-25T09:00");
}

// Exceptions are matched to the occurrences they replace by originalStart. A deleted one drops its
// occurrence, and a moved one appears at its new start and end.
TEST(Recurrence, ExceptionsMoveAndDeleteOccurrences) {
  auto p = Count(P(RecurrenceType::kDaily, 1, "2024-03-01"), 5);
  double s = D("2024-03-01T09:00"), e = D("2024-03-01T10:00");
  std::vector<RecurrenceException> ex(3);
  ex[0].originalStart = D("2024-03-02T09:00");
  ex[0].deleted = true;
  ex[1].originalStart = D("2024-03-03T09:00");  // moved later the same day
  ex[1].start = D("2024-03-03T15:00");
  ex[1].end = D("2024-03-03T16:30");
  ex[2].originalStart = D("2024-03-05T09:00");  // moved into April, outside March
  ex[2].start = D("2024-04-10T08:00");
  ex[2].end = D("2024-04-10T09:00");

  // The March window yields 1 March, 3 March at 15:00 and 4 March. The 2nd is deleted, and the 5th
  // moved to April, so both are missing.
  auto march = ExpandOccurrences(p, s, e, ex, D("2024-03-01"), D("2024-04-01"));
  EXPECT_EQ(Starts(march), (std::vector<std::string>{"2024-03-01T09:00", "2024-03-03T15:00", "2024-03-04T09:00"}));
  ASSERT_EQ(march.occurrences.size(), 3u);
  // The occurrence points at the caller's exception element itself, so that vector must stay alive
  // while the result is used.
  EXPECT_EQ(march.occurrences[1].exception, &ex[1]);
  EXPECT_EQ(Iso(march.occurrences[1].originalStart), "2024-03-03T09:00");
  EXPECT_EQ(Iso(march.occurrences[1].end), "2024-03-03T16:30");

  // The occurrence moved out of the series' range still shows where it went.
  auto april = ExpandOccurrences(p, s, e, ex, D("2024-04-10"), D("2024-04-11"));
  // The series ends on 5 March, yet the April window finds the occurrence moved to 10 April and
  // reports its original March start.
  EXPECT_EQ(Starts(april), (std::vector<std::string>{"2024-04-10T08:00"}));
  EXPECT_EQ(Iso(april.occurrences[0].originalStart), "2024-03-05T09:00");

  // An exception for a time the pattern never produced is ignored.
  std::vector<RecurrenceException> stray(1);
  // This originalStart is 11:00, while the pattern's 2 March occurrence starts at 09:00, so
  // nothing matches and the April window stays empty.
  stray[0].originalStart = D("2024-03-02T11:00");
  stray[0].start = D("2024-04-20T08:00");
  stray[0].end = D("2024-04-20T09:00");
  EXPECT_TRUE(ExpandOccurrences(p, s, e, stray, D("2024-04-20"), D("2024-04-21")).occurrences.empty());
}

// Each pattern breaks one rule: an interval of 0 with no days, a weekly pattern with no days, a
// day of month outside 1 to 31, an instance above 5, a month above 12, a count in the millions, an
// end before the start, an unknown type, or a raw rule that is impossible or too long.
TEST(Recurrence, RefusesAbsurdPatterns) {
  using T = RecurrenceType;
  double s = D("2024-01-01T09:00");
  struct Bad { const char* name; RecurrencePattern p; };
  RecurrencePattern unknown = P(T::kDaily, 1, "2024-01-01");
  unknown.type = static_cast<T>(4);
  RecurrencePattern badRule = P(T::kDaily, 1, "2024-01-01");
  // Asks for 30 February each year, a date that never exists, so the rule can produce no
  // occurrence.
  badRule.rrule = u"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30";
  RecurrencePattern hugeRule = P(T::kDaily, 1, "2024-01-01");
  hugeRule.rrule = u"FREQ=DAILY;COUNT=5000000";
  const std::vector<Bad> bad = {
      {"daily interval 0 without days", P(T::kDaily, 0, "2024-01-01")},
      {"weekly without days", P(T::kWeekly, 1, "2024-01-01")},
      {"weekly interval 0", Mask(P(T::kWeekly, 0, "2024-01-01"), kMon)},
      {"monthly day 0", Dom(P(T::kMonthly, 1, "2024-01-01"), 0)},
      {"monthly day 32", Dom(P(T::kMonthly, 1, "2024-01-01"), 32)},
      {"month-nth instance 6", Nth(P(T::kMonthNth, 1, "2024-01-01"), 6, kMon)},
      {"yearly month 13", Moy(Dom(P(T::kYearly, 1, "2024-01-01"), 1), 13)},
      {"count in the millions", Count(P(T::kDaily, 1, "2024-01-01"), 2000000)},
      {"end before start", Until(P(T::kDaily, 1, "2024-01-10"), "2024-01-01")},
      {"unknown type", unknown},
      {"rule that never matches", badRule},
      {"raw rule with a huge count", hugeRule},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    // Every refusal must carry kInvalid and a non-empty message, so a caller can always show a
    // reason.
    Status st = ValidatePattern(b.p, s);
    EXPECT_EQ(st.error, StoreError::kInvalid);
    EXPECT_FALSE(st.message.empty());
  }
}

TEST(Recurrence, AbsurdPatternReadFromAStoreStaysBounded) {
  // Never validated (as if written by an old version): a daily series every
  // minute-long day over a ten-year window yields a bounded, truncated result.
  auto p = P(RecurrenceType::kDaily, 1, "1900-01-01");
  // From 1900 to 9000, a daily series has millions of occurrences. The last argument caps the
  // result, so exactly 500 come back and truncated reports that more exist.
  auto r = ExpandOccurrences(p, D("1900-01-01T09:00"), D("1900-01-01T10:00"), {}, D("1900-01-01"), D("9000-01-01"), 500);
  EXPECT_EQ(r.occurrences.size(), 500u);
  EXPECT_TRUE(r.truncated);
  // A window that ends before it starts gives nothing.
  EXPECT_TRUE(ExpandOccurrences(p, D("1900-01-01T09:00"), D("1900-01-01T10:00"), {}, D("2000-01-02"), D("2000-01-01"))
                  .occurrences.empty());
}

TEST(Recurrence, LastOccurrenceAndOccurrenceTest) {
  // A monthly series on the 31st with a count of 3 has 31 January, 29 February and 31 March 2024.
  auto p = Count(Dom(P(RecurrenceType::kMonthly, 1, "2024-01-31"), 31), 3);
  auto last = LastOccurrenceStart(p, D("2024-01-31T09:00"));
  ASSERT_TRUE(last);
  EXPECT_EQ(Iso(*last), "2024-03-31T09:00");
  // A series with no end date has no last start, so the result is empty.
  EXPECT_FALSE(LastOccurrenceStart(P(RecurrenceType::kDaily, 1, "2024-01-01"), D("2024-01-01T09:00")));
  EXPECT_TRUE(IsOccurrenceStart(p, D("2024-01-31T09:00"), D("2024-02-29T09:00")));
  // In 2024 the February occurrence falls on the 29th, so the 28th is not a start. The 30 April
  // start would be a fourth occurrence, beyond the count.
  EXPECT_FALSE(IsOccurrenceStart(p, D("2024-01-31T09:00"), D("2024-02-28T09:00")));
  EXPECT_FALSE(IsOccurrenceStart(p, D("2024-01-31T09:00"), D("2024-04-30T09:00")));  // past the count
  // A day that some months lack becomes the days 28 up to that day with BYSETPOS=-1. The rule then
  // takes the last of those days the month has, such as the 28th or 29th in February.
  EXPECT_EQ(PatternToRule(Dom(P(RecurrenceType::kMonthly, 1, "2024-01-30"), 30)),
            "FREQ=MONTHLY;INTERVAL=1;BYMONTHDAY=28,29,30;BYSETPOS=-1");
  // A yearly day that its month always has needs no month-end rule.
  EXPECT_EQ(PatternToRule(Moy(Dom(P(RecurrenceType::kYearly, 1, "2024-01-30"), 30), 1)),
            "FREQ=YEARLY;BYMONTH=1;BYMONTHDAY=30");
  // April has only 30 days, so day 31 turns into the month-end form.
  EXPECT_EQ(PatternToRule(Moy(Dom(P(RecurrenceType::kYearly, 1, "2024-04-30"), 31), 4)),
            "FREQ=YEARLY;BYMONTH=4;BYMONTHDAY=28,29,30,31;BYSETPOS=-1");
  // February's 29th exists only in leap years, so it also gets the month-end rule and falls on the
  // 28th in other years.
  EXPECT_EQ(PatternToRule(Moy(Dom(P(RecurrenceType::kYearly, 1, "2024-02-29"), 29), 2)),
            "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=28,29;BYSETPOS=-1");
}

namespace {

// A New York zone written out as a file would define it.
const char16_t* kEastern =
    u"BEGIN:VTIMEZONE\r\nTZID:Sample/Eastern\r\n"
    u"BEGIN:STANDARD\r\nDTSTART:19701101T020000\r\nRRULE:FREQ=YEARLY;BYDAY=1SU;BYMONTH=11\r\n"
    u"TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nEND:STANDARD\r\n"
    u"BEGIN:DAYLIGHT\r\nDTSTART:19700308T020000\r\nRRULE:FREQ=YEARLY;BYDAY=2SU;BYMONTH=3\r\n"
    u"TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";

// Zone and Raw copy the pattern and set the zone text or the raw rule text. The rule text is
// validated on its own, as the impossible-rule case shows.
RecurrencePattern Zone(RecurrencePattern p, const char16_t* zone) {
  p.zone = zone;
  return p;
}
RecurrencePattern Raw(RecurrencePattern p, const char16_t* rule) {
  p.rrule = rule;
  return p;
}

// Seen from Berlin: New York starts summer time on 10 March 2024, Berlin on
// 31 March, so a New York series is an hour earlier here in between.
class ZonedRecurrence : public ::testing::Test {
 protected:
  // Every expected time in this fixture is a Berlin wall-clock time, so the zone must be set
  // before any expansion.
  void SetUp() override { plat::SetTimeZone("Europe/Berlin"); }
  void TearDown() override { plat::SetTimeZone(""); }
};

}  // namespace

TEST_F(ZonedRecurrence, SeriesRunOnTheirZonesClock) {
  using T = RecurrenceType;
  // Mondays from 4 March 2024, with no zone set yet; each case adds its own zone or end.
  const auto monday = Mask(P(T::kWeekly, 1, "2024-03-04"), kMon);
  // A 9:00 start in New York is 14:00 UTC while New York is at -5 and Berlin at +1, which is 15:00
  // here. From 10 March, New York at -4 gives 13:00 UTC, which is 14:00 here. From 31 March,
  // Berlin at +2 brings it back to 15:00.
  const std::vector<std::string> nineInNewYork = {"2024-03-04T15:00", "2024-03-11T14:00", "2024-03-18T14:00",
                                                  "2024-03-25T14:00", "2024-04-01T15:00"};
  // The UTC BYHOUR case gives 09:00 and 15:00 UTC, which are 10:00 and 16:00 on 30 March and 11:00
  // and 17:00 after Berlin's switch. The zoned case reads BYHOUR=8 and UNTIL on New York's clock:
  // UNTIL 08:00 keeps 11 March, whose 08:00 there is 13:00 here.
  const std::vector<Case> cases = {
      {"zone database name", Zone(monday, u"America/New_York"), "2024-03-04T15:00", "2024-03-04T16:00",
       "2024-03-01", "2024-04-02", nineInNewYork},
      {"the file's own definition", Zone(monday, kEastern), "2024-03-04T15:00", "2024-03-04T16:00",
       "2024-03-01", "2024-04-02", nineInNewYork},
      {"no zone: local wall-clock time",
       monday,
       "2024-03-04T15:00",
       "2024-03-04T16:00",
       "2024-03-01",
       "2024-04-02",
       {"2024-03-04T15:00", "2024-03-11T15:00", "2024-03-18T15:00", "2024-03-25T15:00", "2024-04-01T15:00"}},
      // Monday 20:00 in New York is Tuesday here: the pattern's days and its
      // end day are New York's.
      {"the zone's days",
       Until(Zone(monday, u"America/New_York"), "2024-03-18"),
       "2024-03-05T02:00",
       "2024-03-05T03:00",
       "2024-03-01",
       "2024-04-02",
       {"2024-03-05T02:00", "2024-03-12T01:00", "2024-03-19T01:00"}},
      // A kept rule's hours are UTC's for a UTC series.
      {"BYHOUR of a UTC series",
       Zone(Raw(P(T::kDaily, 1, "2024-03-30"), u"FREQ=DAILY;BYHOUR=9,15;COUNT=4"), u"UTC"),
       "2024-03-30T10:00",
       "2024-03-30T10:15",
       "2024-03-29",
       "2024-04-02",
       {"2024-03-30T10:00", "2024-03-30T16:00", "2024-03-31T11:00", "2024-03-31T17:00"}},
      {"BYHOUR and UNTIL of a zoned series",
       Zone(Raw(P(T::kDaily, 1, "2024-03-08"), u"FREQ=DAILY;BYHOUR=8;UNTIL=20240311T080000"), kEastern),
       "2024-03-08T14:00",
       "2024-03-08T14:30",
       "2024-03-01",
       "2024-03-20",
       {"2024-03-08T14:00", "2024-03-09T14:00", "2024-03-10T13:00", "2024-03-11T13:00"}},
  };
  // Each case has to pass validation as well as expand; the named zone and the inline definition
  // give the same starts.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(ValidatePattern(c.pattern, D(c.seriesStart)).ok());
    auto r =
        ExpandOccurrences(c.pattern, D(c.seriesStart), D(c.seriesEnd), {}, D(c.windowStart), D(c.windowEnd));
    EXPECT_EQ(Starts(r), c.starts);
    // Across a zone change, each occurrence must keep the series' length. The check uses a small
    // tolerance because the times are doubles.
    for (const Occurrence& o : r.occurrences)
      EXPECT_NEAR(o.end - o.start, D(c.seriesEnd) - D(c.seriesStart), 1e-6);
  }
}

TEST_F(ZonedRecurrence, OccurrencesAndExceptionsAreLocalTimes) {
  // Three Mondays from 4 March on the inline New York definition: 15:00, then 14:00 twice after
  // New York's switch.
  const auto p = Count(Zone(Mask(P(RecurrenceType::kWeekly, 1, "2024-03-04"), kMon), kEastern), 3);
  const double s = D("2024-03-04T15:00"), e = D("2024-03-04T16:00");
  auto last = LastOccurrenceStart(p, s);
  ASSERT_TRUE(last);
  EXPECT_EQ(Iso(*last), "2024-03-18T14:00");
  EXPECT_TRUE(IsOccurrenceStart(p, s, D("2024-03-11T14:00")));
  // At 15:00 on 11 March, the time is a Berlin clock hour that the series no longer uses, so it is
  // not a start; the 25 March start would be a fourth occurrence.
  EXPECT_FALSE(IsOccurrenceStart(p, s, D("2024-03-11T15:00")));
  EXPECT_FALSE(IsOccurrenceStart(p, s, D("2024-03-25T14:00")));  // past the count

  // Exceptions are keyed by the shifted local starts (14:00), not by the first occurrence's 15:00.
  std::vector<RecurrenceException> ex(2);
  ex[0].originalStart = D("2024-03-11T14:00");
  ex[0].deleted = true;
  ex[1].originalStart = D("2024-03-18T14:00");
  ex[1].start = D("2024-03-18T18:00");
  ex[1].end = D("2024-03-18T19:00");
  auto r = ExpandOccurrences(p, s, e, ex, D("2024-03-01"), D("2024-04-01"));
  EXPECT_EQ(Starts(r), (std::vector<std::string>{"2024-03-04T15:00", "2024-03-18T18:00"}));
}

// The cases are an unknown zone name, a definition with no rules, one cut off before its end, and
// one padded to 70000 characters. Validation refuses each of them with a message that names the
// zone. Expansion still works and falls back to the local clock.
TEST_F(ZonedRecurrence, ZonesThatDoNotLoadAreRefusedOrReadAsLocal) {
  const auto monday = Mask(P(RecurrenceType::kWeekly, 1, "2024-03-04"), kMon);
  const std::u16string tooLong =
      u"BEGIN:VTIMEZONE\r\nTZID:x\r\nX-PAD:" + std::u16string(70000, u'a') + u"\r\n";
  const std::u16string broken[] = {
      u"Mars/Olympus",
      u"BEGIN:VTIMEZONE\r\nTZID:Empty\r\nEND:VTIMEZONE\r\n",
      u"BEGIN:VTIMEZONE\r\nTZID:Cut\r\nBEGIN:STANDARD\r\nDTSTART:19701101T020000\r\n",
      tooLong,
  };
  for (const std::u16string& zone : broken) {
    // Only the first 40 characters go into the trace, since one zone text is tens of thousands of
    // characters long.
    SCOPED_TRACE(plat::ToUtf8(zone.substr(0, 40)));
    RecurrencePattern p = monday;
    p.zone = zone;
    Status st = ValidatePattern(p, D("2024-03-04T15:00"));
    EXPECT_EQ(st.error, StoreError::kInvalid);
    EXPECT_NE(st.message.find("zone"), std::string::npos) << st.message;
    // As if read from a store written elsewhere: expanded on local time.
    auto r = ExpandOccurrences(p, D("2024-03-04T15:00"), D("2024-03-04T16:00"), {}, D("2024-03-10"),
                               D("2024-03-12"));
    // On local time the 11 March occurrence stays at 15:00. With a New York zone it would be
    // 14:00.
    EXPECT_EQ(Starts(r), std::vector<std::string>{"2024-03-11T15:00"});
  }
}

// Zones are loaded and converted from several threads at once (the loader
// threads and the window thread expand series side by side): every thread
// gets the same occurrences as one thread alone.
TEST_F(ZonedRecurrence, ExpandsFromSeveralThreadsAtOnce) {
  // The patterns are every weekday on four zones: a database name, Tokyo, UTC and the inline New
  // York definition.
  std::vector<RecurrencePattern> patterns;
  for (const char16_t* zone : {u"America/New_York", u"Asia/Tokyo", u"UTC", kEastern})
    patterns.push_back(Zone(Mask(P(RecurrenceType::kDaily, 0, "2024-01-01"), kMaskWeekdays), zone));
  // A definition no thread has loaded yet (another TZID, the same rules).
  std::u16string fresh = kEastern;
  // The 14 characters replaced are exactly "Sample/Eastern", so this definition differs from
  // kEastern only in its TZID.
  fresh.replace(fresh.find(u"Sample/Eastern"), 14, u"Sample/Fresh");
  patterns.push_back(Zone(patterns[0], fresh.c_str()));
  const double s = D("2024-01-01T15:00"), e = D("2024-01-01T16:00");
  auto expandAll = [&](std::vector<std::vector<std::string>>& out) {
    out.clear();
    for (const RecurrencePattern& p : patterns)
      out.push_back(Starts(ExpandOccurrences(p, s, e, {}, D("2024-03-01"), D("2024-04-15"))));
  };
  std::vector<std::vector<std::string>> alone;
  std::vector<std::vector<std::vector<std::string>>> results(4);
  std::vector<std::thread> threads;
  // The four threads expand every pattern at the same time, including the fresh definition that no
  // thread has loaded before. Each writes into its own element of results.
  for (auto& r : results) threads.emplace_back([&] { expandAll(r); });
  for (auto& t : threads) t.join();
  // The single-threaded run comes after the threads have joined, so it cannot load a zone before
  // them.
  expandAll(alone);
  EXPECT_EQ(alone[0].size(), 31u);  // the weekdays of March and of 1-12 April
  // The fresh TZID has the same rules as kEastern, so its occurrences must be the same.
  EXPECT_EQ(alone[4], alone[3]);
  for (const auto& r : results) EXPECT_EQ(r, alone);
}
