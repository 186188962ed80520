/*
 * Builds per-locale date and time facts from ICU (names, AM/PM marks, pictures in the program's
 * own letters with their order and separators, first weekday, a country code) and caches them by
 * normalised id. Load builds outside the mutex and keeps the first entry stored for a key. Current
 * resolves the pinned id or the environment once and keeps that entry until SetCurrentLocale
 * clears it. FormatDatePicture and FormatTimePicture expand pictures for a LocalTime through one
 * shared expansion routine.
 */
#include "platform/locale/Locale.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <cstdlib>
#include <map>
#include <mutex>

namespace plat::locale {
namespace {

std::u16string FromIcu(const icu::UnicodeString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.getBuffer()), static_cast<size_t>(s.length()));
}

// Turns a POSIX value into a tag: de_DE.UTF-8@euro is cut at the first dot or at sign and becomes
// de-DE; empty, C and POSIX become en-US.
std::string NormaliseId(std::string id) {
  auto cut = id.find_first_of(".@");
  if (cut != std::string::npos) id.resize(cut);
  for (char& c : id) if (c == '_') c = '-';
  if (id.empty() || id == "C" || id == "POSIX") return "en-US";
  return id;
}

std::u16string PatternOf(icu::DateFormat* format) {
  auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format);
  if (!simple) return {};
  icu::UnicodeString pattern;
  simple->toPattern(pattern);
  return FromIcu(pattern);
}

// Regions not in the table, or no region, give 1.
int CountryCodeOf(const char* region) {
  static const std::map<std::string, int> codes = {
      {"US", 1},  {"CA", 1},  {"GB", 44}, {"DE", 49}, {"AT", 43}, {"CH", 41}, {"FR", 33},
      {"IT", 39}, {"ES", 34}, {"NL", 31}, {"BE", 32}, {"SE", 46}, {"NO", 47}, {"DK", 45},
      {"FI", 358}, {"PL", 48}, {"RU", 7}, {"JP", 81}, {"KR", 82}, {"CN", 86}, {"TW", 886},
      {"HK", 852}, {"AU", 61}, {"NZ", 64}, {"BR", 55}, {"PT", 351}, {"IN", 91}, {"MX", 52}};
  auto it = codes.find(region ? region : "");
  return it == codes.end() ? 1 : it->second;
}

// Splits a picture into fields, reporting the first separator after a d, M or y run.
void AnalyseShortDate(LocaleInfo& info) {
  // One pass over the picture, skipping quoted text and taking one letter run at a time. For
  // dd.MM.yyyy: d at 0 with a run of 2 sets dayLeadingZero and the separator after it is '.', M is
  // at 3, y at 6, so the order is DayMonthYear.
  const std::u16string& p = info.shortDate;
  int posD = -1, posM = -1, posY = -1;
  bool inQuote = false;
  for (size_t i = 0; i < p.size(); ++i) {
    char16_t c = p[i];
    if (c == u'\'') { inQuote = !inQuote; continue; }
    if (inQuote) continue;
    size_t run = 1;
    while (i + run < p.size() && p[i + run] == c) ++run;
    if (c == u'd' && posD < 0) { posD = static_cast<int>(i); info.dayLeadingZero = run >= 2; }
    if (c == u'M' && posM < 0) { posM = static_cast<int>(i); info.monthLeadingZero = run >= 2; }
    if (c == u'y' && posY < 0) posY = static_cast<int>(i);
    if ((c == u'd' || c == u'M' || c == u'y') && info.dateSeparator.empty()) {
      size_t j = i + run;
      std::u16string sep;
      while (j < p.size() && p[j] != u'd' && p[j] != u'M' && p[j] != u'y') {
        if (p[j] != u'\'') sep += p[j];
        ++j;
      }
      if (j < p.size() && !sep.empty()) info.dateSeparator = sep;
    }
    i += run - 1;
  }
  // Any order other than year first or day before month counts as month-day-year, including a
  // picture lacking day or month.
  if (info.dateSeparator.empty()) info.dateSeparator = u"/";
  if (posY >= 0 && posY < posM && posY < posD) info.dateOrder = DateOrder::YearMonthDay;
  else if (posD >= 0 && posM >= 0 && posD < posM) info.dateOrder = DateOrder::DayMonthYear;
  else info.dateOrder = DateOrder::MonthDayYear;
}

void AnalyseTime(LocaleInfo& info) {
  const std::u16string& p = info.timeFormat;
  bool inQuote = false;
  // Only an unquoted lowercase h means a 12-hour clock; a picture with only H, or no hour, counts
  // as 24-hour.
  info.clock24 = true;
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i] == u'\'') { inQuote = !inQuote; continue; }
    if (inQuote) continue;
    if (p[i] == u'h') info.clock24 = false;
  }
  // The separator is what lies between the first hour letter and the first m, less hour letters
  // and quotes: HH:mm:ss gives ':'.
  auto h = p.find_first_of(u"hH");
  auto m = p.find(u'm');
  if (h != std::u16string::npos && m != std::u16string::npos && m > h) {
    std::u16string sep;
    for (size_t j = h; j < m; ++j)
      if (p[j] != u'h' && p[j] != u'H' && p[j] != u'\'') sep += p[j];
    info.timeSeparator = sep.empty() ? u":" : sep;
  } else {
    info.timeSeparator = u":";
  }
  // The picture without seconds: drop the seconds field and the separator before it.
  std::u16string out;
  inQuote = false;
  // On an unquoted s, output is dropped back to the last m or quote and the remaining s letters
  // are skipped: h:mm:ss tt becomes h:mm tt.
  for (size_t i = 0; i < p.size(); ++i) {
    char16_t c = p[i];
    if (c == u'\'') inQuote = !inQuote;
    if (!inQuote && c == u's') {
      while (!out.empty() && out.back() != u'm' && out.back() != u'\'' ) out.pop_back();
      // For HH'.'mm'.'ss the kept text ends in a quote; the search from the unit before it finds
      // the opening quote, and cutting there leaves HH'.'mm.
      if (!out.empty() && out.back() == u'\'') {
        // a quoted separator such as ':' before the seconds
        auto open = out.rfind(u'\'', out.size() - 2);
        if (open != std::u16string::npos) out.resize(open);
      }
      while (i + 1 < p.size() && p[i + 1] == u's') ++i;
      continue;
    }
    out += c;
  }
  info.timeNoSeconds = out;
}

std::shared_ptr<const LocaleInfo> Build(const std::string& wanted) {
  auto info = std::make_shared<LocaleInfo>();
  info->id = NormaliseId(wanted);
  // An id ICU cannot parse falls back to en-US, while info->id keeps the normalised id that was
  // asked for.
  icu::Locale loc;
  {
    UErrorCode status = U_ZERO_ERROR;
    loc = icu::Locale::forLanguageTag(info->id, status);
    if (U_FAILURE(status) || loc.isBogus()) loc = icu::Locale("en", "US");
  }
  UErrorCode status = U_ZERO_ERROR;
  icu::DateFormatSymbols symbols(loc, status);
  if (U_FAILURE(status)) {
    status = U_ZERO_ERROR;
    symbols = icu::DateFormatSymbols(icu::Locale("en", "US"), status);
  }
  int32_t count = 0;
  const icu::UnicodeString* days = symbols.getWeekdays(count, icu::DateFormatSymbols::FORMAT,
                                                       icu::DateFormatSymbols::WIDE);
  // ICU weekday arrays start at index 1 with Sunday, so slot 0 holds Sunday; month arrays start at
  // 0.
  for (int i = 0; i < 7 && i + 1 < count; ++i) info->dayNames[i] = FromIcu(days[i + 1]);
  days = symbols.getWeekdays(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::ABBREVIATED);
  for (int i = 0; i < 7 && i + 1 < count; ++i) {
    std::u16string d = FromIcu(days[i + 1]);
    if (d.size() > 1 && d.back() == u'.') d.pop_back();  // "So." -> "So"
    info->dayAbbrev[i] = d;
  }
  const icu::UnicodeString* months = symbols.getMonths(count, icu::DateFormatSymbols::FORMAT,
                                                       icu::DateFormatSymbols::WIDE);
  for (int i = 0; i < 12 && i < count; ++i) info->monthNames[i] = FromIcu(months[i]);
  months = symbols.getMonths(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::ABBREVIATED);
  for (int i = 0; i < 12 && i < count; ++i) {
    std::u16string m = FromIcu(months[i]);
    if (!m.empty() && m.back() == u'.') m.pop_back();  // "Jan." -> "Jan"
    info->monthAbbrev[i] = m;
  }
  const icu::UnicodeString* ampm = symbols.getAmPmStrings(count);
  info->am = count > 0 ? FromIcu(ampm[0]) : u"AM";
  info->pm = count > 1 ? FromIcu(ampm[1]) : u"PM";

  std::unique_ptr<icu::DateFormat> shortFmt(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, loc));
  std::unique_ptr<icu::DateFormat> longFmt(icu::DateFormat::createDateInstance(icu::DateFormat::kFull, loc));
  std::unique_ptr<icu::DateFormat> timeFmt(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, loc));
  info->shortDate = shortFmt ? PictureFromIcuPattern(PatternOf(shortFmt.get())) : u"M/d/yyyy";
  info->longDate = longFmt ? PictureFromIcuPattern(PatternOf(longFmt.get())) : u"dddd, MMMM d, yyyy";
  info->timeFormat = timeFmt ? PictureFromIcuPattern(PatternOf(timeFmt.get())) : u"h:mm:ss tt";
  // A conversion can come out empty when every field was dropped; the defaults then apply before
  // analysis.
  if (info->shortDate.empty()) info->shortDate = u"M/d/yyyy";
  if (info->longDate.empty()) info->longDate = u"dddd, MMMM d, yyyy";
  if (info->timeFormat.empty()) info->timeFormat = u"h:mm:ss tt";
  AnalyseShortDate(*info);
  AnalyseTime(*info);

  status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(loc, status));
  if (U_SUCCESS(status) && cal) {
    status = U_ZERO_ERROR;
    int first = cal->getFirstDayOfWeek(status);  // 1 = Sunday
    // ICU counts from 1, while firstDayOfWeek stores 0 for Sunday; an out-of-range value leaves
    // the default.
    if (U_SUCCESS(status) && first >= 1 && first <= 7) info->firstDayOfWeek = first - 1;
  }
  info->countryCode = CountryCodeOf(loc.getCountry());
  return info;
}

// All guarded by gMutex. Entries are immutable and shared, so callers keep theirs after
// SetCurrentLocale.
std::mutex gMutex;
std::string gPinned;
std::shared_ptr<const LocaleInfo> gCurrent;
std::map<std::string, std::shared_ptr<const LocaleInfo>> gCache;

// Digits of the magnitude, left-padded with zeros: Number(7, 2) gives 07, Number(-5, 1) gives 5.
std::u16string Number(int value, int width) {
  std::u16string s;
  if (value < 0) value = -value;
  do { s.insert(s.begin(), static_cast<char16_t>(u'0' + value % 10)); value /= 10; } while (value);
  while (static_cast<int>(s.size()) < width) s.insert(s.begin(), u'0');
  return s;
}

}  // namespace

std::string EnvironmentLocaleId() {
  for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) return NormaliseId(v);
  }
  return "en-US";
}

std::string EnvironmentMessagesLocaleId() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) return NormaliseId(v);
  }
  return "en-US";
}

std::uint16_t LanguageIdOfLocale(const std::string& id) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale loc = icu::Locale::forLanguageTag(NormaliseId(id), status);
  if (U_FAILURE(status) || loc.isBogus()) return 0;
  return static_cast<std::uint16_t>(loc.getLCID() & 0xFFFF);
}

// Two threads missing the same key may both build; emplace keeps the first stored entry and both
// return it.
std::shared_ptr<const LocaleInfo> Load(const std::string& id) {
  std::string key = NormaliseId(id);
  {
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gCache.find(key);
    if (it != gCache.end()) return it->second;
  }
  auto info = Build(key);
  std::lock_guard<std::mutex> lock(gMutex);
  return gCache.emplace(key, info).first->second;
}

// If another thread set gCurrent while this one loaded, that value wins.
std::shared_ptr<const LocaleInfo> Current() {
  std::string id;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gCurrent) return gCurrent;
    id = gPinned.empty() ? EnvironmentLocaleId() : gPinned;
  }
  auto info = Load(id);
  std::lock_guard<std::mutex> lock(gMutex);
  if (!gCurrent) gCurrent = info;
  return gCurrent;
}

// The next Current call loads the pinned id; an empty id goes back to the environment.
void SetCurrentLocale(const std::string& id) {
  std::lock_guard<std::mutex> lock(gMutex);
  gPinned = id;
  gCurrent.reset();
}

// Converts an ICU pattern into picture letters: EEEE, MMMM d, y becomes dddd, MMMM d, yyyy. Quoted
// text keeps its quotes, no-break spaces become blanks, other symbols are quoted one by one, and
// unmapped letters vanish with the blanks before them.
std::u16string PictureFromIcuPattern(std::u16string_view p) {
  std::u16string out;
  for (size_t i = 0; i < p.size();) {
    char16_t c = p[i];
    if (c == u'\'') {
      // quoted text (or '' for a quote) is copied as it stands
      size_t j = i + 1;
      if (j < p.size() && p[j] == u'\'') { out += u"''"; i = j + 1; continue; }
      out += u'\'';
      while (j < p.size()) {
        if (p[j] == u'\'') {
          if (j + 1 < p.size() && p[j + 1] == u'\'') { out += u"''"; j += 2; continue; }
          break;
        }
        out += p[j++];
      }
      out += u'\'';
      i = j + 1;
      continue;
    }
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) {
      // Literal characters that are picture letters need no quoting; anything
      // else that is not ASCII punctuation or a blank is quoted to be safe.
      if (c == u' ' || c == u',' || c == u'.' || c == u'/' || c == u'-' || c == u':' || c == u'\u00a0' || c == u'\u202f')
        out += (c == u'\u00a0' || c == u'\u202f') ? u' ' : c;
      else { out += u'\''; out += c; out += u'\''; }
      ++i;
      continue;
    }
    size_t run = 1;
    while (i + run < p.size() && p[i + run] == c) ++run;
    i += run;
    switch (c) {
      case u'd': out += run >= 2 ? u"dd" : u"d"; break;
      case u'E': case u'c': case u'e': out += run >= 4 ? u"dddd" : u"ddd"; break;
      case u'M': case u'L':
        out += run >= 4 ? u"MMMM" : run == 3 ? u"MMM" : run == 2 ? u"MM" : u"M"; break;
      // Only a run of exactly two stays short; y, yyy and longer become yyyy.
      case u'y': case u'Y': case u'u': out += run == 2 ? u"yy" : u"yyyy"; break;
      case u'h': case u'K': out += run >= 2 ? u"hh" : u"h"; break;
      case u'H': case u'k': out += run >= 2 ? u"HH" : u"H"; break;
      case u'm': out += run >= 2 ? u"mm" : u"m"; break;
      case u's': out += run >= 2 ? u"ss" : u"s"; break;
      case u'a': case u'b': case u'B': out += u"tt"; break;
      default:
        // eras, zones and the like: dropped with the blanks before them
        while (!out.empty() && (out.back() == u' ')) out.pop_back();
        break;
    }
  }
  while (!out.empty() && out.back() == u' ') out.pop_back();
  while (!out.empty() && out.front() == u' ') out.erase(out.begin());
  return out;
}

namespace {
// Shared expansion: letters handled by `field`, quotes and literals here.
template <typename Field>
std::u16string Expand(std::u16string_view p, Field field) {
  std::u16string out;
  for (size_t i = 0; i < p.size();) {
    char16_t c = p[i];
    if (c == u'\'') {
      size_t j = i + 1;
      while (j < p.size()) {
        if (p[j] == u'\'') {
          if (j + 1 < p.size() && p[j + 1] == u'\'') { out += u'\''; j += 2; continue; }
          break;
        }
        out += p[j++];
      }
      i = j + 1;
      continue;
    }
    size_t run = 1;
    while (i + run < p.size() && p[i + run] == c) ++run;
    if (!field(c, run, out)) out.append(p.substr(i, run));
    i += run;
  }
  return out;
}
}  // namespace

// The weekday comes from t when it is 0 to 6, else from the date; out-of-range month or weekday
// uses index 0. For 2024, yy gives 24 and yyyy gives 2024; year 5 gives 0005.
std::u16string FormatDatePicture(const LocalTime& t, std::u16string_view picture, const LocaleInfo& info) {
  return Expand(picture, [&](char16_t c, size_t run, std::u16string& out) {
    int dow = (t.dayOfWeek >= 0 && t.dayOfWeek < 7) ? t.dayOfWeek : plat::DayOfWeek(t.year, t.month, t.day);
    if (dow < 0 || dow > 6) dow = 0;
    int mon = (t.month >= 1 && t.month <= 12) ? t.month - 1 : 0;
    switch (c) {
      case u'd':
        if (run == 1) out += Number(t.day, 1);
        else if (run == 2) out += Number(t.day, 2);
        else if (run == 3) out += info.dayAbbrev[dow];
        else out += info.dayNames[dow];
        return true;
      case u'M':
        if (run == 1) out += Number(t.month, 1);
        else if (run == 2) out += Number(t.month, 2);
        else if (run == 3) out += info.monthAbbrev[mon];
        else out += info.monthNames[mon];
        return true;
      case u'y':
        if (run <= 2) out += Number(t.year % 100, run == 1 ? 1 : 2);
        else out += Number(t.year, 4);
        return true;
      case u'g':
        return true;  // era: nothing for the Gregorian calendar
      default:
        return false;
    }
  });
}

// Hour 0 shows as 12 and hour 13 as 1. A single t gives the first unit of the mark, tt the whole
// mark; hours under 12 take AM.
std::u16string FormatTimePicture(const LocalTime& t, std::u16string_view picture, const LocaleInfo& info) {
  return Expand(picture, [&](char16_t c, size_t run, std::u16string& out) {
    switch (c) {
      case u'h': {
        int h = t.hour % 12;
        if (h == 0) h = 12;
        out += Number(h, run >= 2 ? 2 : 1);
        return true;
      }
      case u'H': out += Number(t.hour, run >= 2 ? 2 : 1); return true;
      case u'm': out += Number(t.minute, run >= 2 ? 2 : 1); return true;
      case u's': out += Number(t.second, run >= 2 ? 2 : 1); return true;
      case u't': {
        const std::u16string& mark = t.hour < 12 ? info.am : info.pm;
        if (run == 1) { if (!mark.empty()) out += mark[0]; }
        else out += mark;
        return true;
      }
      default:
        return false;
    }
  });
}

}  // namespace plat::locale
