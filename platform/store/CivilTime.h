// Internal: OLE date <-> calendar fields and seconds, without time zones.
#pragma once

#include <cmath>
#include <cstdint>

namespace plat::store::detail {

// Counts days from 1970-01-01 in 400-year eras of 146097 days that start in March, so the leap day
// falls at the end of a year. For 1970-03-01: era 4, yoe 370, doy 0, doe 135139, and 584388 +
// 135139 - 719468 = 59.
inline std::int64_t DaysFromCivilDate(int y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// This is the inverse of DaysFromCivilDate: 59 gives 1970-03-01.
inline void CivilFromDayCount(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

// Days from 1970-01-01 to 1899-12-30.
constexpr std::int64_t kOleEpochUnixDays = -25569;

// An OLE date as seconds since 30 December 1899 00:00 on a linear scale
// (automation rule for negative dates), rounded to the second.
inline std::int64_t OleToSeconds(double date) {
  // The day is truncated toward zero and the fraction is taken as positive. -1.25 gives -86400 +
  // 21600 = -64800, which is 29 December 1899 at 06:00.
  double day = std::trunc(date);
  double frac = std::fabs(date - day);
  return static_cast<std::int64_t>(day) * 86400 + static_cast<std::int64_t>(std::llround(frac * 86400.0));
}
inline double SecondsToOle(std::int64_t s) {
  // Floor division followed by a remainder in [0, 86400). For -64800: day -1, rest 21600, frac
  // 0.25, and the result is -1 - 0.25 = -1.25, which round-trips.
  std::int64_t day = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
  std::int64_t rest = s - day * 86400;
  double frac = static_cast<double>(rest) / 86400.0;
  return day >= 0 ? static_cast<double>(day) + frac : static_cast<double>(day) - frac;
}
// Linear day number (floor) of a linear second count.
inline std::int64_t DayOfSeconds(std::int64_t s) { return s >= 0 ? s / 86400 : -((-s + 86399) / 86400); }

struct Civil {
  int year, month, day, hour, minute, second;
};
inline Civil CivilOfSeconds(std::int64_t s) {
  Civil c{};
  std::int64_t day = DayOfSeconds(s);
  std::int64_t rest = s - day * 86400;
  // kOleEpochUnixDays shifts the day count from the OLE epoch to the Unix epoch that
  // CivilFromDayCount expects.
  CivilFromDayCount(day + kOleEpochUnixDays, c.year, c.month, c.day);
  c.hour = static_cast<int>(rest / 3600);
  c.minute = static_cast<int>(rest / 60 % 60);
  c.second = static_cast<int>(rest % 60);
  return c;
}
// The fields are not range-checked, so an hour of 25 simply carries into the next day.
inline std::int64_t SecondsOfCivil(const Civil& c) {
  return (DaysFromCivilDate(c.year, c.month, c.day) - kOleEpochUnixDays) * 86400 + c.hour * 3600 +
         c.minute * 60 + c.second;
}

}  // namespace plat::store::detail
