// Date and time texts and date arithmetic for every view.
//
// Dates are OLE dates (days since 30 December 1899; the fraction is the local
// time of day). The locale data (names, pictures, separators, 12/24-hour clock)
// come from plat::locale::Current(); the functions taking a LocaleInfo use the
// one given. Date pictures are device pictures (d dd ddd dddd M MM MMM MMMM yy
// yyyy, 'quoted text') with two letters of the program's own, written quoted:
// 'W' the weekday's letter and 'K' the week number text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/CalendarTexts.h"
#include "platform/locale/Locale.h"
#include "platform/time/Time.h"

constexpr double kDateNone = 949998.0;  // 1 January 4501: no date

double Now();
double Today(int offsetDays = 0);
bool IsToday(double date);
double AddMinutes(double date, int minutes);
bool AddDaysToTime(plat::LocalTime& time, int days);
bool AddMinutesToTime(plat::LocalTime& time, int minutes);
int MinuteOfDay(double date);
int WeekdayOf(double date);  // 0 Sunday .. 6 Saturday
int CurrentWeekday();
bool SameDay(const plat::LocalTime& a, const plat::LocalTime& b);
double StartOfWeek(double date, int firstWeekday);
double MonthGridStart(double date, int firstWeekday);
double NextMonth(double date);
double PreviousMonth(double date);
// month 13: the current month; day 0: the last day of that month. kDateNone
// when the fields do not make a date.
double MakeDate(int month, int day, int year, int hour, int minute);
int DaysInMonth(int year, int month);

std::u16string ShortDate(double date);                       // at most 64 characters
std::u16string TimeText(double date, bool withSeconds);      // at most 32 characters
std::u16string ShortDateTime(double date);                   // "%s %s"
// The long date with "MMMM" -> "MMM" and "dddd" -> "ddd" (a short weekday put
// in front when the picture has none); the picture used goes to *picture.
std::u16string MediumDate(double date, std::u16string* picture = nullptr);
std::u16string MediumDatePicture(const plat::locale::LocaleInfo& info);
std::u16string CompactTime(double date);                      // 9:30a
std::u16string CompactTimeHour(double date, bool alwaysMinutes);  // 9a, 9:30a, 21:00
std::u16string DayShort2(int weekday);
std::u16string DayShort3(int weekday);
std::u16string DayName(int weekday);
bool Uses24HourClock();
bool MonthBeforeDay();

// MonthName, DayLetter and WeekNumber: base/CalendarTexts.h.

// The picture of a date option type (0-11, 20-41, 50-59); false for others.
bool BuildDatePicture(int type, std::u16string& out, bool addWeek, bool weekAfter);
bool BuildDatePicture(int type, std::u16string& out, bool addWeek, bool weekAfter,
                      const plat::locale::LocaleInfo& info);

// What FormatDate needs of the settings ("Cal.WeekOne", "Cal.1stDayOfWeek")
// and of the texts (string 1501, the week prefix).
struct WeekSettings {
  int method = 1;
  int firstWeekday = 0;
  std::u16string prefix;
};
// From the current settings store and the language texts.
WeekSettings CurrentWeekSettings();

// Expands a picture (at most 127 characters used), with 'W' and 'K' handled;
// addWeek puts the week text before the date, or after it with weekAfter.
std::u16string FormatDate(double date, std::u16string_view picture, bool addWeek, bool weekAfter);
std::u16string FormatDate(double date, std::u16string_view picture, bool addWeek, bool weekAfter,
                          const WeekSettings& week, const plat::locale::LocaleInfo& info);

// Shortens head with ".. " until head and tail fit widthPixels as measured by
// `measure` (the device context's text width); when nothing fits, the
// shortest form.
using TextMeasure = std::function<int(std::u16string_view)>;
std::u16string FitWithEllipsis(const TextMeasure& measure, std::u16string_view head, std::u16string_view tail,
                               int widthPixels);
