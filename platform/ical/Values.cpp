/*
 * Parses and formats the integer and date-time text shared by the iCalendar reader and writer, and
 * converts between the local and UTC clocks through FileTime. ParseTimeText checks only the digit
 * layout; ValidParsed then checks the range and the calendar, so callers use the two in that
 * order.
 */
#include "platform/ical/Values.h"

#include <cstdio>

#include "platform/ical/Ical.h"

namespace plat::ical {
namespace detail {

bool ParseInt(std::string_view s, long long lo, long long hi, int& out) {
  // More than 12 characters fail before any digit is read, which keeps v far inside long long.
  if (s.empty() || s.size() > 12) return false;
  std::size_t i = 0;
  bool neg = false;
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    i = 1;
  }
  if (i == s.size()) return false;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  if (neg) v = -v;
  if (v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

bool ParseTimeText(std::string_view v, ParsedTime& t) {
  auto digits = [&](std::size_t at, std::size_t len, int& out) {
    if (at + len > v.size()) return false;
    int x = 0;
    for (std::size_t i = at; i < at + len; ++i) {
      if (v[i] < '0' || v[i] > '9') return false;
      x = x * 10 + (v[i] - '0');
    }
    out = x;
    return true;
  };
  // Eight characters make a date, 15 a date-time, and 16 a date-time ending in Z. E.g. in
  // "20240131T083000Z" the T sits at 8 and the time digits at 9, 11 and 13.
  if (v.size() == 8) {
    t.isDate = true;
    return digits(0, 4, t.year) && digits(4, 2, t.month) && digits(6, 2, t.day);
  }
  if (v.size() != 15 && v.size() != 16) return false;
  if (v[8] != 'T' && v[8] != 't') return false;
  if (v.size() == 16) {
    if (v[15] != 'Z' && v[15] != 'z') return false;
    t.utc = true;
  }
  // Digit layout only: month 13 passes here and is rejected by ValidParsed.
  return digits(0, 4, t.year) && digits(4, 2, t.month) && digits(6, 2, t.day) && digits(9, 2, t.hour) &&
         digits(11, 2, t.minute) && digits(13, 2, t.second);
}

LocalTime ToLocalTime(const ParsedTime& t) {
  LocalTime lt;
  lt.year = t.year;
  lt.month = t.month;
  lt.day = t.day;
  lt.hour = t.isDate ? 0 : t.hour;
  lt.minute = t.isDate ? 0 : t.minute;
  // A leap second (60) becomes 59, and a date's time is midnight.
  lt.second = t.isDate ? 0 : (t.second == 60 ? 59 : t.second);
  lt.dayOfWeek = DayOfWeek(t.year, t.month, t.day);
  return lt;
}

bool ValidParsed(const ParsedTime& t) {
  return t.year >= 1601 && t.year <= 9999 && IsValidTime(ToLocalTime(t));  // a leap second reads as :59
}

std::string FormatStamp(const LocalTime& t, bool date, bool utc) {
  char buf[32];
  if (date)
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", t.year, t.month, t.day);
  else
    std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02d%s", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, utc ? "Z" : "");
  return buf;
}

}  // namespace detail

// Goes through FileTime; it is false if either step fails, and utc is then not to be used.
bool LocalToUtc(const LocalTime& local, LocalTime& utc) {
  FileTime ft = 0;
  return LocalToFileTime(local, ft) && FileTimeToUtc(ft, utc);
}

bool UtcToLocal(const LocalTime& utc, LocalTime& local) {
  FileTime ft = 0;
  return UtcToFileTime(utc, ft) && FileTimeToLocal(ft, local);
}

}  // namespace plat::ical
