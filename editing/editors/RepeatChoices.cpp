/*
 * Builds the repeat menu of the item editors, maps an item's recurrence back to one of its
 * choices, and writes a chosen value into an item's recurrence; choices are the numbers 0 to 15 in
 * fixed ranges. RepeatChoices asks RepeatChoiceText for each value it offers, and both break the
 * date into local time with Broken. DayPart and MinutePart round to the minute before splitting,
 * so the two always agree.
 */
#include "editing/editors/RepeatChoices.h"

#include <cmath>

#include "base/Language.h"
#include "platform/text/Print.h"
#include "platform/time/Time.h"
#include "views/DateTimeFormat.h"

namespace {

constexpr std::uint32_t kTextOnce = 6000, kTextWeekly = 6001, kTextMonthly = 6002, kTextYearly = 6003,
                        kTextEveryMonths = 6004, kTextCustom = 6005, kTextEveryWeeks = 10021,
                        kTextNthFirst = 10022;
constexpr int kMonthIntervals[4] = {1, 2, 3, 6};

std::u16string Text(std::uint32_t id) { return std::u16string(LoadText(id).View()); }

// Returns false for NoDate or a date that cannot be broken down. The time of day is dropped before
// breaking the date down.
bool Broken(double date, plat::LocalTime& t) {
  if (IsNoDate(date)) return false;
  return plat::FromOleDate(DayPart(date), t);
}

}  // namespace

namespace {
// The date in whole minutes (rounded), so that the day and the minute of a
// date built from minutes always agree.
long long TotalMinutes(double date) { return std::llround(date * 1440.0); }
// For a negative total the quotient rounds down, not toward zero. Example: -0.25 days is -360
// minutes, FloorDiv(-360, 1440) is -1, so DayPart is -1 and MinutePart is 1080.
long long FloorDiv(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
}  // namespace

// Example: 45000.99999 is 64801439.99 minutes, rounded to 64801440, which gives day 45001 and
// minute 0 rather than day 45000 and minute 1440.
double DayPart(double date) { return static_cast<double>(FloorDiv(TotalMinutes(date), 1440)); }

int MinutePart(double date) {
  const long long total = TotalMinutes(date);
  return static_cast<int>(total - FloorDiv(total, 1440) * 1440);
}

double JoinDayAndMinutes(double day, int minutes) { return day + minutes / 1440.0; }

std::uint32_t NthChoiceForDay(int dayOfMonth) {
  // Days 29 and later get the last-weekday choice. Example: day 15 gives 9 + 14/7 = 11.
  if (dayOfMonth >= 29) return kRepeatNthFirst + 4;
  return kRepeatNthFirst + static_cast<std::uint32_t>((dayOfMonth - 1) / 7);
}

std::u16string RepeatChoiceText(std::uint32_t choice, double date) {
  plat::LocalTime t;
  if (choice == kRepeatNone) return Text(kTextOnce);
  if (choice == kRepeatCustom) return Text(kTextCustom);
  // Every remaining choice names the date's weekday, day or month, so without a readable date the
  // text is empty.
  if (!Broken(date, t)) return {};
  const std::u16string weekday = DayName(t.dayOfWeek);
  if (choice == kRepeatWeeklyFirst) return plat::PrintToString(Text(kTextWeekly).c_str(), weekday.c_str());
  if (choice <= 4)
    return plat::PrintToString(Text(kTextEveryWeeks).c_str(), static_cast<int>(choice), weekday.c_str());
  if (choice == kRepeatMonthlyFirst) return plat::PrintToString(Text(kTextMonthly).c_str(), t.day);
  if (choice <= 8)
    return plat::PrintToString(Text(kTextEveryMonths).c_str(), t.day,
                               kMonthIntervals[choice - kRepeatMonthlyFirst]);
  // Each nth choice has its own text, at consecutive ids from kTextNthFirst.
  if (choice <= 13)
    return plat::PrintToString(Text(kTextNthFirst + (choice - kRepeatNthFirst)).c_str(), weekday.c_str());
  if (choice == kRepeatYearly) {
    const std::u16string month = MonthName(t.month);
    const std::u16string when = MonthBeforeDay() ? plat::PrintToString(u"%s %d", month.c_str(), t.day)
                                                 : plat::PrintToString(u"%d %s", t.day, month.c_str());
    return plat::PrintToString(Text(kTextYearly).c_str(), when.c_str());
  }
  return {};
}

std::vector<COptionDword::Choice> RepeatChoices(double date, bool offerCustom) {
  std::vector<COptionDword::Choice> out;
  plat::LocalTime t;
  const bool dated = Broken(date, t);
  auto add = [&](std::uint32_t v) { out.push_back({v, 0, RepeatChoiceText(v, date)}); };
  add(kRepeatNone);
  // Without a date, only Once and, when asked, Custom are offered. With a date, only the one nth
  // choice matching its day is added.
  if (dated) {
    for (std::uint32_t v = 1; v <= 8; ++v) add(v);
    add(NthChoiceForDay(t.day));
    add(kRepeatYearly);
  }
  if (offerCustom) add(kRepeatCustom);
  return out;
}

std::uint32_t InitialRepeatChoice(const RecurrenceInfo& r, bool recurring) {
  if (!recurring) return kRepeatNone;
  // True when exactly one weekday bit is set. Example: mask 4 gives 4 & 3 = 0, which is true; mask
  // 6 gives 6 & 5 = 4, which is false.
  const auto oneDay = [&] { return r.dayOfWeekMask != 0 && (r.dayOfWeekMask & (r.dayOfWeekMask - 1)) == 0; };
  switch (r.type) {
    case 1:  // weekly
      if (oneDay() && r.interval >= 1 && r.interval <= 4) return static_cast<std::uint32_t>(r.interval);
      return kRepeatCustom;
    case 2:  // monthly
      for (int i = 0; i < 4; ++i)
        if (r.interval == kMonthIntervals[i]) return kRepeatMonthlyFirst + static_cast<std::uint32_t>(i);
      return kRepeatCustom;
    case 3:  // the nth weekday of the month
      if (oneDay() && r.instance >= 1 && r.instance <= 5 && r.interval <= 1)
        return kRepeatNthFirst + static_cast<std::uint32_t>(r.instance - 1);
      return kRepeatCustom;
    case 5:  // yearly
      return kRepeatYearly;
    default:  // daily, the nth weekday of a year
      return kRepeatCustom;
  }
}

bool ApplyRepeatChoice(COutlookMobilePIMItem& item, std::uint32_t choice, double start) {
  if (choice == kRepeatCustom) return false;
  if (choice == kRepeatNone) {
    item.recurrence = RecurrenceInfo{};
    item.SetFlag(kItemRecurring, false);
    return true;
  }
  plat::LocalTime t;
  if (!Broken(start, t)) return false;
  RecurrenceInfo r;
  r.recurring = true;
  r.patternStart = t;
  r.patternStart.hour = r.patternStart.minute = r.patternStart.second = r.patternStart.millisecond = 0;
  r.noEndDate = true;
  r.occurrences = 0;
  // Example: dayOfWeek 3 gives mask 8.
  const std::uint32_t weekdayBit = 1u << t.dayOfWeek;
  if (choice <= 4) {
    r.type = 1;
    r.interval = static_cast<int>(choice);
    r.dayOfWeekMask = weekdayBit;
  } else if (choice <= 8) {
    r.type = 2;
    r.interval = kMonthIntervals[choice - kRepeatMonthlyFirst];
    r.dayOfMonth = t.day;
  } else if (choice <= 13) {
    r.type = 3;
    r.interval = 1;
    r.dayOfWeekMask = weekdayBit;
    // The instance comes from the start's day, not from the choice: choice 9 with a start on the
    // 20th gives instance 3.
    r.instance = static_cast<int>(NthChoiceForDay(t.day) - kRepeatNthFirst) + 1;
  } else if (choice == kRepeatYearly) {
    r.type = 5;
    r.interval = 1;
    r.monthOfYear = t.month;
    r.dayOfMonth = t.day;
  } else {
    return false;
  }
  // The whole pattern is replaced, so fields a choice does not set keep RecurrenceInfo's defaults.
  item.recurrence = r;
  item.SetFlag(kItemRecurring, true);
  return true;
}
