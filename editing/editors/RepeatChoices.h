// The repeat choices of the item editors: the list offered for a date (every
// week on its weekday, every 2-4 weeks, monthly on its day, every 2, 3 or 6
// months, the nth weekday of the month, yearly, and the custom pattern), the
// choice an item's pattern shows when the editor opens, and writing a choice
// into an item as its pattern.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pim/PimItem.h"
#include "settings/Option.h"

inline constexpr std::uint32_t kRepeatNone = 0;
inline constexpr std::uint32_t kRepeatWeeklyFirst = 1;   // 1..4: every 1..4 weeks
inline constexpr std::uint32_t kRepeatMonthlyFirst = 5;  // 5..8: every 1, 2, 3, 6 months
inline constexpr std::uint32_t kRepeatNthFirst = 9;      // 9..13: the 1st..4th, last weekday
inline constexpr std::uint32_t kRepeatYearly = 14;
inline constexpr std::uint32_t kRepeatCustom = 15;

// Dates as whole days and minutes of the day (OLE dates in local time).
double DayPart(double date);
int MinutePart(double date);  // 0..1439, rounded to the minute
double JoinDayAndMinutes(double day, int minutes);

// The nth-weekday choice a day of the month falls on (1-7: 9, 8-14: 10,
// 15-21: 11, 22-28: 12, 29 and later: 13).
std::uint32_t NthChoiceForDay(int dayOfMonth);
// The text of one choice for a date; empty for a value that is no choice.
std::u16string RepeatChoiceText(std::uint32_t choice, double date);
// The choices offered for a date, in order: 0 to 8, the one nth choice of the
// date's day, 14, and 15 when offerCustom.
std::vector<COptionDword::Choice> RepeatChoices(double date, bool offerCustom);
// The choice a pattern shows (0 when the item does not recur; 15 for a
// pattern no other choice stands for).
std::uint32_t InitialRepeatChoice(const RecurrenceInfo& pattern, bool recurring);
// Writes a choice into the item as a pattern starting on `start` without end
// (0 removes the recurrence; 15 leaves the pattern as it is). The nth choices
// take the weekday's instance from the start date itself. False for 15.
bool ApplyRepeatChoice(COutlookMobilePIMItem& item, std::uint32_t choice, double start);
