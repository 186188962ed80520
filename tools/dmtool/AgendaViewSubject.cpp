// dmtool agendaview (and dmtool view agenda): the Agenda's list of the store for a run of days, laid
// out and painted by the list painter as the Agenda view shows it.
//
//   agendaview --date YYYY-MM-DD [--days N] [--size WxH] [--dpi N] [--select N] [--png FILE]
//
// The rows are drawn as the device's settings ("App.IndicatorColors" ...) and
// category colours ("categoryinfo.dat") have them.
//
// Output, one fact per line (tab-separated):
//   size <width> <height>, total <laid-out height>, rows <count>, selected <index>,
//   row <index> <header|appointment|task|event> <top> <height> <date YYYY-MM-DD> <item id or -> <links> <text>
//   png <file> when a picture was written.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/SettingsEnvironment.h"
#include "appearance/ColorScheme.h"
#include "appearance/ImageCache.h"
#include "base/DataFolders.h"
#include "base/Version.h"
#include "integration/DeviceInfo.h"
#include "pim/CategoryRegistry.h"
#include "pim/PimLists.h"
#include "platform/fs/DeviceFs.h"
#include "platform/gdi/Gdi.h"
#include "platform/text/Utf.h"
#include "platform/time/Time.h"
#include "settings/SettingsStore.h"
#include "tools/dmtool/Subcommand.h"
#include "views/ItemListPainter.h"
#include "views/RowList.h"
#include "views/ViewResources.h"

namespace {

// Writes the message to standard error under the "agendaview" prefix and returns 1, so a caller
// can return its result directly as the exit code.
int Fail(const std::string& message) {
  std::fprintf(stderr, "dmtool: agendaview: %s\n", message.c_str());
  return 1;
}

// Keeps only the first ten characters of the local ISO text, the YYYY-MM-DD part, so the time of
// day is dropped; the no-date marker and any value that cannot become a local time print as "-".
std::string DayText(double date) {
  plat::LocalTime t{};
  if (IsNoDate(date) || !plat::FromOleDate(date, t)) return "-";
  return plat::FormatIsoLocal(t).substr(0, 10);
}

// Maps a row type to the word printed in the row lines; any type outside the four known kinds
// prints "?".
const char* TypeName(int type) {
  switch (type) {
    case kRowHeader: return "header";
    case kRowAppointment: return "appointment";
    case kRowTask: return "task";
    case kRowEvent: return "event";
    default: return "?";
  }
}

}  // namespace

// Loads the appointments of the day span and every task, gathers each day into one row list, lays
// it out and paints it into an off-screen bitmap, then prints the layout facts read back from the
// painter and, on request, writes the bitmap as a PNG.
int RunAgendaView(const dmtool::GlobalOptions&, const dmtool::Args& args) {
  const char* usage = "agendaview --date YYYY-MM-DD [--days N] [--size WxH] [--dpi N] [--select N] [--png FILE]";
  double date = 0;
  bool haveDate = false;
  // Defaults: five days on a 240x320 area at 96 dpi, with row 0 selected.
  int days = 5, width = 240, height = 320, dpi = 96, select = 0;
  std::string png;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) { return dmtool::TakeValue(args, i, out); };
    std::string v;
    if (a == "--date" && value(v)) {
      if (!dmtool::ParseDateArg(v, date)) return dmtool::UsageError("bad date '" + v + "'");
      haveDate = true;
    } else if (a == "--days" && value(v)) {
      // atoi gives 0 for text that is not a number, and the range check below then rejects it as
      // under 1; --dpi is caught the same way.
      days = std::atoi(v.c_str());
    } else if (a == "--size" && value(v)) {
      // Both numbers are required, as in "320x240"; a value with only one of them is a usage
      // error.
      if (std::sscanf(v.c_str(), "%dx%d", &width, &height) != 2) return dmtool::UsageError(usage);
    } else if (a == "--dpi" && value(v)) {
      dpi = std::atoi(v.c_str());
    } else if (a == "--select" && value(v)) {
      select = std::atoi(v.c_str());
    } else if (a == "--png" && value(v)) {
      png = v;
    } else {
      return dmtool::UsageError(usage);
    }
  }
  if (!haveDate) return dmtool::UsageError(usage);
  // The ranges are checked only after every option is read, so the options may come in any order.
  if (days < 1 || days > 7 || width < 16 || height < 16 || width > 4096 || height > 4096 || dpi < 48 || dpi > 400)
    return dmtool::UsageError("days 1-7, sizes 16-4096, dpi 48-400");

  CPimConnection c;
  if (!c.Logon(nullptr, false, nullptr, 0, nullptr)) return Fail("cannot open the store: " + c.LogonStatus().message);
  CPimLists lists(&c);
  // The date is floored to its midnight and the span is inclusive: a date of 45000.75 with --days
  // 3 gives first 45000 and last 45002.
  const double first = std::floor(date);
  const double last = first + days - 1;
  lists.Appointments().SetPropertyFlags(211);
  lists.Appointments().RequestRange(first, last, nullptr, 0, 0);
  // When the appointments are not idle within the wait limit, the command fails rather than
  // painting a partial list.
  if (!lists.Appointments().WaitIdle(600000)) return Fail("the appointments did not load");
  lists.Tasks().SetPauses(false);
  if (lists.Tasks().Load(false, nullptr, 0) < 0) return Fail("the tasks could not be loaded");

  // Spanning appointments and completed, overdue and undated tasks are all gathered, together with
  // the busy map, note marks and conflicts.
  DayGatherOptions o;
  o.kinds = kGatherAppointments | kGatherTasks;
  o.spanning = true;
  o.completedTasks = o.overdueTasks = o.undatedTasks = true;
  o.busyMap = true;
  o.markNotes = true;
  o.conflicts = true;
  // Each day's items are held through a unique_ptr, so their addresses stay the same when the
  // vector grows and later days are added.
  std::vector<std::unique_ptr<CDayItems>> dayItems;
  RowList rows;
  // Days are gathered and merged in date order, so the row list runs from the first day to the
  // last.
  for (int i = 0; i < days; ++i) {
    dayItems.push_back(std::make_unique<CDayItems>());
    lists.GatherDay(first + i, *dayItems.back(), o);
    rows.MergeDay(*dayItems.back(), true, true);
  }

  // The device's settings and categories, read as the program reads them.
  CDataFolders folders;
  // The data folders are found from the program file's path, so the settings and category files
  // are the ones beside the program.
  folders.BuildPaths(plat::fs::ProgramFilePath().c_str());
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
  res.dpiX = res.dpiY = dpi;
  // The text lookup ignores the string id and returns the fallback, or an empty text when there is
  // none, so every label uses its built-in wording.
  res.text = [](std::uint32_t, const char16_t* fallback) { return std::u16string(fallback ? fallback : u""); };

  ListDisplayOptions options;
  plat::gdi::FontDesc text;
  // A negative height asks for a character height of 8 points, rounded to the nearest pixel by the
  // added 36: at 96 dpi (768 + 36) / 72 = 11, so the height is -11.
  text.height = -(dpi * 8 + 36) / 72;
  // The header font is the text font made bold.
  plat::gdi::FontDesc header = text;
  header.weight = plat::gdi::kFontWeightBold;
  options.textFont = plat::gdi::Font::Create(text);
  options.plainTextFont = options.textFont;
  options.headerFont = plat::gdi::Font::Create(header);
  options.datePicture = u"dddd, MMMM d";
  options.timeline = true;
  // The setting is read as a number with 0 when it is absent.
  options.indicatorColors = static_cast<int>(res.Number(u"App.IndicatorColors", 0));
  LoadListColours(res, options);

  CItemListPainter painter(&res);
  painter.SetRows(&rows, &options);
  const plat::gdi::Rect area{0, 0, width, height};
  // Layout takes the selected row index, and the total height, row tops and selected index printed
  // below are read from the painter after it.
  painter.Layout(kLayoutRow, static_cast<std::uint32_t>(select), 0, &area);
  plat::gdi::Bitmap bitmap(width, height);
  {
    // The device context lives in its own block, so it is gone before the bitmap is written as a
    // PNG.
    plat::gdi::Dc dc(bitmap);
    painter.Paint(dc, &area);
  }

  std::printf("size\t%d\t%d\ntotal\t%d\nrows\t%d\nselected\t%d\n", width, height, painter.TotalHeight(), rows.Count(),
              painter.SelectedIndex());
  for (int i = 0; i < rows.Count(); ++i) {
    const ListRow& row = *rows.RowAt(i);
    std::string textOut;
    // A row's text is the appointment's or task's subject, or the contact's title; a header row
    // has none, so its text stays empty.
    if (const auto* a = row.Appointment()) textOut = plat::ToUtf8(a->subject.View());
    else if (const auto* t = row.Task()) textOut = plat::ToUtf8(t->subject.View());
    else if (const auto* e = row.Contact()) textOut = plat::ToUtf8(e->GetTitle().View());
    // The id is "-" for a row without an item, otherwise "0x" and eight hex digits, which fits the
    // 16-byte buffer.
    char id[16] = "-";
    if (row.item) std::snprintf(id, sizeof id, "0x%08x", row.ItemId());
    std::printf("row\t%d\t%s\t%d\t%d\t%s\t%s\t%d\t%s\n", i, TypeName(row.rowType), painter.RowTop(i), row.height,
                DayText(row.date).c_str(), id, row.linkKinds, textOut.c_str());
  }
  // All the lines above are already printed when the PNG is written, so a failed write still
  // leaves them on standard output before exit code 1.
  if (!png.empty()) {
    if (!bitmap.WritePng(png)) return Fail("cannot write " + png);
    std::printf("png\t%s\n", png.c_str());
  }
  return 0;
}

// The same runner is registered twice: as the "agendaview" subject and as the "agenda" view.
DMTOOL_SUBJECT("agendaview", "--date YYYY-MM-DD [--days N] [--size WxH] [--dpi N] [--select N] [--png FILE]: the Agenda list of the store, painted",
               RunAgendaView);
DMTOOL_VIEW("agenda", "--date YYYY-MM-DD [--days N] [--size WxH] [--dpi N] [--select N] [--png FILE]: the Agenda",
            RunAgendaView);
