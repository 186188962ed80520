// Value types of iCalendar text the reader and writer share: integers, and
// dates and times ("20240131", "20240131T083000", "...Z").
#pragma once

#include <string>
#include <string_view>

#include "platform/time/Time.h"

namespace plat::ical::detail {

// An integer within lo..hi (an optional sign, digits only).
bool ParseInt(std::string_view s, long long lo, long long hi, int& out);

struct ParsedTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool isDate = false;
  bool utc = false;
};

// Reads a DATE or DATE-TIME value; false when it is neither.
bool ParseTimeText(std::string_view v, ParsedTime& t);
LocalTime ToLocalTime(const ParsedTime& t);
// Whether a parsed time is a real time of years 1601..9999.
bool ValidParsed(const ParsedTime& t);

// "20240131" (date), "20240131T083000" or with "Z" (utc).
std::string FormatStamp(const LocalTime& t, bool date, bool utc);

}  // namespace plat::ical::detail
