/*
 * Tests the calendar and time conversions: OLE dates (days from 1899-12-30 plus a fraction of a
 * day), file times (100 ns ticks from 1601) in UTC and in the local zone, leap-year and weekday
 * rules, day counts from 1970, and the ISO local text form. Each conversion returns false on
 * invalid or out-of-range input and leaves its output untouched. Zone-dependent tests set TZ
 * through ZoneScope, which restores the previous value afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/time/Time.h"

namespace {

using plat::FileTime;
using plat::LocalTime;
using plat::OleDate;

// Fills dayOfWeek from the date, so built times compare equal to converted ones, which carry a
// weekday too.
LocalTime Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  LocalTime t;
  t.year = y;
  t.month = mo;
  t.day = d;
  t.dayOfWeek = plat::DayOfWeek(y, mo, d);
  t.hour = h;
  t.minute = mi;
  t.second = s;
  t.millisecond = ms;
  return t;
}

// Sets TZ for one test and puts the previous value back.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    // The text is copied because changing the zone can replace the environment string that getenv
    // pointed to.
    const char* old = std::getenv("TZ");
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    plat::SetTimeZone(zone);
  }
  ~ZoneScope() { plat::SetTimeZone(hadOld_ ? old_ : std::string()); }

 private:
  bool hadOld_ = false;
  std::string old_;
};

struct OleCase {
  LocalTime time;
  OleDate date;
  int dayOfWeek;
};

TEST(OleDate, ConvertsBothWays) {
  // Day 0 is 1899-12-30; 1 March 1900 is 61 because February 1900 has 28 days. For negative dates
  // the integer part picks the day and the fraction runs forward from its midnight, so -1.25 is 29
  // December at 06:00.
  const OleCase cases[] = {
      {Make(1899, 12, 30), 0.0, 6},
      {Make(1899, 12, 31), 1.0, 0},
      {Make(1900, 1, 1), 2.0, 1},
      {Make(1900, 3, 1), 61.0, 4},  // 1900 is not a leap year here
      {Make(1899, 12, 30, 6), 0.25, 6},
      {Make(1899, 12, 29), -1.0, 5},
      {Make(1899, 12, 29, 6), -1.25, 5},  // the fraction runs forward from midnight
      {Make(1899, 12, 28, 18), -2.75, 4},
      {Make(1800, 1, 1, 12), -36522.5, 3},
      {Make(2000, 1, 1), 36526.0, 6},
      {Make(2024, 2, 29, 12), 45351.5, 4},
      {Make(2024, 3, 11, 9, 36), 45362.4, 1},
      {Make(4501, 1, 1), 949998.0, 6},  // the program's "no date"
      {Make(100, 1, 1), -657434.0, 5},
      {Make(9999, 12, 31), 2958465.0, 5},
  };
  for (const OleCase& c : cases) {
    SCOPED_TRACE(plat::FormatIsoLocal(c.time));
    // Starts at -99, so an unwritten output would fail the comparison.
    OleDate date = -99;
    ASSERT_TRUE(plat::ToOleDate(c.time, date));
    EXPECT_NEAR(date, c.date, 1e-9);
    LocalTime back;
    ASSERT_TRUE(plat::FromOleDate(c.date, back));
    // The round trip must give back every field, milliseconds and weekday included.
    EXPECT_EQ(back, c.time);
    EXPECT_EQ(back.dayOfWeek, c.dayOfWeek);
  }
}

TEST(OleDate, ReadsBetweenMinusOneAndZeroAsTheEpochDay) {
  LocalTime t;
  // -0.5 has integer part 0 and fraction 0.5, so it reads as 30 December 1899 at 12:00, the same
  // as +0.5.
  ASSERT_TRUE(plat::FromOleDate(-0.5, t));
  EXPECT_EQ(t, Make(1899, 12, 30, 12));
}

TEST(OleDate, RoundsToTheMillisecondAndCarriesIntoTheNextDay) {
  LocalTime t;
  // 1234.4 ms into 2024-02-29 rounds to 1234 ms, that is 00:00:01.234.
  ASSERT_TRUE(plat::FromOleDate(45351.0 + 1.0 / 86400000 * 1234.4, t));
  EXPECT_EQ(t, Make(2024, 2, 29, 0, 0, 1, 234));
  // This is under a millisecond short of midnight, so rounding carries it into 1 March.
  ASSERT_TRUE(plat::FromOleDate(45351.99999999999, t));
  EXPECT_EQ(t, Make(2024, 3, 1));
  ASSERT_TRUE(plat::FromOleDate(-1.99999999999, t));  // 29 Dec 24:00 is 30 Dec 00:00
  EXPECT_EQ(t, Make(1899, 12, 30));
  OleDate d = 0;
  ASSERT_TRUE(plat::ToOleDate(Make(2024, 2, 29, 23, 59, 59, 999), d));
  ASSERT_TRUE(plat::FromOleDate(d, t));
  EXPECT_EQ(t, Make(2024, 2, 29, 23, 59, 59, 999));
  // kMaxOleDate reads as the last millisecond of 9999-12-31.
  ASSERT_TRUE(plat::FromOleDate(plat::kMaxOleDate, t));
  EXPECT_EQ(t, Make(9999, 12, 31, 23, 59, 59, 999));
}

TEST(OleDate, RefusesOutOfRange) {
  // Values just past each end of the range, huge values, NaN, infinity and a value just below
  // 2958466.
  const OleDate bad[] = {-657435.0, 2958466.0, 1e300, -1e300, std::nan(""),
                         std::numeric_limits<double>::infinity(), 2958465.9999999999};
  for (OleDate d : bad) {
    LocalTime t = Make(2000, 1, 1);
    EXPECT_FALSE(plat::FromOleDate(d, t)) << d;
    // Each refused conversion must leave the output unchanged.
    EXPECT_EQ(t, Make(2000, 1, 1)) << "output touched for " << d;
  }
  // One bad field each: year outside 100 to 9999, a non-leap 29 February, month 0 or 13, 31 April,
  // day 0, hour 24 or -1, and minute, second or millisecond at its limit.
  const LocalTime badTimes[] = {Make(99, 12, 31),   Make(10000, 1, 1),  Make(2023, 2, 29), Make(2024, 13, 1),
                                Make(2024, 0, 1),   Make(2024, 4, 31),  Make(2024, 1, 1, 24),
                                Make(2024, 1, 1, 0, 60), Make(2024, 1, 1, 0, 0, 60), Make(2024, 1, 1, 0, 0, 0, 1000),
                                Make(2024, 1, 0),   Make(2024, 1, 1, -1)};
  for (const LocalTime& t : badTimes) {
    OleDate d = 7.0;
    EXPECT_FALSE(plat::ToOleDate(t, d)) << plat::FormatIsoLocal(t);
    EXPECT_EQ(d, 7.0);
  }
}

TEST(Calendar, LeapYearsMonthLengthsAndWeekdays) {
  EXPECT_TRUE(plat::IsLeapYear(2024));
  EXPECT_TRUE(plat::IsLeapYear(2000));
  // Century years are leap years only when divisible by 400: 1900 and 2100 are not, 1600 and 2000
  // are.
  EXPECT_FALSE(plat::IsLeapYear(1900));
  EXPECT_FALSE(plat::IsLeapYear(2100));
  EXPECT_FALSE(plat::IsLeapYear(2023));
  EXPECT_TRUE(plat::IsLeapYear(1600));
  EXPECT_EQ(plat::DaysInMonth(2024, 2), 29);
  EXPECT_EQ(plat::DaysInMonth(1900, 2), 28);
  EXPECT_EQ(plat::DaysInMonth(2023, 4), 30);
  EXPECT_EQ(plat::DaysInMonth(2023, 12), 31);
  // An invalid month gives 0 days rather than an error.
  EXPECT_EQ(plat::DaysInMonth(2023, 13), 0);
  EXPECT_EQ(plat::DayOfWeek(2024, 3, 11), 1);   // Monday
  EXPECT_EQ(plat::DayOfWeek(1970, 1, 1), 4);    // Thursday
  EXPECT_EQ(plat::DayOfWeek(1601, 1, 1), 1);    // Monday
  EXPECT_EQ(plat::DayOfWeek(2000, 2, 29), 2);   // Tuesday
  // Day counts are continuous across centuries and the era boundary.
  for (int days : {-719468, -135000, -25569, -1, 0, 1, 11016, 2932896}) {
    int y, m, d;
    plat::CivilFromDays(days, y, m, d);
    EXPECT_EQ(plat::DaysFromCivil(y, m, d), days);
  }
  EXPECT_EQ(plat::DaysFromCivil(1970, 1, 1), 0);
  // 2000 is a leap year, so 28 February to 1 March is two days.
  EXPECT_EQ(plat::DaysFromCivil(2000, 3, 1) - plat::DaysFromCivil(2000, 2, 28), 2);
}

TEST(FileTime, UtcConversionsAreExact) {
  FileTime ft = 1;
  ASSERT_TRUE(plat::UtcToFileTime(Make(1601, 1, 1), ft));
  EXPECT_EQ(ft, 0u);
  ASSERT_TRUE(plat::UtcToFileTime(Make(1970, 1, 1), ft));
  // 1970-01-01 lies 116444736000000000 ticks of 100 ns after 1601-01-01.
  EXPECT_EQ(ft, 116444736000000000ull);
  ASSERT_TRUE(plat::UtcToFileTime(Make(2024, 3, 11, 9, 37, 5, 250), ft));
  // 1710149825250 is the Unix time of that moment in milliseconds, and one millisecond is 10000
  // ticks.
  EXPECT_EQ(ft, 116444736000000000ull + 1710149825250ull * 10000);
  LocalTime t;
  ASSERT_TRUE(plat::FileTimeToUtc(ft + 9999, t));  // sub-millisecond ticks are dropped
  EXPECT_EQ(t, Make(2024, 3, 11, 9, 37, 5, 250));
  // File time starts in 1601, so the last day of 1600 cannot be represented.
  EXPECT_FALSE(plat::UtcToFileTime(Make(1600, 12, 31), ft));
  EXPECT_FALSE(plat::FileTimeToUtc(~0ull, t));  // year 58000
}

TEST(FileTime, LocalRoundTripInUtc) {
  ZoneScope zone("UTC");
  FileTime ft = 0;
  ASSERT_TRUE(plat::LocalToFileTime(Make(2024, 7, 1, 12), ft));
  LocalTime utc;
  ASSERT_TRUE(plat::FileTimeToUtc(ft, utc));
  EXPECT_EQ(utc, Make(2024, 7, 1, 12));
  // Under UTC the local and UTC readings agree and the offset is 0.
  EXPECT_EQ(plat::UtcOffsetMinutes(ft), 0);
}

TEST(FileTime, LocalFollowsSummerTimeInBerlin) {
  ZoneScope zone("Europe/Berlin");
  struct Case {
    LocalTime local;
    LocalTime utc;
    int offset;
  };
  // The offset is in minutes east of UTC: 60 in winter (CET), 120 in summer (CEST).
  const Case cases[] = {
      {Make(2024, 1, 15, 12), Make(2024, 1, 15, 11), 60},
      {Make(2024, 7, 15, 12, 0, 0, 5), Make(2024, 7, 15, 10, 0, 0, 5), 120},
      // 31 March 2024: 02:00 CET becomes 03:00 CEST.
      {Make(2024, 3, 31, 1, 59), Make(2024, 3, 31, 0, 59), 60},
      {Make(2024, 3, 31, 3, 0), Make(2024, 3, 31, 1, 0), 120},
      // Before standard time Berlin kept local mean time, 0:53:28 ahead of UTC.
      {Make(1601, 1, 2, 0, 0), Make(1601, 1, 1, 23, 6, 32), 53},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::FormatIsoLocal(c.local));
    FileTime ft = 0;
    ASSERT_TRUE(plat::LocalToFileTime(c.local, ft));
    LocalTime utc;
    ASSERT_TRUE(plat::FileTimeToUtc(ft, utc));
    EXPECT_EQ(utc, c.utc);
    LocalTime back;
    ASSERT_TRUE(plat::FileTimeToLocal(ft, back));
    EXPECT_EQ(back, c.local);
    // The result is whole minutes, so the 0:53:28 mean-time offset reads as 53.
    EXPECT_EQ(plat::UtcOffsetMinutes(ft), c.offset);
  }
}

TEST(FileTime, SkippedAndRepeatedHoursInBerlin) {
  ZoneScope zone("Europe/Berlin");
  FileTime ft = 0;
  LocalTime t;
  // 02:30 on 31 March 2024 does not exist: read with the winter offset it is 01:30 UTC, 03:30 CEST.
  ASSERT_TRUE(plat::LocalToFileTime(Make(2024, 3, 31, 2, 30), ft));
  ASSERT_TRUE(plat::FileTimeToUtc(ft, t));
  EXPECT_EQ(t, Make(2024, 3, 31, 1, 30));
  ASSERT_TRUE(plat::FileTimeToLocal(ft, t));
  EXPECT_EQ(t, Make(2024, 3, 31, 3, 30));
  // 02:30 on 27 October 2024 happens twice: the first time (CEST, 00:30 UTC) is taken.
  ASSERT_TRUE(plat::LocalToFileTime(Make(2024, 10, 27, 2, 30), ft));
  ASSERT_TRUE(plat::FileTimeToUtc(ft, t));
  EXPECT_EQ(t, Make(2024, 10, 27, 0, 30));
  // Both UTC moments read back as 02:30 local.
  ASSERT_TRUE(plat::FileTimeToLocal(ft, t));
  EXPECT_EQ(t, Make(2024, 10, 27, 2, 30));
  ASSERT_TRUE(plat::FileTimeToLocal(ft + 3600 * plat::kFileTimePerSecond, t));
  EXPECT_EQ(t, Make(2024, 10, 27, 2, 30));
}

TEST(FileTime, LocalRefusesInvalidFields) {
  ZoneScope zone("UTC");
  FileTime ft = 5;
  EXPECT_FALSE(plat::LocalToFileTime(Make(2023, 2, 29), ft));
  EXPECT_FALSE(plat::LocalToFileTime(Make(1600, 6, 1), ft));
  // Neither a non-leap 29 February nor a year before 1601 converts, and ft keeps its 5.
  EXPECT_EQ(ft, 5u);
}

TEST(ParseIsoLocal, AcceptsTheThreeFormsAndNothingElse) {
  auto t = plat::ParseIsoLocal("2024-03-11T09:37");
  ASSERT_TRUE(t);
  EXPECT_EQ(*t, Make(2024, 3, 11, 9, 37));
  t = plat::ParseIsoLocal("2024-03-11T09:37:05");
  ASSERT_TRUE(t);
  EXPECT_EQ(*t, Make(2024, 3, 11, 9, 37, 5));
  t = plat::ParseIsoLocal("2024-02-29");
  ASSERT_TRUE(t);
  EXPECT_EQ(*t, Make(2024, 2, 29));
  EXPECT_EQ(t->dayOfWeek, 4);
  // Rejected: missing or single-digit fields, a space instead of T, a trailing colon or Z, a bare
  // T, impossible dates or times, and a non-digit.
  for (const char* bad : {"", "2024", "2024-3-11", "2024-03-11T9:37", "2024-03-11 09:37", "2024-03-11T09:37:",
                          "2024-03-11T09:37:05Z", "2023-02-29", "2024-03-11T24:00", "2024-03-11T09:60",
                          "2024-13-01", "2024-03-11T", "x024-03-11", "2024-03-11T09:37:5"}) {
    EXPECT_FALSE(plat::ParseIsoLocal(bad)) << bad;
  }
  // A null pointer is refused rather than read.
  EXPECT_FALSE(plat::ParseIsoLocal(nullptr));
  // Formatting gives the zero-padded layout that ParseIsoLocal accepts.
  EXPECT_EQ(plat::FormatIsoLocal(Make(2024, 3, 11, 9, 37, 5)), "2024-03-11T09:37:05");
}

}  // namespace
