// The user's locale: day and month names, date and time pictures, separators,
// the 12/24-hour clock, AM/PM designators and the first day of the week.
//
// The data come from ICU for a locale id such as "en-US", "de-DE" or "ja-JP".
// ICU's patterns are turned into the device's picture syntax:
//   date: d dd ddd dddd  M MM MMM MMMM  yy yyyy  'text'  ('' is a quote)
//   time: h hh H HH  m mm  s ss  t tt  'text'
// The current locale comes from LANG (LC_ALL, LC_TIME and LANG in that order)
// unless a device profile or a test pins one with SetCurrentLocale.
// Every function is safe to call from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/time/Time.h"

namespace plat::locale {

enum class DateOrder { MonthDayYear = 0, DayMonthYear = 1, YearMonthDay = 2 };

struct LocaleInfo {
  std::string id;                  // "en-US"
  std::u16string dayNames[7];      // full names, [0] Sunday
  std::u16string dayAbbrev[7];     // abbreviated names, [0] Sunday
  std::u16string monthNames[12];   // full names, [0] January
  std::u16string monthAbbrev[12];
  std::u16string shortDate;        // device picture, e.g. "M/d/yy"
  std::u16string longDate;         // e.g. "dddd, MMMM d, yyyy"
  std::u16string timeFormat;       // with seconds, e.g. "h:mm:ss tt"
  std::u16string timeNoSeconds;    // e.g. "h:mm tt"
  std::u16string dateSeparator;    // "/", ".", ...
  std::u16string timeSeparator;    // ":"
  std::u16string am, pm;           // designators
  bool clock24 = false;            // the time picture uses H
  bool dayLeadingZero = false;     // the short date writes "dd"
  bool monthLeadingZero = false;   // the short date writes "MM"
  DateOrder dateOrder = DateOrder::MonthDayYear;
  int firstDayOfWeek = 0;          // 0 Sunday .. 6 Saturday
  int countryCode = 1;             // telephone country code of the locale's region
};

// The data of one locale; an unknown id gives ICU's root data with English
// names. "C", "POSIX" and "" give en-US.
std::shared_ptr<const LocaleInfo> Load(const std::string& id);

// The current locale (from the environment until pinned).
std::shared_ptr<const LocaleInfo> Current();
// Pins the current locale ("" returns to the environment's).
void SetCurrentLocale(const std::string& id);
// The locale id the environment asks for ("de_DE.UTF-8" -> "de-DE"; en-US when unset).
std::string EnvironmentLocaleId();
// The locale id the environment asks for the language of texts (LC_ALL,
// LC_MESSAGES, LANG in that order; en-US when unset, "C" or "POSIX").
std::string EnvironmentMessagesLocaleId();
// The 16-bit language id of a locale id ("de-DE" 0x0407, "en-US" 0x0409,
// "de_AT.UTF-8" 0x0C07); 0 when the locale has none.
std::uint16_t LanguageIdOfLocale(const std::string& id);

// Turns an ICU date/time pattern into a device picture ("EEEE, MMMM d, y" ->
// "dddd, MMMM d, yyyy"; "h:mm a" -> "h:mm tt"). Letters without an equivalent
// (eras, zones) are dropped with the blanks that preceded them.
std::u16string PictureFromIcuPattern(std::u16string_view pattern);

// Expands a device date picture for a date (year, month, day, dayOfWeek used).
// Characters that are not picture letters are copied; quoted text is copied
// without the quotes. Time letters in a date picture are copied as they stand.
std::u16string FormatDatePicture(const LocalTime& date, std::u16string_view picture,
                                 const LocaleInfo& info);
// Expands a device time picture (hour, minute, second used).
std::u16string FormatTimePicture(const LocalTime& time, std::u16string_view picture,
                                 const LocaleInfo& info);

}  // namespace plat::locale
