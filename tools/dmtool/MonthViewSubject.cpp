// dmtool view month: the Month view of the store for the six weeks around a
// date as the device's settings have them, laid out and painted as the view
// paints them.
//
//   view month [--date YYYY-MM-DD] [--size WxH] [--display N] [--preview 0|1] [--posn N] [--png FILE]
//
// --date is the current date (default today); the size is the device's screen
// (dmtool --device NAME) unless --size gives one; --display, --preview and
// --posn override "Month.Display", "Month.Preview" and "Month.PrevPosn".
//
// Output, one fact per line (tab-separated):
//   size <width> <height>, grid <first YYYY-MM-DD> <last YYYY-MM-DD>, display <value>,
//   preview <off|below|above|left|right>,
//   cell <index> <YYYY-MM-DD> <content or -> (one line per cell; the content in the display's terms:
//     1 the busy hours "hour:status" and "allday:status" (- where the cells are too narrow for a bar), 2 the
//     count text, 3 and 4 the icons "event", category names and "none", 5 the markers, 6 the text lines
//     joined by " | "),
//   shown <index> <items shown> <items hidden>   (one line per cell: what its content stands for; a count
//     that does not fit whole is left out, text lines that do not fit are hidden),
//   png <file> when a picture was written.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Install.h"
#include "app/SettingsEnvironment.h"
#include "appearance/ColorScheme.h"
#include "appearance/ImageCache.h"
#include "base/DataFolders.h"
#include "base/Language.h"
#include "base/Version.h"
#include "integration/DeviceInfo.h"
#include "pim/CategoryRegistry.h"
#include "pim/PimLists.h"
#include "platform/device/Device.h"
#include "platform/fs/DeviceFs.h"
#include "platform/gdi/Gdi.h"
#include "platform/text/Utf.h"
#include "platform/time/Time.h"
#include "settings/SettingsStore.h"
#include "tools/dmtool/Subcommand.h"
#include "views/DateTimeFormat.h"
#include "views/HourlyStatusBar.h"
#include "views/MonthCellContent.h"
#include "views/MonthDayLists.h"
#include "views/MonthPainter.h"
#include "views/ViewResources.h"

namespace {

const char* kUsage =
    "view month [--date YYYY-MM-DD] [--size WxH] [--display N] [--preview 0|1] [--posn N] [--png FILE]";

int Fail(const std::string& message) {
  std::fprintf(stderr, "dmtool: view month: %s\n", message.c_str());
  return 1;
}

std::string DayText(double date) {
  plat::LocalTime t{};
  if (!plat::FromOleDate(date, t)) return "-";
  return plat::FormatIsoLocal(t).substr(0, 10);
}

std::string Join(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : separator) + p;
  return out.empty() ? "-" : out;
}

std::string CellContent(const CViewResources& res, MonthDisplay display, const CDayItems& day, bool barFits) {
  std::vector<std::string> parts;
  switch (display) {
    case MonthDisplay::kNothing:
      break;
    case MonthDisplay::kStatusBar: {
      if (!barFits) return "-";  // too narrow: the cells show no bar
      const StatusBarSettings bar = LoadStatusBarSettings(res);
      int status = 0;
      if (day.HasAllDay()) parts.push_back("allday:" + std::to_string(day.AllDayStatus()));
      for (int h = bar.firstHour; h < bar.firstHour + bar.hourCount && h < 24; ++h)
        if (day.HourStatus(h, status)) parts.push_back(std::to_string(h) + ":" + std::to_string(status));
      return Join(parts, ",");
    }
    case MonthDisplay::kCounts: {
      const std::u16string text = MonthCountText(day);
      return text.empty() ? "-" : plat::ToUtf8(text);
    }
    case MonthDisplay::kIcons:
    case MonthDisplay::kIconsAlike:
      for (const MonthIcon& icon : MonthIconsOf(day, kMonthMaxIcons)) {
        parts.push_back(icon.kind == MonthIcon::kEvents          ? std::string("event")
                        : icon.kind == MonthIcon::kUncategorised ? std::string("none")
                                                                 : plat::ToUtf8(icon.category));
      }
      return Join(parts, ",");
    case MonthDisplay::kMarkers: {
      const MonthDayMarkers m = MonthMarkersOf(day);
      if (m.allDay) parts.push_back("allday");
      if (m.morning) parts.push_back("morning");
      if (m.evening) parts.push_back("evening");
      if (m.task) parts.push_back("task1");
      return Join(parts, ",");
    }
    case MonthDisplay::kText:
      for (const std::u16string& line : MonthTextLines(res, day)) parts.push_back(plat::ToUtf8(line));
      return Join(parts, " | ");
  }
  return "-";
}

const char* PreviewPlace(const MonthOptions& o, const MonthLayout& g) {
  if (!o.preview) return "off";
  if (g.previewSide) return o.previewPosition == 2 ? "left" : "right";
  return o.previewPosition == 1 ? "above" : "below";
}

int RunMonthView(const dmtool::GlobalOptions&, const dmtool::Args& args) {
  const plat::device::Profile& profile = plat::device::Current();
  int width = profile.screenWidth > 0 ? profile.screenWidth : 240;
  int height = profile.screenHeight > 0 ? profile.screenHeight : 320;
  double date = std::floor(Today());
  int display = -1, preview = -1, posn = -1;
  std::string png;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string v;
    if (a == "--date" && dmtool::TakeValue(args, i, v)) {
      if (!dmtool::ParseDateArg(v, date)) return dmtool::UsageError("bad date '" + v + "'");
      date = std::floor(date);
    } else if (a == "--size" && dmtool::TakeValue(args, i, v)) {
      if (std::sscanf(v.c_str(), "%dx%d", &width, &height) != 2) return dmtool::UsageError(kUsage);
    } else if (a == "--display" && dmtool::TakeValue(args, i, v)) {
      display = std::atoi(v.c_str());
    } else if (a == "--preview" && dmtool::TakeValue(args, i, v)) {
      preview = std::atoi(v.c_str());
    } else if (a == "--posn" && dmtool::TakeValue(args, i, v)) {
      posn = std::atoi(v.c_str());
    } else if (a == "--png" && dmtool::TakeValue(args, i, v)) {
      png = v;
    } else {
      return dmtool::UsageError(kUsage);
    }
  }
  if (width < 16 || height < 16 || width > 4096 || height > 4096) return dmtool::UsageError("sizes 16-4096");
  if (display > 6 || preview > 1 || posn > 3) return dmtool::UsageError("display 0-6, preview 0-1, posn 0-3");

  // The device's settings, texts and categories, read as the program reads them.
  CDataFolders folders;
  const std::u16string programFile = plat::fs::ProgramFilePath();
  folders.BuildPaths(programFile.c_str());
  plat::fs::CreateDirectories(folders.FolderPath(CDataFolders::kProgram).View());
  InstallProgramFiles(CeString(programFile.c_str()));
  LoadLanguageModule(folders.FolderPath(CDataFolders::kProgram), profile.userLanguage);
  CSettingsStore settings;
  settings.SetUp(std::u16string(folders.DataFile(CDataFolders::kSettingsFile).View()),
                 std::u16string(VersionText().View()), MakeSettingsEnvironment(CDeviceInfo(), folders));
  settings.Load();
  CPimConnection c;
  if (!c.Logon(nullptr, false, nullptr, 0, nullptr))
    return Fail("cannot open the store: " + c.LogonStatus().message);
  CCategoryRegistry categories;
  categories.Load(&c, folders.DataFile(CDataFolders::kCategoryFile).View(),
                  folders.FolderPath(CDataFolders::kAssigned).View());
  CColorScheme colours;
  colours.SetUp(u"");
  CImageCache images;
  CViewResources res;
  res.settings = &settings;
  res.categories = &categories;
  res.colours = &colours;
  res.images = &images;
  res.dpiX = profile.dpiX > 0 ? profile.dpiX : 96;
  res.dpiY = profile.dpiY > 0 ? profile.dpiY : 96;

  MonthOptions options = ReadMonthOptions(res);
  if (display >= 0) options.display = MonthDisplayOf(display);
  if (preview >= 0) options.preview = preview == 1;
  if (posn >= 0) options.previewPosition = posn;
  const int first = static_cast<int>(MonthGridStart(date, options.firstWeekday));
  const int last = first + kMonthCells - 1;

  CPimLists lists(&c);
  lists.Appointments().SetPropertyFlags(211);
  lists.Appointments().RequestRange(first, last, nullptr, 0, 0);
  if (!lists.Appointments().WaitIdle(600000)) return Fail("the appointments did not load");
  lists.Tasks().SetPauses(false);
  if (options.tasks && lists.Tasks().Load(false, nullptr, 0) < 0)
    return Fail("the tasks could not be loaded");

  CCategoryItemsVariable own;
  own.Parse(res.TextOption(u"Month.Categories"));
  const DayGatherOptions gather = MonthGatherOptions(res, options, nullptr, &own);
  CMonthDayLists days;
  days.SetFirstDay(first);
  for (int day = first; day <= last; ++day) {
    lists.GatherDay(day, *days.Slot(day), gather);
    days.MarkLoaded(day);
  }

  CMonthPainter painter(&res);
  painter.SetOptions(options);
  MonthScreen screen;
  screen.width = width;
  screen.height = height;
  screen.screenWidth = width;
  screen.screenHeight = height;
  painter.Layout(screen);
  plat::gdi::Bitmap bitmap(width, height);
  {
    plat::gdi::Dc dc(bitmap);
    painter.Paint(dc, days, date, Today());
  }

  std::printf("size\t%d\t%d\ngrid\t%s\t%s\ndisplay\t%d\npreview\t%s\n", width, height, DayText(first).c_str(),
              DayText(last).c_str(), static_cast<int>(options.display),
              PreviewPlace(options, painter.Geometry()));
  for (int i = 0; i < kMonthCells; ++i) {
    const CDayItems* items = days.Find(first + i);
    std::printf("cell\t%d\t%s\t%s\n", i, DayText(first + i).c_str(),
                items ? CellContent(res, options.display, *items, painter.StatusBarFits()).c_str() : "-");
  }
  for (int i = 0; i < kMonthCells; ++i) {
    const CMonthPainter::CellFill fill = painter.Fill(i);
    std::printf("shown\t%d\t%d\t%d\n", i, fill.shown, fill.hidden);
  }
  if (!png.empty()) {
    if (!bitmap.WritePng(png)) return Fail("cannot write " + png);
    std::printf("png\t%s\n", png.c_str());
  }
  return 0;
}

}  // namespace

DMTOOL_VIEW(
    "month",
    "[--date YYYY-MM-DD] [--size WxH] [--display N] [--preview 0|1] [--posn N] [--png FILE]: the Month view",
    RunMonthView);
