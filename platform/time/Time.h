// Dates and times of the device: OLE automation dates, broken-down local times
// and file times.
//
// An OLE date is a double: days since 30 December 1899 00:00, the fraction being
// the local time of day. Negative dates before 1899 follow the automation rule
// (the fraction counts forward from the day's start, e.g. -1.25 is
// 29 December 1899 06:00).
#pragma once

#include <cstdint>
#include <optional>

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
};

// File time: 100-nanosecond ticks since 1 January 1601 00:00 UTC.
using FileTime = std::uint64_t;

// Valid range of OLE dates: years 100 to 9999.
bool ToOleDate(const LocalTime& time, OleDate& out);
bool FromOleDate(OleDate date, LocalTime& out);  // fills dayOfWeek; rounds to the millisecond

// Local time <-> UTC file time, through the process's time zone (TZ).
bool LocalToFileTime(const LocalTime& local, FileTime& out);
bool FileTimeToLocal(FileTime utc, LocalTime& out);
// UTC broken-down time <-> file time (no zone).
bool UtcToFileTime(const LocalTime& utc, FileTime& out);
bool FileTimeToUtc(FileTime utc, LocalTime& out);

int DaysInMonth(int year, int month);
bool IsLeapYear(int year);
int DayOfWeek(int year, int month, int day);  // 0 = Sunday

// "2024-03-11T09:37" or "2024-03-11T09:37:05" or "2024-03-11".
std::optional<LocalTime> ParseIsoLocal(const char* text);

}  // namespace plat
