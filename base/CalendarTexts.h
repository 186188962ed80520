// The calendar's names and numbers that every drawing of dates shares: the
// month names, the one-letter weekday texts and the week numbers. The names
// come from the user's locale (plat::locale::Current()) unless a locale is given.
#pragma once

#include <string>

#include "platform/locale/Locale.h"

// The full name of a month (1..12); empty for other numbers.
std::u16string MonthName(int month);
// The weekday's one-letter text (0 Sunday .. 6 Saturday; others count as
// Sunday): the first letter of the abbreviated name, or, where the country
// code is 86, the character that tells the days apart (DayThirdCharacter).
std::u16string DayLetter(int weekday);
std::u16string DayLetterOf(int weekday, const plat::locale::LocaleInfo& info);
// The third character of the abbreviated name (of the full name when the
// abbreviation is shorter; else the abbreviation's last one).
std::u16string DayThirdCharacter(int weekday, const plat::locale::LocaleInfo& info);

// Week numbers of a date (its day counts): method 0 and 2 ISO 8601, 1 from
// 1 January, 3 the first full week starting on firstWeekday.
int WeekNumber(int method, int firstWeekday, double date);
