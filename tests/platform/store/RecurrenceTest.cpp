#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/store/Recurrence.h"
#include "StoreTestUtil.h"

using namespace plat::store;
using storetest::D;
using storetest::Iso;

namespace {

RecurrencePattern P(RecurrenceType type, int interval, const char* start) {
  RecurrencePattern p;
  p.type = type;
  p.interval = interval;
  p.patternStart = D(start);
  return p;
}
RecurrencePattern Count(RecurrencePattern p, int n) { p.noEndDate = false; p.occurrences = n; return p; }
RecurrencePattern Until(RecurrencePattern p, const char* day) { p.noEndDate = false; p.occurrences = 0; p.patternEnd = D(day); return p; }
RecurrencePattern Mask(RecurrencePattern p, unsigned mask) { p.dayOfWeekMask = mask; return p; }
RecurrencePattern Dom(RecurrencePattern p, int day) { p.dayOfMonth = day; return p; }
RecurrencePattern Nth(RecurrencePattern p, int instance, unsigned mask) { p.instance = instance; p.dayOfWeekMask = mask; return p; }
RecurrencePattern Moy(RecurrencePattern p, int month) { p.monthOfYear = month; return p; }

struct Case {
  const char* name;
  RecurrencePattern pattern;
  const char* seriesStart;
  const char* seriesEnd;
  const char* windowStart;
  const char* windowEnd;
  std::vector<std::string> starts;
};

std::vector<std::string> Starts(const ExpandResult& r) {
  std::vector<std::string> out;
  for (const auto& o : r.occurrences) out.push_back(Iso(o.start));
  return out;
}

constexpr unsigned kMon = 2, kWed = 8, kFri = 32, kSun = 1;

}  // namespace

TEST(Recurrence, ExpandsEachPatternTypeInsideTheWindow) {
  using T = RecurrenceType;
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(ValidatePattern(c.pattern, D(c.seriesStart)).ok()) << ValidatePattern(c.pattern, D(c.seriesStart)).message;
    auto r = ExpandOccurrences(c.pattern, D(c.seriesStart), D(c.seriesEnd), {}, D(c.windowStart), D(c.windowEnd));
    EXPECT_EQ(Starts(r), c.starts);
    EXPECT_FALSE(r.truncated);
  }
}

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

  auto march = ExpandOccurrences(p, s, e, ex, D("2024-03-01"), D("2024-04-01"));
  EXPECT_EQ(Starts(march), (std::vector<std::string>{"2024-03-01T09:00", "2024-03-03T15:00", "2024-03-04T09:00"}));
  ASSERT_EQ(march.occurrences.size(), 3u);
  EXPECT_EQ(march.occurrences[1].exception, &ex[1]);
  EXPECT_EQ(Iso(march.occurrences[1].originalStart), "2024-03-03T09:00");
  EXPECT_EQ(Iso(march.occurrences[1].end), "2024-03-03T16:30");

  // The occurrence moved out of the series' range still shows where it went.
  auto april = ExpandOccurrences(p, s, e, ex, D("2024-04-10"), D("2024-04-11"));
  EXPECT_EQ(Starts(april), (std::vector<std::string>{"2024-04-10T08:00"}));
  EXPECT_EQ(Iso(april.occurrences[0].originalStart), "2024-03-05T09:00");

  // An exception for a time the pattern never produced is ignored.
  std::vector<RecurrenceException> stray(1);
  stray[0].originalStart = D("2024-03-02T11:00");
  stray[0].start = D("2024-04-20T08:00");
  stray[0].end = D("2024-04-20T09:00");
  EXPECT_TRUE(ExpandOccurrences(p, s, e, stray, D("2024-04-20"), D("2024-04-21")).occurrences.empty());
}

TEST(Recurrence, RefusesAbsurdPatterns) {
  using T = RecurrenceType;
  double s = D("2024-01-01T09:00");
  struct Bad { const char* name; RecurrencePattern p; };
  RecurrencePattern unknown = P(T::kDaily, 1, "2024-01-01");
  unknown.type = static_cast<T>(4);
  RecurrencePattern badRule = P(T::kDaily, 1, "2024-01-01");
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
    Status st = ValidatePattern(b.p, s);
    EXPECT_EQ(st.error, StoreError::kInvalid);
    EXPECT_FALSE(st.message.empty());
  }
}

TEST(Recurrence, AbsurdPatternReadFromAStoreStaysBounded) {
  // Never validated (as if written by an old version): a daily series every
  // minute-long day over a ten-year window yields a bounded, truncated result.
  auto p = P(RecurrenceType::kDaily, 1, "1900-01-01");
  auto r = ExpandOccurrences(p, D("1900-01-01T09:00"), D("1900-01-01T10:00"), {}, D("1900-01-01"), D("9000-01-01"), 500);
  EXPECT_EQ(r.occurrences.size(), 500u);
  EXPECT_TRUE(r.truncated);
  // A window that ends before it starts gives nothing.
  EXPECT_TRUE(ExpandOccurrences(p, D("1900-01-01T09:00"), D("1900-01-01T10:00"), {}, D("2000-01-02"), D("2000-01-01"))
                  .occurrences.empty());
}

TEST(Recurrence, LastOccurrenceAndOccurrenceTest) {
  auto p = Count(Dom(P(RecurrenceType::kMonthly, 1, "2024-01-31"), 31), 3);
  auto last = LastOccurrenceStart(p, D("2024-01-31T09:00"));
  ASSERT_TRUE(last);
  EXPECT_EQ(Iso(*last), "2024-03-31T09:00");
  EXPECT_FALSE(LastOccurrenceStart(P(RecurrenceType::kDaily, 1, "2024-01-01"), D("2024-01-01T09:00")));
  EXPECT_TRUE(IsOccurrenceStart(p, D("2024-01-31T09:00"), D("2024-02-29T09:00")));
  EXPECT_FALSE(IsOccurrenceStart(p, D("2024-01-31T09:00"), D("2024-02-28T09:00")));
  EXPECT_FALSE(IsOccurrenceStart(p, D("2024-01-31T09:00"), D("2024-04-30T09:00")));  // past the count
  EXPECT_EQ(PatternToRule(Dom(P(RecurrenceType::kMonthly, 1, "2024-01-30"), 30)),
            "FREQ=MONTHLY;INTERVAL=1;BYMONTHDAY=28,29,30;BYSETPOS=-1");
}
