/*
 * Provides the views' date arithmetic and their date and time texts, working on OLE dates, which
 * are converted to and from plat::LocalTime by the platform. The locale data come from
 * plat::locale::Current(), taken fresh on each call unless a LocaleInfo is passed. Date pictures
 * are rewritten with quote-aware helpers before the platform expands them. FormatDate expands the
 * program's own 'W' and 'K' letters into quoted literal text first, so that FormatDatePicture only
 * sees device picture letters. BuildDatePicture produces pictures that contain these letters, and
 * FormatDate then fills them in.
 */
#include "views/DateTimeFormat.h"

#include <cmath>

#include "base/Language.h"
#include "platform/text/Print.h"
#include "platform/time/Clock.h"
#include "settings/SettingsStore.h"

namespace {

using plat::locale::LocaleInfo;

std::shared_ptr<const LocaleInfo> Loc() { return plat::locale::Current(); }

bool ToTime(double date, plat::LocalTime& t) { return plat::FromOleDate(date, t); }

double ToDate(const plat::LocalTime& t) {
  double d;
  return plat::ToOleDate(t, d) ? d : kDateNone;
}

// std::floor rounds toward minus infinity, so the fraction that holds the time of day is dropped
// and only the whole day number is compared.
long DayNumber(double date) { return static_cast<long>(std::floor(date)); }

// Any weekday outside 0..6 falls back to 0, so the day-name arrays are never indexed out of range.
int SafeWeekday(int weekday) { return weekday < 0 || weekday > 6 ? 0 : weekday; }

// Truncates by UTF-16 code units, not by characters.
std::u16string Cut(std::u16string s, size_t max) {
  if (s.size() > max) s.resize(max);
  return s;
}

// Replaces the first run of exactly `what` (one letter repeated) outside quotes.
bool ReplaceFirstUnquoted(std::u16string& p, std::u16string_view what, std::u16string_view with) {
  // Inside quotes, run stays 1, so quoted letters are stepped over one at a time and never
  // replaced; each quote toggles the state.
  bool quoted = false;
  for (size_t i = 0; i < p.size();) {
    if (p[i] == u'\'') { quoted = !quoted; ++i; continue; }
    size_t run = 1;
    if (!quoted)
      while (i + run < p.size() && p[i + run] == p[i]) ++run;
    // A run must match the length exactly: asking for "MMM" does not touch "MMMM".
    if (!quoted && p[i] == what[0] && run == what.size()) {
      p.replace(i, run, with);
      return true;
    }
    i += run;
  }
  return false;
}

bool ContainsUnquoted(const std::u16string& p, std::u16string_view what) {
  bool quoted = false;
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i] == u'\'') { quoted = !quoted; continue; }
    // This is a plain substring test, so "dddd" also counts as containing "ddd".
    if (!quoted && p.compare(i, what.size(), what) == 0) return true;
  }
  return false;
}

// Wraps text as a picture literal and doubles any embedded apostrophe, for example o'clock becomes
// 'o''clock', so separators and prefixes are never read as picture letters.
std::u16string Quote(std::u16string_view text) {
  std::u16string out = u"'";
  for (char16_t c : text) {
    if (c == u'\'') out += u"''";
    else out += c;
  }
  return out + u"'";
}

int Uses24(const LocaleInfo& info) { return info.clock24; }

// Takes the first code unit of the AM or PM designator and lowercases it if it is ASCII, for
// example "PM" gives "p". It returns empty when the locale has no designator.
std::u16string DesignatorLetter(int hour, const LocaleInfo& info) {
  const std::u16string& d = hour < 12 ? info.am : info.pm;
  if (d.empty()) return {};
  std::u16string s = d.substr(0, 1);
  if (s[0] >= u'A' && s[0] <= u'Z') s[0] = static_cast<char16_t>(s[0] - u'A' + u'a');
  return s;
}

std::u16string LowerAscii(std::u16string s) {
  for (auto& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return s;
}

}  // namespace

double Now() { return ToDate(plat::Clock::Now()); }

double Today(int offsetDays) {
  plat::LocalTime t = plat::Clock::Now();
  // Clearing the time fields gives local midnight, so Today() has no fraction and offsetDays moves
  // it by whole days.
  t.hour = t.minute = t.second = t.millisecond = 0;
  return ToDate(t) + offsetDays;
}

bool IsToday(double date) { return DayNumber(date) == DayNumber(Today(0)); }

// A day has 1440 minutes: 90 minutes adds 0.0625.
double AddMinutes(double date, int minutes) { return date + minutes / 1440.0; }

// The time goes through an OLE date so that month and year rollovers and the weekday are worked
// out by the platform. It returns false, leaving time untouched, when the first conversion fails.
bool AddDaysToTime(plat::LocalTime& time, int days) {
  double d;
  if (!plat::ToOleDate(time, d)) return false;
  return plat::FromOleDate(d + days, time);
}

bool AddMinutesToTime(plat::LocalTime& time, int minutes) {
  double d;
  if (!plat::ToOleDate(time, d)) return false;
  return plat::FromOleDate(d + minutes / 1440.0, time);
}

int MinuteOfDay(double date) {
  plat::LocalTime t;
  // For 14:30 this gives 870. It returns 0 when the date cannot be converted.
  return ToTime(date, t) ? t.hour * 60 + t.minute : 0;
}

int WeekdayOf(double date) {
  plat::LocalTime t;
  return ToTime(date, t) ? t.dayOfWeek : 0;
}

int CurrentWeekday() { return plat::Clock::Now().dayOfWeek; }

bool SameDay(const plat::LocalTime& a, const plat::LocalTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

double StartOfWeek(double date, int firstWeekday) {
  long day = DayNumber(date);
  // Counts the days back to the wanted first weekday. For a Wednesday (3) with weeks starting
  // Monday (1), (3 - 1 + 7) % 7 = 2, which gives Monday. The result is a whole day with no time.
  int back = (WeekdayOf(static_cast<double>(day)) - SafeWeekday(firstWeekday) + 7) % 7;
  return static_cast<double>(day - back);
}

// Returns the first cell of a month grid: the start of the week that holds the 1st of the month.
// The date comes back unchanged if it cannot be converted.
double MonthGridStart(double date, int firstWeekday) {
  plat::LocalTime t;
  if (!ToTime(date, t)) return date;
  t.day = 1;
  t.hour = t.minute = t.second = t.millisecond = 0;
  return StartOfWeek(ToDate(t), firstWeekday);
}

namespace {
double ShiftMonth(double date, int delta) {
  plat::LocalTime t;
  if (!ToTime(date, t)) return date;
  // m is the zero-based month plus delta. For December +1, m = 12, so the year goes up by one and
  // the month becomes 1. For January -1, m = -1, so the year goes down by one and the month
  // becomes 12.
  int m = t.month - 1 + delta;
  t.year += m < 0 ? -1 : m / 12;
  t.month = (m % 12 + 12) % 12 + 1;
  int dim = plat::DaysInMonth(t.year, t.month);
  // The day is clamped to the target month's length. January 31 + 1 becomes February 28, or 29 in
  // a leap year.
  if (t.day > dim) t.day = dim;
  double out;
  // If the conversion back fails, the input date is returned unchanged.
  return plat::ToOleDate(t, out) ? out : date;
}
}  // namespace

double NextMonth(double date) { return ShiftMonth(date, 1); }
double PreviousMonth(double date) { return ShiftMonth(date, -1); }

double MakeDate(int month, int day, int year, int hour, int minute) {
  plat::LocalTime t;
  if (month == 13) month = plat::Clock::Now().month;
  t.year = year;
  t.month = month;
  // Day 0 uses the month after any month-13 substitution, so it becomes the last day of that
  // month.
  t.day = day == 0 ? plat::DaysInMonth(year, month) : day;
  t.hour = hour;
  t.minute = minute;
  return ToDate(t);
}

int DaysInMonth(int year, int month) { return plat::DaysInMonth(year, month); }

std::u16string ShortDate(double date) {
  plat::LocalTime t;
  if (!ToTime(date, t)) return {};
  auto info = Loc();
  return Cut(plat::locale::FormatDatePicture(t, info->shortDate, *info), 64);
}

std::u16string TimeText(double date, bool withSeconds) {
  plat::LocalTime t;
  if (!ToTime(date, t)) return {};
  auto info = Loc();
  // withSeconds chooses between the locale's full time picture and its picture without seconds.
  return Cut(plat::locale::FormatTimePicture(t, withSeconds ? info->timeFormat : info->timeNoSeconds, *info), 32);
}

std::u16string ShortDateTime(double date) {
  // If the date does not convert, both parts are empty and the result is a single space.
  return plat::PrintToString(u"%s %s", ShortDate(date).c_str(), TimeText(date, false).c_str());
}

// For example, "dddd, MMMM d, yyyy" becomes "ddd, MMM d, yyyy", and "d MMMM yyyy" becomes "ddd, d
// MMM yyyy". Only the first unquoted exact run of each is shortened.
std::u16string MediumDatePicture(const LocaleInfo& info) {
  std::u16string p = info.longDate;
  ReplaceFirstUnquoted(p, u"MMMM", u"MMM");
  ReplaceFirstUnquoted(p, u"dddd", u"ddd");
  if (!ContainsUnquoted(p, u"ddd")) p = u"ddd, " + p;
  return p;
}

std::u16string MediumDate(double date, std::u16string* picture) {
  auto info = Loc();
  std::u16string p = MediumDatePicture(*info);
  // The picture is stored before the date is checked, so callers get it even when the date text is
  // empty.
  if (picture) *picture = p;
  plat::LocalTime t;
  if (!ToTime(date, t)) return {};
  return plat::locale::FormatDatePicture(t, p, *info);
}

std::u16string CompactTime(double date) {
  plat::LocalTime t;
  if (!ToTime(date, t)) return {};
  auto info = Loc();
  std::u16string s = plat::locale::FormatTimePicture(t, info->timeNoSeconds, *info);
  // The search runs on the full time picture, and only when it holds a "tt" designator is the
  // AM/PM mark shortened.
  if (info->timeFormat.find(u"tt") == std::u16string::npos) return s;
  const std::u16string& mark = t.hour < 12 ? info->am : info->pm;
  if (mark.empty()) return s;
  size_t at = s.find(mark);
  if (at == std::u16string::npos) return s;
  std::u16string letter = LowerAscii(mark.substr(0, 1));
  // The first occurrence of the designator is replaced by its lowercase first letter, and a space
  // just before it is removed, so "9:30 AM" becomes "9:30a".
  s.replace(at, mark.size(), letter);
  if (at > 0 && s[at - 1] == u' ') s.erase(at - 1, 1);
  return s;
}

std::u16string CompactTimeHour(double date, bool alwaysMinutes) {
  plat::LocalTime t;
  if (!ToTime(date, t)) return {};
  auto info = Loc();
  bool h24 = Uses24(*info);
  std::u16string picture = h24 ? u"H" : u"h";
  // Minutes are always shown on a 24-hour clock, and on a 12-hour clock they are shown off the
  // hour or when asked. For example: 9:00 gives "9a", 9:30 gives "9:30a", 21:00 gives "21:00". The
  // separator is quoted so that it stays literal.
  if (h24 || t.minute != 0 || alwaysMinutes) picture += Quote(info->timeSeparator) + u"mm";
  std::u16string s = plat::locale::FormatTimePicture(t, picture, *info);
  if (!h24) s += DesignatorLetter(t.hour, *info);
  return s;
}

std::u16string DayShort2(int weekday) {
  auto info = Loc();
  const std::u16string& a = info->dayAbbrev[SafeWeekday(weekday)];
  // For country code 86, the text comes from DayThirdCharacter instead of the abbreviation.
  if (info->countryCode == 86) return DayThirdCharacter(weekday, *info);
  return a.substr(0, 2);
}

std::u16string DayShort3(int weekday) {
  auto info = Loc();
  const std::u16string& a = info->dayAbbrev[SafeWeekday(weekday)];
  if (info->countryCode == 86 && a.size() < 4) return DayThirdCharacter(weekday, *info);
  // Abbreviations longer than three code units are cut to three.
  return a.size() <= 3 ? a : a.substr(0, 3);
}

std::u16string DayName(int weekday) { return Loc()->dayNames[SafeWeekday(weekday)]; }

bool Uses24HourClock() { return Loc()->clock24; }
// Every date order other than day-month-year counts as month first.
bool MonthBeforeDay() { return Loc()->dateOrder != plat::locale::DateOrder::DayMonthYear; }

bool BuildDatePicture(int type, std::u16string& out, bool addWeek, bool weekAfter) {
  return BuildDatePicture(type, out, addWeek, weekAfter, *Loc());
}

// Builds a picture from the locale's leading-zero flags and its quoted separator. Type 22 with no
// leading zeros and "/" gives "M'/'d ddd". For an unknown type it returns false and leaves out
// untouched.
bool BuildDatePicture(int type, std::u16string& out, bool addWeek, bool weekAfter, const LocaleInfo& info) {
  const std::u16string D = info.dayLeadingZero ? u"dd" : u"d";
  const std::u16string M = info.monthLeadingZero ? u"MM" : u"M";
  const std::u16string S = Quote(info.dateSeparator);
  const std::u16string MD = M + S + D, DM = D + S + M;
  std::u16string p;
  auto dayPictures = [&](int index, const std::u16string& ddd) -> std::u16string {
    switch (index) {
      case 0: return ddd + u" " + D;
      case 1: return D + u" " + ddd;
      case 2: return MD + u" " + ddd;
      case 3: return ddd + u" " + MD;
      case 4: return DM + u" " + ddd;
      case 5: return ddd + u" " + DM;
      case 6: return MD;
      default: return DM;
    }
  };
  auto monthDay = [&](int index, const std::u16string& ddd) -> std::u16string {
    switch (index) {
      case 0: return ddd + u" MMM " + D;
      case 1: return ddd + u" " + D + u" MMM";
      case 2: return u"MMM " + D + u" " + ddd;
      default: return D + u" MMM " + ddd;
    }
  };
  // '''' is a quoted, doubled apostrophe, so the year follows a literal apostrophe.
  static const char16_t* const kMonthYear[] = {u"MMM yyyy",    u"yyyy MMM",    u"MMMM yyyy",   u"yyyy MMMM",
                                              u"MMMM yy",     u"yy MMMM",     u"MMM yy",      u"yy MMM",
                                              u"MMM ''''yy",  u"''''yy MMM",  u"MMMM ''''yy", u"''''yy MMMM"};
  if (type >= 0 && type <= 11) p = kMonthYear[type];
  else if (type >= 20 && type <= 27) p = dayPictures(type - 20, u"ddd");
  else if (type >= 28 && type <= 33) {
    const std::u16string W = u"'W'";
    const std::u16string list[] = {W + u" " + D, D + u" " + W, W + u" " + MD, MD + u" " + W, W + u" " + DM, DM + u" " + W};
    p = list[type - 28];
  } else if (type >= 34 && type <= 37) {
    const std::u16string list[] = {u"'W' MMM " + D, u"'W' " + D + u" MMM", u"MMM " + D + u" 'W'", D + u" MMM 'W'"};
    p = list[type - 34];
  } else if (type >= 38 && type <= 41) p = monthDay(type - 38, u"ddd");
  else if (type >= 50 && type <= 55) p = dayPictures(type - 50, u"dddd");
  else if (type >= 56 && type <= 59) p = monthDay(type - 56, u"dddd");
  else return false;
  // The added 'K' is expanded by FormatDate. Because its hasK check sees this 'K', the week is not
  // added a second time there.
  if (addWeek) p = weekAfter ? p + u" '-' 'K'" : u"'K' '-' " + p;
  out = p;
  return true;
}

WeekSettings CurrentWeekSettings() {
  WeekSettings w;
  // Without a settings store, the WeekSettings defaults are kept. The prefix is always loaded from
  // text 1501.
  if (CSettingsStore* s = CurrentSettings()) {
    w.method = static_cast<int>(s->Number(u"Cal.WeekOne", 1));
    w.firstWeekday = static_cast<int>(s->Number(u"Cal.1stDayOfWeek", 0));
  }
  w.prefix = std::u16string(LoadText(1501).View());
  return w;
}

std::u16string FormatDate(double date, std::u16string_view picture, bool addWeek, bool weekAfter) {
  return FormatDate(date, picture, addWeek, weekAfter, CurrentWeekSettings(), *Loc());
}

std::u16string FormatDate(double date, std::u16string_view picture, bool addWeek, bool weekAfter,
                          const WeekSettings& week, const LocaleInfo& info) {
  plat::LocalTime t;
  if (!ToTime(date, t)) return {};
  picture = picture.substr(0, 127);
  std::u16string weekText;
  // The week text is worked out at most once per call and cached in weekText. It is never empty,
  // because it always ends in the number.
  auto week_text = [&]() {
    if (weekText.empty()) {
      int n = WeekNumber(week.method, week.firstWeekday, date);
      weekText = week.prefix.empty() ? plat::PrintToString(u"%d", n)
                                     : plat::PrintToString(u"%s %d", week.prefix.c_str(), n);
    }
    return weekText;
  };
  // 'W' and 'K' (or an unquoted W or K) become quoted texts; other quoted
  // text is kept as it is.
  std::u16string p;
  bool hasK = false;
  for (size_t i = 0; i < picture.size(); ++i) {
    char16_t c = picture[i];
    if (c == u'\'') {
      size_t close = i + 1;
      while (close < picture.size()) {
        if (picture[close] == u'\'') {
          // A doubled quote inside a quoted section is an escaped apostrophe, not the end of the
          // section.
          if (close + 1 < picture.size() && picture[close + 1] == u'\'') { close += 2; continue; }
          break;
        }
        ++close;
      }
      // An unterminated quote runs to the end of the picture, and a closing quote is added when it
      // is copied.
      std::u16string_view inner = picture.substr(i + 1, std::min(close, picture.size()) - i - 1);
      if (inner == u"W") p += Quote(DayLetterOf(t.dayOfWeek, info));
      else if (inner == u"K") { p += Quote(week_text()); hasK = true; }
      else { p += u'\''; p += inner; p += u'\''; }
      // i is set to the closing quote, and the loop's ++i steps past it.
      i = close;
      continue;
    }
    if (c == u'W') p += Quote(DayLetterOf(t.dayOfWeek, info));
    else if (c == u'K') { p += Quote(week_text()); hasK = true; }
    else p += c;
  }
  // The week text is added only when the picture had no 'K' of its own, with " '-' " between the
  // week and the date.
  if (!hasK && addWeek) p = weekAfter ? p + u" '-' " + Quote(week_text()) : Quote(week_text()) + u" '-' " + p;
  return plat::locale::FormatDatePicture(t, p, info);
}

std::u16string FitWithEllipsis(const TextMeasure& measure, std::u16string_view head, std::u16string_view tail,
                               int widthPixels) {
  head = head.substr(0, 128);
  std::u16string candidate = std::u16string(head) + std::u16string(tail);
  if (!measure || measure(candidate) <= widthPixels) return candidate;
  // Drops one more head character on each try. The last form tried is ".. " followed by the tail.
  // An empty head skips the loop and returns the tail unchanged.
  for (size_t n = head.size(); n-- > 0;) {
    candidate = std::u16string(head.substr(0, n)) + u".. " + std::u16string(tail);
    if (measure(candidate) <= widthPixels) return candidate;
  }
  return candidate;  // the shortest form tried
}
