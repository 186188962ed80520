#include "platform/locale/Locale.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace plat::locale;

namespace {

struct LocaleCase {
  const char* id;
  const char16_t* shortDate;
  const char16_t* longDate;
  const char16_t* timeNoSeconds;
  const char16_t* dateSeparator;
  bool clock24;
  DateOrder order;
  int firstDay;
  const char16_t* monday;
  const char16_t* mondayAbbrev;
  const char16_t* march;
};

const LocaleCase kCases[] = {
    {"en-US", u"M/d/yy", u"dddd, MMMM d, yyyy", u"h:mm tt", u"/", false, DateOrder::MonthDayYear, 0, u"Monday",
     u"Mon", u"March"},
    {"de-DE", u"dd.MM.yy", u"dddd, d. MMMM yyyy", u"HH:mm", u".", true, DateOrder::DayMonthYear, 1, u"Montag", u"Mo",
     u"März"},
    {"ja-JP", u"yyyy/MM/dd", u"yyyy'年'M'月'd'日'dddd", u"H:mm", u"/", true, DateOrder::YearMonthDay, 0,
     u"月曜日", u"月", u"3月"},
};

TEST(Locale, DataOfEachLocaleInDevicePictures) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.id);
    auto info = Load(c.id);
    EXPECT_EQ(info->shortDate, c.shortDate);
    EXPECT_EQ(info->longDate, c.longDate);
    EXPECT_EQ(info->timeNoSeconds, c.timeNoSeconds);
    EXPECT_EQ(info->dateSeparator, c.dateSeparator);
    EXPECT_EQ(info->timeSeparator, u":");
    EXPECT_EQ(info->clock24, c.clock24);
    EXPECT_EQ(info->dateOrder, c.order);
    EXPECT_EQ(info->firstDayOfWeek, c.firstDay);
    EXPECT_EQ(info->dayNames[1], c.monday);
    EXPECT_EQ(info->dayAbbrev[1], c.mondayAbbrev);
    EXPECT_EQ(info->monthNames[2], c.march);
  }
}

TEST(Locale, IcuPatternsBecomeDevicePictures) {
  EXPECT_EQ(PictureFromIcuPattern(u"EEEE, MMMM d, y"), u"dddd, MMMM d, yyyy");
  EXPECT_EQ(PictureFromIcuPattern(u"h:mm:ss\u202fa"), u"h:mm:ss tt");
  EXPECT_EQ(PictureFromIcuPattern(u"y年M月d日EEEE"), u"yyyy'年'M'月'd'日'dddd");
  EXPECT_EQ(PictureFromIcuPattern(u"d 'de' MMMM 'de' y"), u"d 'de' MMMM 'de' yyyy");
  EXPECT_EQ(PictureFromIcuPattern(u"HH:mm:ss zzzz"), u"HH:mm:ss");  // zone dropped
  EXPECT_EQ(PictureFromIcuPattern(u"h 'o''clock' a"), u"h 'o''clock' tt");
}

TEST(Locale, ExpandsDateAndTimePictures) {
  auto en = Load("en-US");
  plat::LocalTime t{2024, 3, 5, 2, 9, 7, 3, 0};  // Tuesday 5 March 2024 09:07:03
  EXPECT_EQ(FormatDatePicture(t, u"dddd, MMMM d, yyyy", *en), u"Tuesday, March 5, 2024");
  EXPECT_EQ(FormatDatePicture(t, u"ddd dd/MM/yy", *en), u"Tue 05/03/24");
  EXPECT_EQ(FormatDatePicture(t, u"'Week' d 'o''clock'''", *en), u"Week 5 o'clock'");
  EXPECT_EQ(FormatDatePicture(t, u"MMM ''''yy", *en), u"Mar '24");
  EXPECT_EQ(FormatTimePicture(t, u"h:mm:ss tt", *en), u"9:07:03 AM");
  EXPECT_EQ(FormatTimePicture(t, u"HH:mm t", *en), u"09:07 A");
  t.hour = 0;
  EXPECT_EQ(FormatTimePicture(t, u"h:mm tt", *en), u"12:07 AM");
  t.hour = 12;
  EXPECT_EQ(FormatTimePicture(t, u"h:mm tt", *en), u"12:07 PM");
  // An unterminated quote runs to the end without reading past it.
  EXPECT_EQ(FormatDatePicture(t, u"d 'abc", *en), u"5 abc");
}

TEST(Locale, CurrentFollowsEnvironmentUntilPinned) {
  ::setenv("LC_ALL", "de_DE.UTF-8", 1);
  SetCurrentLocale("");
  EXPECT_EQ(EnvironmentLocaleId(), "de-DE");
  EXPECT_EQ(Current()->id, "de-DE");
  SetCurrentLocale("ja-JP");
  EXPECT_EQ(Current()->id, "ja-JP");
  ::setenv("LC_ALL", "C", 1);
  SetCurrentLocale("");
  EXPECT_EQ(Current()->id, "en-US");
  ::unsetenv("LC_ALL");
}

TEST(Locale, UnknownLocaleStillHasNamesAndPictures) {
  auto info = Load("xx-YY");
  EXPECT_FALSE(info->dayNames[0].empty());
  EXPECT_FALSE(info->shortDate.empty());
  EXPECT_FALSE(info->timeNoSeconds.empty());
}

}  // namespace
