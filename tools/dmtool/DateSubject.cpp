// dmtool date: the program's date and time texts for a moment.
//   dmtool date [--locale ID] [--first-day N] [--picture P] YYYY-MM-DD[THH:MM[:SS]]
// Prints the short, long and medium dates, the week number by each of the four
// methods, the time in the locale's form and in 12 and 24 hours, the compact
// forms, and with --picture the date through that picture (with 'W' and 'K').
#include <cstdio>
#include <cstdlib>

#include "app/Install.h"
#include "base/DataFolders.h"
#include "base/Language.h"
#include "platform/device/Device.h"
#include "platform/fs/DeviceFs.h"
#include "platform/locale/Locale.h"
#include "platform/text/Utf.h"
#include "platform/time/Time.h"
#include "tools/dmtool/Subcommand.h"
#include "views/DateTimeFormat.h"

namespace {

// Converts UTF-16 text to UTF-8 for printf.
std::string Utf8(std::u16string_view text) { return plat::ToUtf8(text); }

// Parses the options and the one moment, sets the locale and loads the language texts, then prints
// each date and time form on a line of its own.
int RunDate(const dmtool::GlobalOptions&, const dmtool::Args& args) {
  std::string localeId, picture, when;
  int firstDay = -1;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option at the end with no value after it falls through to the usage error.
    if ((a == "--locale" || a == "--picture" || a == "--first-day") && i + 1 < args.size()) {
      const std::string& v = args[++i];
      if (a == "--locale") localeId = v;
      else if (a == "--picture") picture = v;
      else {
        char* end = nullptr;
        long n = std::strtol(v.c_str(), &end, 10);
        // strtol must consume the whole value, so "3x" is rejected, as is anything outside 0 to 6.
        if (*end || n < 0 || n > 6) return dmtool::UsageError("--first-day takes 0 (Sunday) to 6 (Saturday)");
        firstDay = static_cast<int>(n);
      }
    } else if (!a.empty() && a[0] != '-' && when.empty()) {
      when = a;
    } else {
      return dmtool::UsageError("date [--locale ID] [--first-day N] [--picture P] YYYY-MM-DD[THH:MM]");
    }
  }
  if (when.empty()) return dmtool::UsageError("date needs a date YYYY-MM-DD[THH:MM]");
  auto local = plat::ParseIsoLocal(when.c_str());
  double date = 0;
  if (!local || !plat::ToOleDate(*local, date)) return dmtool::UsageError("bad date '" + when + "'");
  // The locale is set before the language texts are loaded and before Current() is read, so every
  // form below follows --locale.
  if (!localeId.empty()) plat::locale::SetCurrentLocale(localeId);
  {
    // The language texts give the week prefix (string 1501).
    CDataFolders folders;
    const std::u16string programFile = plat::fs::ProgramFilePath();
    folders.BuildPaths(programFile.c_str());
    plat::fs::CreateDirectories(folders.FolderPath(CDataFolders::kProgram).View());
    // The program files are installed before the language module is loaded from the program
    // folder.
    InstallProgramFiles(CeString(programFile.c_str()));
    LoadLanguageModule(folders.FolderPath(CDataFolders::kProgram), plat::device::Current().userLanguage);
  }
  auto info = plat::locale::Current();
  // Without --first-day, the locale's first day of the week is used.
  if (firstDay < 0) firstDay = info->firstDayOfWeek;

  std::printf("locale: %s\n", info->id.c_str());
  std::printf("short: %s\n", Utf8(ShortDate(date)).c_str());
  std::printf("long: %s\n", Utf8(plat::locale::FormatDatePicture(*local, info->longDate, *info)).c_str());
  std::u16string mediumPicture;
  std::printf("medium: %s\n", Utf8(MediumDate(date, &mediumPicture)).c_str());
  std::printf("medium picture: %s\n", Utf8(mediumPicture).c_str());
  std::printf("weekday: %d\t%s\t%s\t%s\t%s\n", WeekdayOf(date), Utf8(DayName(local->dayOfWeek)).c_str(),
              Utf8(DayShort3(local->dayOfWeek)).c_str(), Utf8(DayShort2(local->dayOfWeek)).c_str(),
              Utf8(DayLetter(local->dayOfWeek)).c_str());
  std::printf("month: %s\n", Utf8(MonthName(local->month)).c_str());
  std::printf("first day of week: %d\n", firstDay);
  // Each of the four week-number methods (0 to 3) is printed with the same first day.
  for (int method = 0; method <= 3; ++method)
    std::printf("week %d: %d\n", method, WeekNumber(method, firstDay, date));
  std::printf("time: %s\n", Utf8(TimeText(date, false)).c_str());
  std::printf("time seconds: %s\n", Utf8(TimeText(date, true)).c_str());
  // The 12- and 24-hour lines use fixed pictures in the locale, whatever the locale's own time
  // picture is.
  std::printf("time 12: %s\n", Utf8(plat::locale::FormatTimePicture(*local, u"h:mm tt", *info)).c_str());
  std::printf("time 24: %s\n", Utf8(plat::locale::FormatTimePicture(*local, u"HH:mm", *info)).c_str());
  std::printf("24 hour clock: %s\n", Uses24HourClock() ? "yes" : "no");
  std::printf("compact: %s\n", Utf8(CompactTime(date)).c_str());
  std::printf("compact by parts: %s\n", Utf8(CompactTimeHour(date, false)).c_str());
  std::printf("short date picture: %s\n", Utf8(info->shortDate).c_str());
  std::printf("long date picture: %s\n", Utf8(info->longDate).c_str());
  std::printf("time picture: %s\n", Utf8(info->timeFormat).c_str());
  if (!picture.empty()) {
    // The picture uses the current week settings with their first weekday replaced by the one
    // chosen above.
    WeekSettings week = CurrentWeekSettings();
    week.firstWeekday = firstDay;
    std::printf("picture: %s\n", Utf8(FormatDate(date, plat::FromUtf8(picture), false, false, week, *info)).c_str());
  }
  return 0;
}

}  // namespace

DMTOOL_SUBJECT("date", "[--locale ID] [--first-day N] [--picture P] YYYY-MM-DD[THH:MM]: date and time texts", RunDate);
