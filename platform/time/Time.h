// Dates and times of the device: OLE automation dates, broken-down local times
// and file times.
//
// An OLE date is a double: days since 30 December 1899 00:00, the fraction being
// the local time of day. Negative dates before 1899 follow the automation rule
// (the fraction counts forward from the day's start, e.g. -1.25 is
// 29 December 1899 06:00). Between -1 and 0 the date means 30 December 1899, so
// -0.5 and 0.5 are the same moment.
//
// Local times go to and from UTC through the process's time zone (the TZ
// variable, else the system's zone). All functions are safe to call from any
// thread; SetTimeZone is meant for start-up and tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace plat {

using OleDate = double;

// A broken-down time. month 1-12, day 1-31, dayOfWeek 0 = Sunday .. 6.
struct LocalTime {
  int year = 1899;
  int month = 12;
  int day = 30;
  int dayOfWeek = 6;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;

  // Field-wise equality, dayOfWeek included.
  friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

// File time: 100-nanosecond ticks since 1 January 1601 00:00 UTC.
using FileTime = std::uint64_t;

// File time ticks per millisecond, second and day.
constexpr FileTime kFileTimePerMs = 10000;
constexpr FileTime kFileTimePerSecond = 10000000;
constexpr FileTime kFileTimePerDay = 864000000000;

// Valid range of OLE dates: years 100 to 9999 (-657434.0 to 2958465.99999...).
constexpr OleDate kMinOleDate = -657434.0;
constexpr OleDate kMaxOleDate = 2958465.99999999;

// Converts a broken-down time to an OLE date. Refuses (false, out untouched)
// fields out of range (month 13, 30 February, hour 24, year 99 or 10000 ...);
// dayOfWeek is ignored.
bool ToOleDate(const LocalTime& time, OleDate& out);
// Converts an OLE date to a broken-down time, rounded to the millisecond, with
// dayOfWeek filled. Refuses NaN, infinities and dates outside years 100..9999.
bool FromOleDate(OleDate date, LocalTime& out);

// Local time <-> UTC file time, through the process's time zone (TZ).
// A local time that occurs twice (the hour the clocks go back) is taken at its
// first occurrence; one that does not occur (the hour the clocks skip) is read
// with the offset in force before the change, so it lands after the gap.
// The file time range is years 1601 to 30827.
bool LocalToFileTime(const LocalTime& local, FileTime& out);
bool FileTimeToLocal(FileTime utc, LocalTime& out);
// UTC broken-down time <-> file time (no zone).
bool UtcToFileTime(const LocalTime& utc, FileTime& out);
bool FileTimeToUtc(FileTime utc, LocalTime& out);

// The zone's offset from UTC, in minutes east (+60 for Berlin in winter), at a
// UTC moment.
int UtcOffsetMinutes(FileTime utc);

// Sets the process's time zone (TZ) to an Olson name such as "Europe/Berlin"
// or "UTC"; an empty name returns to the system's zone. It changes the
// process environment, so call it at start-up or in tests, while no other
// thread reads environment variables.
void SetTimeZone(const std::string& name);
// Reads the zone's rules again (the system's zone file may have been replaced
// or changed since the process read it); the TZ variable stays as it is.
void ReloadTimeZone();

int DaysInMonth(int year, int month);  // 0 for a month outside 1..12
bool IsLeapYear(int year);
int DayOfWeek(int year, int month, int day);  // 0 = Sunday
// Whether every field but dayOfWeek is in range (years 1..30827).
bool IsValidTime(const LocalTime& time);
// Days from 1 January 1970 to the given day of the proleptic Gregorian calendar
// (negative before), and back.
std::int64_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(std::int64_t days, int& year, int& month, int& day);

// "2024-03-11T09:37" or "2024-03-11T09:37:05" or "2024-03-11". Checks every
// field and fills dayOfWeek; anything else (null included) gives nullopt.
std::optional<LocalTime> ParseIsoLocal(const char* text);
// "2024-03-11T09:37:05" (seconds always written; milliseconds left out).
std::string FormatIsoLocal(const LocalTime& time);

}  // namespace plat
