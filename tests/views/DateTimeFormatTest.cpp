// Date and time texts per locale, week numbers, date arithmetic, pictures.
#include "views/DateTimeFormat.h"

#include <gtest/gtest.h>

#include "platform/locale/Locale.h"
#include "platform/time/Clock.h"

namespace {

// Turns the date and time parts into the OLE date value the formatting functions take; a failed
// conversion is recorded as a test failure, and `out` starts at 0.
double D(int y, int m, int d, int h = 0, int min = 0) {
  plat::LocalTime t;
  t.year = y;
  t.month = m;
  t.day = d;
  t.hour = h;
  t.minute = min;
  double out = 0;
  EXPECT_TRUE(plat::ToOleDate(t, out));
  return out;
}

// TearDown resets the current locale after every test, so a locale chosen by Use never carries
// over into the next test.
class DateFormat : public ::testing::Test {
 protected:
  void TearDown() override { plat::locale::SetCurrentLocale(""); }
  void Use(const char* id) { plat::locale::SetCurrentLocale(id); }
};

// Each row gives one locale's expected texts for the same moments: 11 March 2024 at 09:05, and
// 21:00 and 21:30 that evening. The "by parts" fields are what CompactTimeHour returns when its
// flag is false.
struct LocaleCase {
  const char* locale;
  const char16_t* shortDate;   // 11 March 2024 (a Monday) 09:05
  const char16_t* mediumDate;
  const char16_t* mediumPicture;
  const char16_t* time;         // 09:05
  const char16_t* timeSeconds;
  const char16_t* evening;      // 21:00 compact
  const char16_t* eveningParts; // 21:00 by parts
  const char16_t* halfPastParts;  // 21:30 by parts
  const char16_t* morningParts;   // 09:05 by parts
  bool clock24;
  bool monthBeforeDay;
};

// The three rows cover month-first with a 12-hour clock (en-US), day-first with 24 hours (de-DE),
// and year-first with 24 hours (ja-JP). The ja-JP row still counts as month before day.
const LocaleCase kLocales[] = {
    {"en-US", u"3/11/24", u"Mon, Mar 11, 2024", u"ddd, MMM d, yyyy", u"9:05 AM", u"9:05:00 AM", u"9:00p", u"9p",
     u"9:30p", u"9:05a", false, true},
    {"de-DE", u"11.03.24", u"Mo, 11. März 2024", u"ddd, d. MMM yyyy", u"09:05", u"09:05:00", u"21:00", u"21:00",
     u"21:30", u"9:05", true, false},
    {"ja-JP", u"2024/03/11", u"2024年3月11日月", u"yyyy'年'M'月'd'日'ddd", u"9:05", u"9:05:00", u"21:00", u"21:00",
     u"21:30", u"9:05", true, true},
};

TEST_F(DateFormat, LocaleTable) {
  // SCOPED_TRACE puts the locale id into every failure inside the loop. The ShortDateTime check
  // requires the short date and the time to be joined by a single space.
  for (const auto& c : kLocales) {
    SCOPED_TRACE(c.locale);
    Use(c.locale);
    double morning = D(2024, 3, 11, 9, 5);
    EXPECT_EQ(ShortDate(morning), c.shortDate);
    std::u16string picture;
    EXPECT_EQ(MediumDate(morning, &picture), c.mediumDate);
    EXPECT_EQ(picture, c.mediumPicture);
    EXPECT_EQ(TimeText(morning, false), c.time);
    EXPECT_EQ(TimeText(morning, true), c.timeSeconds);
    EXPECT_EQ(ShortDateTime(morning), std::u16string(c.shortDate) + u" " + c.time);
    EXPECT_EQ(CompactTime(D(2024, 3, 11, 21, 0)), c.evening);
    // With the flag false, en-US drops ":00" on the whole hour (21:00 gives "9p") but keeps the
    // minutes at 21:30 ("9:30p"). de-DE always keeps them.
    EXPECT_EQ(CompactTimeHour(D(2024, 3, 11, 21, 0), false), c.eveningParts);
    EXPECT_EQ(CompactTimeHour(D(2024, 3, 11, 21, 30), false), c.halfPastParts);
    EXPECT_EQ(CompactTimeHour(morning, false), c.morningParts);
    EXPECT_EQ(Uses24HourClock(), c.clock24);
    EXPECT_EQ(MonthBeforeDay(), c.monthBeforeDay);
  }
}

// Midnight is written as 12:00a and noon as 12p. Passing true to CompactTimeHour keeps ":00" on
// the whole hour, as "9:00p" shows.
TEST_F(DateFormat, CompactFormsOnATwelveHourClock) {
  Use("en-US");
  EXPECT_EQ(CompactTime(D(2024, 1, 1, 9, 30)), u"9:30a");
  EXPECT_EQ(CompactTime(D(2024, 1, 1, 13, 15)), u"1:15p");
  EXPECT_EQ(CompactTime(D(2024, 1, 1, 0, 0)), u"12:00a");
  EXPECT_EQ(CompactTimeHour(D(2024, 1, 1, 21, 0), true), u"9:00p");
  EXPECT_EQ(CompactTimeHour(D(2024, 1, 1, 12, 0), false), u"12p");
}

// Weekdays are numbered from 0 for Sunday: DayName(1) is Monday and German DayShort3(0) is "So".
// An out-of-range month gives an empty name, and an out-of-range weekday falls back to Sunday's
// letter.
TEST_F(DateFormat, NamesAndLetters) {
  Use("en-US");
  EXPECT_EQ(MonthName(3), u"March");
  EXPECT_EQ(MonthName(13), u"");
  EXPECT_EQ(DayName(1), u"Monday");
  EXPECT_EQ(DayShort3(4), u"Thu");
  EXPECT_EQ(DayShort2(4), u"Th");
  EXPECT_EQ(DayLetter(4), u"T");
  EXPECT_EQ(DayLetter(99), u"S");  // out of range: Sunday, never out of bounds
  Use("de-DE");
  EXPECT_EQ(DayShort3(0), u"So");
  EXPECT_EQ(DayName(3), u"Mittwoch");
  Use("zh-CN");  // country code 86: the distinguishing third character
  EXPECT_EQ(DayLetter(1), u"一");
  EXPECT_EQ(DayShort2(1), u"一");
}

struct WeekCase {
  int method;
  int firstWeekday;
  int y, m, d;
  int week;
};

// Each case gives a method, a first weekday and a date at 15:00, so the time of day must not move
// the week. The method-1 cases fit counting seven-day blocks from 1 January. For example, 31
// December 2024 is day 366, and (366-1)/7+1 = 53.
TEST_F(DateFormat, WeekNumbersByEachMethod) {
  const WeekCase cases[] = {
      {0, 0, 2008, 12, 29, 1},  {0, 0, 2010, 1, 1, 53},  {0, 0, 2010, 1, 4, 1},   {0, 0, 2020, 12, 31, 53},
      {0, 0, 2021, 1, 3, 53},   {0, 0, 2024, 3, 11, 11}, {2, 1, 2008, 12, 29, 1}, {2, 0, 2010, 1, 1, 53},
      {1, 0, 2024, 1, 1, 1},    {1, 0, 2024, 1, 7, 1},   {1, 0, 2024, 1, 8, 2},   {1, 0, 2024, 12, 31, 53},
      {1, 0, 2024, 3, 11, 11},  {3, 1, 2024, 1, 1, 1},   {3, 1, 2024, 1, 7, 1},   {3, 1, 2024, 1, 8, 2},
      {3, 0, 2024, 1, 6, 53},   {3, 0, 2024, 1, 7, 1},   {3, 6, 2022, 1, 1, 1},   {3, 6, 2021, 12, 31, 52},
      {3, 3, 2024, 1, 1, 1},    {3, 1, 2023, 1, 1, 52},  {3, 1, 2023, 1, 2, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WeekNumber(c.method, c.firstWeekday, D(c.y, c.m, c.d, 15)), c.week)
        << c.method << " " << c.y << "-" << c.m << "-" << c.d;
}

// Moving by a month clamps the day to the target month and keeps the time of day: 31 January gives
// 28 February in 2023 and 29 February in 2024. DaysInMonth(1900, 2) is 28 because 1900 is a
// century year that is not a leap year.
TEST_F(DateFormat, MonthArithmetic) {
  EXPECT_EQ(NextMonth(D(2023, 1, 31)), D(2023, 2, 28));
  EXPECT_EQ(NextMonth(D(2024, 1, 31, 10, 30)), D(2024, 2, 29, 10, 30));
  EXPECT_EQ(PreviousMonth(D(2023, 3, 31)), D(2023, 2, 28));
  EXPECT_EQ(PreviousMonth(D(2024, 3, 31)), D(2024, 2, 29));
  EXPECT_EQ(NextMonth(D(2023, 12, 15)), D(2024, 1, 15));
  EXPECT_EQ(PreviousMonth(D(2024, 1, 15)), D(2023, 12, 15));
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
  EXPECT_EQ(MakeDate(2, 0, 2024, 8, 0), D(2024, 2, 29, 8, 0));
  EXPECT_EQ(MakeDate(2, 30, 2023, 0, 0), kDateNone);
  // With Monday (1) as the first day, Wednesday 13 March at noon falls back to Monday 11 March at
  // midnight. March 2024 begins on a Friday, so a grid starting on Sunday opens on 25 February.
  // 21:30 is 21*60+30 = 1290 minutes.
  EXPECT_EQ(StartOfWeek(D(2024, 3, 13, 12), 1), D(2024, 3, 11));
  EXPECT_EQ(StartOfWeek(D(2024, 3, 11), 1), D(2024, 3, 11));
  EXPECT_EQ(StartOfWeek(D(2024, 3, 11), 0), D(2024, 3, 10));
  EXPECT_EQ(MonthGridStart(D(2024, 3, 20), 0), D(2024, 2, 25));
  EXPECT_EQ(MinuteOfDay(D(2024, 3, 11, 21, 30)), 1290);
  EXPECT_EQ(WeekdayOf(D(2024, 3, 11)), 1);
  // The fourth initializer is the day of the week (3, Wednesday). 23:30 plus 60 minutes crosses
  // into 29 February at 00:30. One more day gives 1 March, and the weekday moves on to 5 (Friday).
  plat::LocalTime t{2024, 2, 28, 3, 23, 30};
  ASSERT_TRUE(AddMinutesToTime(t, 60));
  EXPECT_EQ(t.day, 29);
  EXPECT_EQ(t.hour, 0);
  ASSERT_TRUE(AddDaysToTime(t, 1));
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.dayOfWeek, 5);
}

// The clock is fixed at Monday 11 March 2024, 15:45. Today(n) gives midnight n days away, while
// Now keeps the time and is compared with a tolerance because it is a double. The real clock is
// restored before returning.
TEST_F(DateFormat, TodayFollowsTheDeviceClock) {
  plat::Clock::Fix(plat::LocalTime{2024, 3, 11, 1, 15, 45, 0, 0});
  EXPECT_EQ(Today(0), D(2024, 3, 11));
  EXPECT_EQ(Today(-1), D(2024, 3, 10));
  EXPECT_TRUE(IsToday(D(2024, 3, 11, 23, 59)));
  EXPECT_FALSE(IsToday(D(2024, 3, 12)));
  EXPECT_EQ(CurrentWeekday(), 1);
  EXPECT_EQ(MakeDate(13, 1, 2030, 0, 0), D(2030, 3, 1));
  EXPECT_NEAR(Now(), D(2024, 3, 11, 15, 45), 1e-6);
  plat::Clock::UseRealTime();
}

// A full month (MMMM) becomes MMM and a full weekday (dddd) becomes ddd. "ddd, " is put in front
// when the long date has no weekday. Text in quotes is copied as it stands.
TEST_F(DateFormat, MediumPictureRules) {
  plat::locale::LocaleInfo info = *plat::locale::Load("en-US");
  info.longDate = u"MMMM d yyyy";
  EXPECT_EQ(MediumDatePicture(info), u"ddd, MMM d yyyy");
  info.longDate = u"dddd, MMMM dd, yyyy";
  EXPECT_EQ(MediumDatePicture(info), u"ddd, MMM dd, yyyy");
  info.longDate = u"'MMMM' MMMM";  // quoted text is not a picture
  EXPECT_EQ(MediumDatePicture(info), u"ddd, 'MMMM' MMM");
}

// Each supported type code yields a picture in the given locale; the listed bad codes return
// false. The two flags add the week token 'K' with a quoted " - ": after the date when the second
// flag is true, before it when false.
TEST_F(DateFormat, OptionPictures) {
  auto en = plat::locale::Load("en-US");
  auto de = plat::locale::Load("de-DE");
  std::u16string p;
  struct { int type; const plat::locale::LocaleInfo* info; const char16_t* picture; } cases[] = {
      {0, en.get(), u"MMM yyyy"},        {3, en.get(), u"yyyy MMMM"},         {8, en.get(), u"MMM ''''yy"},
      {23, en.get(), u"ddd M'/'d"},       {25, de.get(), u"ddd dd'.'MM"},      {26, en.get(), u"M'/'d"},
      {28, en.get(), u"'W' d"},           {36, en.get(), u"MMM d 'W'"},        {56, en.get(), u"dddd MMM d"},
      {57, de.get(), u"dddd dd MMM"},     {59, en.get(), u"d MMM dddd"},       {55, de.get(), u"dddd dd'.'MM"},
  };
  for (auto& c : cases) {
    ASSERT_TRUE(BuildDatePicture(c.type, p, false, false, *c.info)) << c.type;
    EXPECT_EQ(p, c.picture) << c.type;
  }
  for (int bad : {-1, 12, 19, 42, 49, 60})
    EXPECT_FALSE(BuildDatePicture(bad, p, false, false, *en)) << bad;
  ASSERT_TRUE(BuildDatePicture(0, p, true, true, *en));
  EXPECT_EQ(p, u"MMM yyyy '-' 'K'");
  ASSERT_TRUE(BuildDatePicture(0, p, true, false, *en));
  EXPECT_EQ(p, u"'K' '-' MMM yyyy");
}

// In a picture, 'W' is the weekday letter and 'K' is the week text, which is the prefix, a space
// and the number. WeekSettings is passed as method, first weekday and prefix. An empty prefix
// leaves the bare number: 53 for 1 January 2010 under method 0.
TEST_F(DateFormat, FormatDateWithWeekdayLetterAndWeekText) {
  auto en = plat::locale::Load("en-US");
  WeekSettings week{1, 0, u"Wk"};
  EXPECT_EQ(FormatDate(D(2024, 1, 5), u"MMM d 'W'", false, false, week, *en), u"Jan 5 F");
  EXPECT_EQ(FormatDate(D(2024, 1, 8), u"MMM d 'W'", false, false, week, *en), u"Jan 8 M");
  EXPECT_EQ(FormatDate(D(2024, 1, 8), u"MMM d 'K'", false, false, week, *en), u"Jan 8 Wk 2");
  EXPECT_EQ(FormatDate(D(2024, 1, 8), u"MMM d", true, true, week, *en), u"Jan 8 - Wk 2");
  EXPECT_EQ(FormatDate(D(2024, 1, 8), u"MMM d", true, false, week, *en), u"Wk 2 - Jan 8");
  WeekSettings bare{0, 1, u""};
  EXPECT_EQ(FormatDate(D(2010, 1, 1), u"'K'", false, false, bare, *en), u"53");
  // A prefix holding picture letters or a quote is shown as it stands.
  WeekSettings odd{1, 0, u"d'M"};
  EXPECT_EQ(FormatDate(D(2024, 1, 8), u"d", true, true, odd, *en), u"8 - d'M 2");
  auto de = plat::locale::Load("de-DE");
  EXPECT_EQ(FormatDate(D(2024, 3, 11), u"'W' dd'.'MM", false, false, {0, 1, u"KW"}, *de), u"M 11.03");
}

// The width callback charges 10 per character. At 100, "Meeting 9a" (10 characters) fits whole. At
// 90, the head is cut to "Mee.." to make 9 characters. When nothing fits, the shortest form is
// returned.
TEST_F(DateFormat, FitWithEllipsisPicksTheFirstThatFitsOrTheShortest) {
  auto width = [](std::u16string_view s) { return static_cast<int>(s.size()) * 10; };
  EXPECT_EQ(FitWithEllipsis(width, u"Meeting", u" 9a", 100), u"Meeting 9a");
  EXPECT_EQ(FitWithEllipsis(width, u"Meeting", u" 9a", 90), u"Mee..  9a");
  EXPECT_EQ(FitWithEllipsis(width, u"Meeting", u" 9a", 10), u"..  9a");  // nothing fits: the shortest
  EXPECT_EQ(FitWithEllipsis(width, u"", u"tail", 10), u"tail");
  std::u16string longHead(300, u'x');
  // Even with room for all 300 characters, the result is capped at 128.
  EXPECT_EQ(FitWithEllipsis(width, longHead, u"", 100000).size(), 128u);
}

}  // namespace
