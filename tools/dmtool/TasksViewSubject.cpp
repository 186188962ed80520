// dmtool view tasks: the Tasks view of the store as the device's settings
// have it (grouping, group order, sort keys, category filter, completed tasks
// shown or not, the open groups), laid out and painted by the list painter.
//
//   view tasks [--date YYYY-MM-DD] [--size WxH] [--select N] [--png FILE]
//
// --date fixes today (at noon) for the date groups; the size is the device's
// screen (dmtool --device NAME) unless --size gives one.
//
// Output, one fact per line (tab-separated):
//   size <width> <height>, grouping <value>, total <laid-out height>, rows <count>, selected <index>,
//   header <index> <open|closed> <count> <caption>
//   task <index> <item id> <done|open> <low|normal|high> <due YYYY-MM-DD or -> <subject>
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
#include "platform/time/Clock.h"
#include "platform/time/Time.h"
#include "settings/SettingsStore.h"
#include "tools/dmtool/Subcommand.h"
#include "views/ItemListPainter.h"
#include "views/TasksSupport.h"
#include "views/ViewResources.h"

namespace {

const char* kUsage = "view tasks [--date YYYY-MM-DD] [--size WxH] [--select N] [--png FILE]";

int Fail(const std::string& message) {
  std::fprintf(stderr, "dmtool: view tasks: %s\n", message.c_str());
  return 1;
}

std::string DayText(double date) {
  plat::LocalTime t{};
  if (IsNoDate(date) || !plat::FromOleDate(date, t)) return "-";
  return plat::FormatIsoLocal(t).substr(0, 10);
}

const char* PriorityName(std::uint32_t importance) {
  return importance == 2 ? "high" : importance == 0 ? "low" : "normal";
}

int RunTasksView(const dmtool::GlobalOptions&, const dmtool::Args& args) {
  const plat::device::Profile& profile = plat::device::Current();
  int width = profile.screenWidth > 0 ? profile.screenWidth : 240;
  int height = profile.screenHeight > 0 ? profile.screenHeight : 320;
  int select = 0;
  std::string png;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string v;
    if (a == "--date" && dmtool::TakeValue(args, i, v)) {
      double date = 0;
      plat::LocalTime noon{};
      if (!dmtool::ParseDateArg(v, date) || !plat::FromOleDate(std::floor(date) + 0.5, noon))
        return dmtool::UsageError("bad date '" + v + "'");
      plat::Clock::Fix(noon);
    } else if (a == "--size" && dmtool::TakeValue(args, i, v)) {
      if (std::sscanf(v.c_str(), "%dx%d", &width, &height) != 2) return dmtool::UsageError(kUsage);
    } else if (a == "--select" && dmtool::TakeValue(args, i, v)) {
      select = std::atoi(v.c_str());
    } else if (a == "--png" && dmtool::TakeValue(args, i, v)) {
      png = v;
    } else {
      return dmtool::UsageError(kUsage);
    }
  }
  if (width < 16 || height < 16 || width > 4096 || height > 4096) return dmtool::UsageError("sizes 16-4096");

  CPimConnection c;
  if (!c.Logon(nullptr, false, nullptr, 0, nullptr))
    return Fail("cannot open the store: " + c.LogonStatus().message);
  CPimLists lists(&c);
  lists.Tasks().SetPauses(false);
  if (lists.Tasks().Load(false, nullptr, 0) < 0) return Fail("the tasks could not be loaded");

  // The device's settings and categories, read as the program reads them.
  CDataFolders folders;
  const std::u16string programFile = plat::fs::ProgramFilePath();
  folders.BuildPaths(programFile.c_str());
  // The language texts name the groups.
  plat::fs::CreateDirectories(folders.FolderPath(CDataFolders::kProgram).View());
  InstallProgramFiles(CeString(programFile.c_str()));
  LoadLanguageModule(folders.FolderPath(CDataFolders::kProgram), profile.userLanguage);
  CSettingsStore settings;
  settings.SetUp(std::u16string(folders.DataFile(CDataFolders::kSettingsFile).View()),
                 std::u16string(VersionText().View()), MakeSettingsEnvironment(CDeviceInfo(), folders));
  settings.Load();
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

  // What a first load of the run shows: the open groups of the settings file.
  const TasksQuery query = ReadTasksQuery(res);
  CCategoryItemsVariable own;
  own.Parse(res.TextOption(u"Tasks.Categories"));
  const TasksFilter filter = ChooseTasksFilter(nullptr, own, res.YesNo(u"Tasks.NoCategories", false));
  const std::u16string openCategories = res.TextOption(u"Tasks.CategoriesExp");
  const TaskGroupExpansion initial{res.Number(u"Tasks.GroupExp", 0), openCategories};
  std::vector<TaskPtr> tasks;
  TaskGroupTree tree;
  RowList rows;
  BuildTasksView(res, &lists.Tasks(), query, filter, &initial, res.YesNo(u"Icon.Hyperlink", true), tasks,
                 tree, rows);

  ListDisplayOptions options = TasksDisplayOptions(res);
  if (!options.textFont) {
    plat::gdi::FontDesc text;
    text.height = -(res.dpiY * static_cast<int>(res.Number(u"Tasks.TextSize", 8)) + 36) / 72;
    plat::gdi::FontDesc header = text;
    header.height = -(res.dpiY * static_cast<int>(res.Number(u"Tasks.HeaderSize", 8)) + 36) / 72;
    header.weight = plat::gdi::kFontWeightBold;
    options.textFont = plat::gdi::Font::Create(text);
    options.plainTextFont = options.textFont;
    options.headerFont = plat::gdi::Font::Create(header);
  }
  CItemListPainter painter(&res);
  painter.SetRows(&rows, &options);
  const plat::gdi::Rect area{0, 0, width, height};
  painter.Layout(kLayoutRow, static_cast<std::uint32_t>(select), 0, &area);
  plat::gdi::Bitmap bitmap(width, height);
  {
    plat::gdi::Dc dc(bitmap);
    painter.Paint(dc, &area);
  }

  std::printf("size\t%d\t%d\ngrouping\t%d\ntotal\t%d\nrows\t%d\nselected\t%d\n", width, height, tree.Mode(),
              painter.TotalHeight(), rows.Count(), painter.SelectedIndex());
  for (int i = 0; i < rows.Count(); ++i) {
    const ListRow& row = *rows.RowAt(i);
    if (row.rowType == kRowHeader && row.groupHeader) {
      const TaskGroupHeader& g = *row.groupHeader;
      std::printf("header\t%d\t%s\t%d\t%s\n", i, g.expanded ? "open" : "closed", g.count,
                  plat::ToUtf8(g.name).c_str());
    } else if (const COutlookMobileTask* t = row.Task()) {
      std::printf("task\t%d\t0x%08x\t%s\t%s\t%s\t%s\n", i, t->id, t->IsComplete() ? "done" : "open",
                  PriorityName(t->importance), DayText(t->dueDate).c_str(),
                  plat::ToUtf8(t->subject.View()).c_str());
    }
  }
  if (!png.empty()) {
    if (!bitmap.WritePng(png)) return Fail("cannot write " + png);
    std::printf("png\t%s\n", png.c_str());
  }
  return 0;
}

}  // namespace

DMTOOL_VIEW("tasks", "[--date YYYY-MM-DD] [--size WxH] [--select N] [--png FILE]: the Tasks view, grouped",
            RunTasksView);
