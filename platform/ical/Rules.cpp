// Recurrence rules (RRULE values): reading into Rule and writing back.
#include <string>
#include <vector>

#include "platform/ical/Ical.h"
#include "platform/ical/Values.h"
#include "platform/text/Ascii.h"
#include "platform/text/ContentLine.h"

namespace plat::ical {
namespace {

using detail::FormatStamp;
using detail::ParseInt;
using detail::ParsedTime;
using detail::ParseTimeText;
using detail::ToLocalTime;
using detail::ValidParsed;
using plat::SplitEscaped;

// The index is the weekday number held in WeekdayNum and weekStart: 0 is SU, 1 is MO.
const char* kDayNames[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// An exact match on an uppercase two-letter name, else -1. ParseRule uppercases the text first.
int DayIndex(std::string_view s) {
  for (int i = 0; i < 7; ++i)
    if (s == kDayNames[i]) return i;
  return -1;
}

// E.g. {1, -1, 15} gives "1,-1,15".
std::string Join(const std::vector<int>& v) {
  std::string s;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) s += ',';
    s += std::to_string(v[i]);
  }
  return s;
}

}  // namespace

// Reads RRULE text as NAME=VALUE parts separated by ';' into a fresh Rule. On false, reason says
// why and rule holds what was read so far. A repeated scalar part overwrites the earlier one,
// while list parts append.
bool ParseRule(std::string_view text, Rule& rule, std::string& reason) {
  rule = Rule{};
  // Uppercased so every comparison below, and rule.text, ignore case.
  std::string v = plat::AsciiUpper(plat::AsciiTrim(text));
  if (v.size() > 4096) {
    reason = "rule too long";
    return false;
  }
  if (plat::AsciiStartsWithNoCase(v, "RRULE:")) v = v.substr(6);
  // The text is kept uppercased and without its prefix. The reader compares EXRULE against it, and
  // the writer writes it back as it stands.
  rule.text = v;
  bool haveFreq = false;
  // Each element must be an integer in lo..hi. With allowNeg, -hi..-1 is allowed too, and 0 is
  // refused when lo is positive. E.g. BYMONTHDAY refuses "0" and takes "-1", while BYHOUR takes
  // only 0..23.
  auto intList = [&](const std::string& value, int lo, int hi, bool allowNeg, std::vector<int>& out,
                     const char* part) {
    for (const std::string& s : SplitEscaped(value, ',')) {
      int x = 0;
      if (!ParseInt(plat::AsciiTrim(s), allowNeg ? -hi : lo, hi, x) || (allowNeg && x == 0 && lo > 0) ||
          (!allowNeg && x < lo)) {
        reason = std::string("invalid ") + part;
        return false;
      }
      if (out.size() >= kMaxListValues) {
        reason = std::string("too many values in ") + part;
        return false;
      }
      out.push_back(x);
    }
    return true;
  };
  for (const std::string& part : SplitEscaped(v, ';')) {
    if (part.empty()) continue;
    const std::size_t eq = part.find('=');
    if (eq == std::string::npos) {
      reason = "malformed rule part \"" + part.substr(0, 30) + "\"";
      return false;
    }
    const std::string key = part.substr(0, eq);
    const std::string value = part.substr(eq + 1);
    if (key == "FREQ") {
      static const std::pair<const char*, Frequency> kFreqs[] = {
          {"SECONDLY", Frequency::kSecondly}, {"MINUTELY", Frequency::kMinutely},
          {"HOURLY", Frequency::kHourly},     {"DAILY", Frequency::kDaily},
          {"WEEKLY", Frequency::kWeekly},     {"MONTHLY", Frequency::kMonthly},
          {"YEARLY", Frequency::kYearly}};
      // Reset before the lookup, so a later invalid FREQ fails even after a valid one.
      haveFreq = false;
      for (const auto& [name, f] : kFreqs)
        if (value == name) {
          rule.freq = f;
          haveFreq = true;
        }
      if (!haveFreq) {
        reason = "invalid FREQ";
        return false;
      }
    } else if (key == "INTERVAL") {
      if (!ParseInt(value, 1, kMaxInterval, rule.interval)) {
        reason = "invalid INTERVAL";
        return false;
      }
    } else if (key == "COUNT") {
      if (!ParseInt(value, 1, kMaxCount, rule.count)) {
        reason = "invalid COUNT";
        return false;
      }
    } else if (key == "UNTIL") {
      ParsedTime t;
      // UNTIL takes the same date and date-time forms as DTSTART, with the same year and calendar
      // checks.
      if (!ParseTimeText(value, t) || !ValidParsed(t)) {
        reason = "invalid UNTIL";
        return false;
      }
      DateTime u;
      u.isDate = t.isDate;
      // A UTC UNTIL is moved to the local clock like other UTC times; otherwise the wall time is
      // kept as written.
      if (t.utc) {
        u.form = TimeForm::kUtc;
        if (!UtcToLocal(ToLocalTime(t), u.local) || u.local.year > 9999) {
          reason = "invalid UNTIL";
          return false;
        }
      } else {
        u.local = ToLocalTime(t);
      }
      rule.until = u;
    } else if (key == "BYDAY") {
      for (const std::string& s0 : SplitEscaped(value, ',')) {
        const std::string s = plat::AsciiTrim(s0);
        // The last two letters are the weekday, and any prefix is an ordinal in -53..53 other than
        // 0. E.g. "-1FR" gives weekday 5 with ordinal -1, and "+2MO" gives weekday 1 with ordinal
        // 2.
        if (s.size() < 2) {
          reason = "invalid BYDAY";
          return false;
        }
        WeekdayNum d;
        d.weekday = DayIndex(s.substr(s.size() - 2));
        if (d.weekday < 0 || (s.size() > 2 && !ParseInt(s.substr(0, s.size() - 2), -53, 53, d.ordinal)) ||
            (s.size() > 2 && d.ordinal == 0)) {
          reason = "invalid BYDAY";
          return false;
        }
        if (rule.byDay.size() >= kMaxListValues) {
          reason = "too many values in BYDAY";
          return false;
        }
        rule.byDay.push_back(d);
      }
    } else if (key == "BYMONTHDAY") {
      if (!intList(value, 1, 31, true, rule.byMonthDay, "BYMONTHDAY")) return false;
    } else if (key == "BYMONTH") {
      if (!intList(value, 1, 12, false, rule.byMonth, "BYMONTH")) return false;
    } else if (key == "BYYEARDAY") {
      if (!intList(value, 1, 366, true, rule.byYearDay, "BYYEARDAY")) return false;
    } else if (key == "BYWEEKNO") {
      if (!intList(value, 1, 53, true, rule.byWeekNo, "BYWEEKNO")) return false;
    } else if (key == "BYSETPOS") {
      if (!intList(value, 1, 366, true, rule.bySetPos, "BYSETPOS")) return false;
    } else if (key == "BYHOUR") {
      if (!intList(value, 0, 23, false, rule.byHour, "BYHOUR")) return false;
    } else if (key == "BYMINUTE") {
      if (!intList(value, 0, 59, false, rule.byMinute, "BYMINUTE")) return false;
    } else if (key == "BYSECOND") {
      if (!intList(value, 0, 60, false, rule.bySecond, "BYSECOND")) return false;
    } else if (key == "WKST") {
      // WKST must be exactly one of the two-letter day names.
      rule.weekStart = DayIndex(value);
      if (rule.weekStart < 0) {
        reason = "invalid WKST";
        return false;
      }
    } else if (key.rfind("X-", 0) == 0) {
      // extension: ignored
    } else {
      // Apart from X- extensions, any part not listed above fails the whole rule.
      reason = "unknown rule part " + key.substr(0, 20);
      return false;
    }
  }
  if (!haveFreq) {
    reason = "rule without FREQ";
    return false;
  }
  if (rule.count && rule.until) {
    reason = "rule with both COUNT and UNTIL";
    return false;
  }
  return true;
}

// Builds RRULE text from the fields in a fixed order, leaving out defaults: INTERVAL only above 1,
// COUNT only above 0, and WKST only when it is not MO (index 1).
std::string FormatRule(const Rule& rule) {
  static const char* kFreq[] = {"SECONDLY", "MINUTELY", "HOURLY", "DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
  std::string s = "FREQ=";
  // Indexed by the Frequency value, so kFreq has to follow that enum's order.
  s += kFreq[static_cast<int>(rule.freq)];
  if (rule.interval > 1) s += ";INTERVAL=" + std::to_string(rule.interval);
  if (rule.count > 0) s += ";COUNT=" + std::to_string(rule.count);
  if (rule.until) {
    LocalTime utc;
    // A date UNTIL is written as YYYYMMDD. A UTC one is converted back from the local clock and
    // written with Z, and any other is written as local wall time.
    if (rule.until->isDate)
      s += ";UNTIL=" + FormatStamp(rule.until->local, true, false);
    else if (rule.until->form == TimeForm::kUtc && LocalToUtc(rule.until->local, utc))
      s += ";UNTIL=" + FormatStamp(utc, false, true);
    else
      s += ";UNTIL=" + FormatStamp(rule.until->local, false, false);
  }
  if (!rule.byDay.empty()) {
    s += ";BYDAY=";
    for (std::size_t i = 0; i < rule.byDay.size(); ++i) {
      if (i) s += ',';
      // Ordinal 0 means none, so "MO" rather than "0MO". A positive ordinal is written without
      // '+'.
      if (rule.byDay[i].ordinal) s += std::to_string(rule.byDay[i].ordinal);
      s += kDayNames[rule.byDay[i].weekday];
    }
  }
  if (!rule.byMonthDay.empty()) s += ";BYMONTHDAY=" + Join(rule.byMonthDay);
  if (!rule.byMonth.empty()) s += ";BYMONTH=" + Join(rule.byMonth);
  if (!rule.byYearDay.empty()) s += ";BYYEARDAY=" + Join(rule.byYearDay);
  if (!rule.byWeekNo.empty()) s += ";BYWEEKNO=" + Join(rule.byWeekNo);
  if (!rule.bySetPos.empty()) s += ";BYSETPOS=" + Join(rule.bySetPos);
  if (!rule.byHour.empty()) s += ";BYHOUR=" + Join(rule.byHour);
  if (!rule.byMinute.empty()) s += ";BYMINUTE=" + Join(rule.byMinute);
  if (!rule.bySecond.empty()) s += ";BYSECOND=" + Join(rule.bySecond);
  if (rule.weekStart != 1) s += std::string(";WKST=") + kDayNames[rule.weekStart];
  return s;
}

}  // namespace plat::ical
