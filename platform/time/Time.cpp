/*
 * Converts between broken-down times, OLE dates, UTC file times and the day counts from 1970 that
 * link them, using integer proleptic Gregorian arithmetic for the calendar. Only the zone steps
 * touch the C library: every tzset and localtime_r call runs under one mutex, so changing TZ in
 * SetTimeZone or ReloadTimeZone cannot race a conversion. Local to UTC finds its offset by testing
 * candidate offsets, while UTC to local asks for the offset directly. Every converter validates
 * first and writes its out parameter only on success.
 */
#include "platform/time/Time.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace plat {

namespace {

constexpr std::int64_t kMsPerDay = 86400000;
// Days from 1970-01-01 back to 1899-12-30 and to 1601-01-01.
constexpr std::int64_t kOleEpochDays = -25569;
constexpr std::int64_t kFileTimeEpochDays = -134774;
// Equals -11644473600, the file-time epoch in Unix seconds.
constexpr std::int64_t kFileTimeEpochSeconds = kFileTimeEpochDays * 86400;

constexpr int kMinFileTimeYear = 1601;
constexpr int kMaxFileTimeYear = 30827;

// Serialises TZ changes against conversions: tzset reads the variable and
// setenv may move it while another thread reads.
std::mutex& ZoneMutex() {
  // A function-local static, so the mutex exists before any caller uses it.
  static std::mutex m;
  return m;
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// The extra + 7 keeps negative days in range: day -1 gives (-1 + 7 + 4) % 7 = 3, a Wednesday.
void FillFromDays(std::int64_t days, LocalTime& out) {
  CivilFromDays(days, out.year, out.month, out.day);
  // 1970-01-01 was a Thursday.
  out.dayOfWeek = static_cast<int>(((days % 7) + 7 + 4) % 7);
}

// Expects 0 to 86399999; 45296789 gives 12:34:56.789.
void FillTimeOfDay(std::int64_t ms, LocalTime& out) {
  out.hour = static_cast<int>(ms / 3600000);
  out.minute = static_cast<int>(ms / 60000 % 60);
  out.second = static_cast<int>(ms / 1000 % 60);
  out.millisecond = static_cast<int>(ms % 1000);
}

std::int64_t MsOfDay(const LocalTime& t) {
  return ((static_cast<std::int64_t>(t.hour) * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond;
}

// Zone offset in seconds at a UTC second; caller holds ZoneMutex.
bool OffsetAt(std::int64_t utcSeconds, long& offset) {
  std::time_t t = static_cast<std::time_t>(utcSeconds);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return false;
  // Seconds east of UTC, including any summer time in force at that moment.
  offset = tm.tm_gmtoff;
  return true;
}

}  // namespace

// 1900 is not a leap year, 2000 is.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Returning 0 also makes IsValidTime reject the day, since no day lies in 1..0.
  if (!InRange(month, 1, 12)) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Counts years from March so the leap day ends the year; era floors toward minus infinity for
// negative years. Trace 1970-01-01: y 1969, era 4, yoe 369, mp 10, doy 306, doe 135080, giving 0.
std::int64_t DaysFromCivil(int year, int month, int day) {
  // Proleptic Gregorian day count (H. Hinnant's civil algorithm).
  std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = (month + 9) % 12;
  const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t days, int& year, int& month, int& day) {
  days += 719468;
  // Floors the era for negative day counts as DaysFromCivil does, making the two exact inverses.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

int DayOfWeek(int year, int month, int day) {
  const std::int64_t days = DaysFromCivil(year, month, day);
  return static_cast<int>(((days % 7) + 7 + 4) % 7);
}

bool IsValidTime(const LocalTime& t) {
  return InRange(t.year, 1, kMaxFileTimeYear) && InRange(t.month, 1, 12) &&
         InRange(t.day, 1, DaysInMonth(t.year, t.month)) && InRange(t.hour, 0, 23) &&
         InRange(t.minute, 0, 59) && InRange(t.second, 0, 59) && InRange(t.millisecond, 0, 999);
}

bool ToOleDate(const LocalTime& time, OleDate& out) {
  if (!IsValidTime(time) || !InRange(time.year, 100, 9999)) return false;
  // For 1899-12-29 06:00, days is -1 and the fraction 0.25, so the result is -1.25.
  const std::int64_t days = DaysFromCivil(time.year, time.month, time.day) - kOleEpochDays;
  const double fraction = static_cast<double>(MsOfDay(time)) / kMsPerDay;
  // Before 30 December 1899 the whole part counts back but the fraction still
  // runs forward from midnight, so it is subtracted.
  out = days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
  return true;
}

bool FromOleDate(OleDate date, LocalTime& out) {
  // The extra day either side lets rounding bring a date back in range; the day check below
  // decides.
  if (!std::isfinite(date) || date < kMinOleDate - 1.0 || date > kMaxOleDate + 1.0) return false;
  // Truncating toward zero and taking the fraction's absolute value reverses ToOleDate: -1.25
  // gives day -1 and 06:00, and -0.5 gives day 0 and 12:00, the same as 0.5.
  const double whole = std::trunc(date);
  std::int64_t days = static_cast<std::int64_t>(whole);
  std::int64_t ms = std::llround(std::fabs(date - whole) * kMsPerDay);
  if (ms >= kMsPerDay) {  // rounded up into the next calendar day
    ms -= kMsPerDay;
    ++days;
  }
  if (days < static_cast<std::int64_t>(kMinOleDate) || days > static_cast<std::int64_t>(kMaxOleDate)) return false;
  LocalTime result;
  FillFromDays(days + kOleEpochDays, result);
  FillTimeOfDay(ms, result);
  out = result;
  return true;
}

bool UtcToFileTime(const LocalTime& utc, FileTime& out) {
  // Earlier years would give negative days, which the unsigned file time cannot hold.
  if (!IsValidTime(utc) || utc.year < kMinFileTimeYear) return false;
  const std::int64_t days = DaysFromCivil(utc.year, utc.month, utc.day) - kFileTimeEpochDays;
  out = static_cast<FileTime>(days) * kFileTimePerDay + static_cast<FileTime>(MsOfDay(utc)) * kFileTimePerMs;
  return true;
}

bool FileTimeToUtc(FileTime utc, LocalTime& out) {
  const std::int64_t days = static_cast<std::int64_t>(utc / kFileTimePerDay);
  const std::int64_t ms = static_cast<std::int64_t>(utc % kFileTimePerDay / kFileTimePerMs);
  LocalTime result;
  FillFromDays(days + kFileTimeEpochDays, result);
  // Large file times decode to years past the limit and are refused.
  if (result.year > kMaxFileTimeYear) return false;
  FillTimeOfDay(ms, result);
  out = result;
  return true;
}

bool LocalToFileTime(const LocalTime& local, FileTime& out) {
  if (!IsValidTime(local)) return false;
  // The local fields read as if they were UTC.
  const std::int64_t wall =
      (DaysFromCivil(local.year, local.month, local.day) * 86400) + MsOfDay(local) / 1000;
  long before = 0, after = 0;
  std::int64_t chosen = 0;
  {
    std::lock_guard<std::mutex> lock(ZoneMutex());
    tzset();
    // The offsets a day either side bracket any change near this moment.
    if (!OffsetAt(wall - 86400, before) || !OffsetAt(wall + 86400, after)) return false;
    bool found = false;
    for (long candidate : {before, after}) {
      long actual = 0;
      const std::int64_t t = wall - candidate;
      // A candidate is kept only if the zone really has that offset at the resulting moment; when
      // both fit (clocks going back) the earlier moment wins. In a zone moving from +1 h to +2 h
      // at 01:00 UTC, local 02:30 fits neither, so the +1 h reading gives 01:30 UTC, which is
      // 03:30 local.
      if (OffsetAt(t, actual) && actual == candidate && (!found || t < chosen)) {
        chosen = t;
        found = true;
      }
    }
    if (!found) chosen = wall - before;  // in the skipped hour
  }
  const std::int64_t sinceEpoch = chosen - kFileTimeEpochSeconds;
  // Times before 1601 UTC, possible because IsValidTime allows years from 1, are refused here.
  if (sinceEpoch < 0) return false;
  const FileTime result = static_cast<FileTime>(sinceEpoch) * kFileTimePerSecond +
                          static_cast<FileTime>(local.millisecond) * kFileTimePerMs;
  LocalTime check;
  // Only checks the upper year limit; the decoded fields are not used.
  if (!FileTimeToUtc(result, check)) return false;
  out = result;
  return true;
}

bool FileTimeToLocal(FileTime utc, LocalTime& out) {
  const std::int64_t seconds = static_cast<std::int64_t>(utc / kFileTimePerSecond) + kFileTimeEpochSeconds;
  long offset = 0;
  {
    std::lock_guard<std::mutex> lock(ZoneMutex());
    tzset();
    if (!OffsetAt(seconds, offset)) return false;
  }
  const std::int64_t local = seconds + offset;
  // Floors toward minus infinity: local -1 becomes day -1 at second 86399.
  std::int64_t days = local / 86400;
  std::int64_t secondOfDay = local % 86400;
  if (secondOfDay < 0) {
    secondOfDay += 86400;
    --days;
  }
  LocalTime result;
  FillFromDays(days, result);
  if (result.year > kMaxFileTimeYear) return false;
  FillTimeOfDay(secondOfDay * 1000 + static_cast<std::int64_t>(utc % kFileTimePerSecond / kFileTimePerMs), result);
  out = result;
  return true;
}

int UtcOffsetMinutes(FileTime utc) {
  const std::int64_t seconds = static_cast<std::int64_t>(utc / kFileTimePerSecond) + kFileTimeEpochSeconds;
  long offset = 0;
  std::lock_guard<std::mutex> lock(ZoneMutex());
  tzset();
  // Failure reports 0, the same as a UTC zone.
  if (!OffsetAt(seconds, offset)) return 0;
  return static_cast<int>(offset / 60);
}

void SetTimeZone(const std::string& name) {
  std::lock_guard<std::mutex> lock(ZoneMutex());
  if (name.empty()) {
    unsetenv("TZ");
  } else {
    setenv("TZ", name.c_str(), 1);
  }
  // Run under the lock so the next conversion sees the new zone.
  tzset();
}

void ReloadTimeZone() {
  std::lock_guard<std::mutex> lock(ZoneMutex());
  // The C library reads the zone again only when TZ names another zone than
  // the one it read last, so name UTC for a moment and then the zone again.
  const char* tz = std::getenv("TZ");
  const bool hadZone = tz != nullptr;
  // Copied because the setenv below may invalidate the pointer getenv returned.
  const std::string saved = hadZone ? tz : "";
  setenv("TZ", "UTC0", 1);
  tzset();
  if (hadZone) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

std::optional<LocalTime> ParseIsoLocal(const char* text) {
  if (!text) return std::nullopt;
  // Stops at the first non-digit, including the terminator, so with the short-circuiting tests
  // below no index past the end of a short string is read.
  auto digits = [&](std::size_t at, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const char c = text[at + i];
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    return true;
  };
  LocalTime t;
  t.hour = t.minute = t.second = t.millisecond = 0;
  if (!digits(0, 4, t.year) || text[4] != '-' || !digits(5, 2, t.month) || text[7] != '-' ||
      !digits(8, 2, t.day))
    return std::nullopt;
  std::size_t end = 10;
  if (text[10] == 'T') {
    if (!digits(11, 2, t.hour) || text[13] != ':' || !digits(14, 2, t.minute)) return std::nullopt;
    end = 16;
    if (text[16] == ':') {
      if (!digits(17, 2, t.second)) return std::nullopt;
      end = 19;
    }
  }
  // Rejects trailing text such as a zone suffix, and impossible dates such as 2023-02-29, whose
  // digits parse but whose day is out of range.
  if (text[end] != '\0' || !IsValidTime(t)) return std::nullopt;
  t.dayOfWeek = DayOfWeek(t.year, t.month, t.day);
  return t;
}

std::string FormatIsoLocal(const LocalTime& t) {
  char buffer[48];
  // Milliseconds and dayOfWeek are not written.
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return buffer;
}

}  // namespace plat
