/*
 * Supplies month names, one-letter weekday texts and week numbers, taking the names from the given
 * locale or the current one. Weekday numbers outside 0..6 count as Sunday.
 */
#include "base/CalendarTexts.h"

#include <cmath>

#include "platform/time/Time.h"

namespace {

using plat::locale::LocaleInfo;

int SafeWeekday(int weekday) { return weekday < 0 || weekday > 6 ? 0 : weekday; }

}  // namespace

std::u16string MonthName(int month) {
  if (month < 1 || month > 12) return {};
  return plat::locale::Current()->monthNames[month - 1];
}

std::u16string DayThirdCharacter(int weekday, const LocaleInfo& info) {
  const std::u16string& a = info.dayAbbrev[SafeWeekday(weekday)];
  if (a.size() >= 3) return a.substr(2, 1);
  const std::u16string& f = info.dayNames[SafeWeekday(weekday)];
  if (f.size() >= 3) return f.substr(2, 1);
  // When both names are shorter than three characters, this gives the abbreviation's last
  // character, or an empty text when the abbreviation is empty.
  return a.substr(a.empty() ? 0 : a.size() - 1, 1);
}

std::u16string DayLetterOf(int weekday, const LocaleInfo& info) {
  if (info.countryCode == 86) return DayThirdCharacter(weekday, info);
  return info.dayAbbrev[SafeWeekday(weekday)].substr(0, 1);
}

std::u16string DayLetter(int weekday) { return DayLetterOf(weekday, *plat::locale::Current()); }

int WeekNumber(int method, int firstWeekday, double date) {
  // The time of day is dropped, and a date the platform cannot convert gives week 0.
  const long day = static_cast<long>(std::floor(date));
  plat::LocalTime t;
  if (!plat::FromOleDate(static_cast<double>(day), t)) return 0;
  if (method == 0 || method == 2) {
    // ISO 8601 from the Julian day number (day 0 of the OLE calendar is JDN 2415019).
    long long j = day + 2415019LL;
    long long d4 = (((j + 31741 - (j % 7)) % 146097) % 36524) % 1461;
    long long l = d4 / 1460;
    long long d1 = ((d4 - l) % 365) + l;
    return static_cast<int>(d1 / 7 + 1);
  }
  auto jan1 = [](int year) {
    plat::LocalTime j;
    j.year = year;
    j.month = 1;
    j.day = 1;
    double d;
    return plat::ToOleDate(j, d) ? static_cast<long>(d) : 0L;
  };
  if (method == 3) {
    int first = SafeWeekday(firstWeekday);
    auto start = [&](int year) {
      long s = jan1(year);
      // Only first weekdays 0, 1 and 6 move the start. If 1 January gives DayOfWeek 3 and first is
      // 1, the start moves (1 - 3 + 7) % 7 = 5 days, and dates before it count from the previous
      // year's start.
      if (first == 1 || first == 0 || first == 6) {
        int wd = plat::DayOfWeek(year, 1, 1);
        s += (first - wd + 7) % 7;
      }
      return s;
    };
    long s = start(t.year);
    if (day < s) s = start(t.year - 1);
    return static_cast<int>((day - s + 7) / 7);
  }
  // Method 1, and any other method number: days 0 to 6 after 1 January are week 1, and day 7
  // starts week 2.
  return static_cast<int>((day - jan1(t.year) + 7) / 7);
}
