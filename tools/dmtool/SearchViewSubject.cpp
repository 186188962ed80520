// dmtool view search: the Search view's results for a text, found on the
// view's load thread as the program finds them, laid out and painted.
//
//   view search --text WORD [--type 0|1] [--size WxH] [--png FILE]
//
// --type 0 finds fields that contain the text, 1 fields that begin with it
// (default: the device's "Search.Type"). Output, one fact per line
// (tab-separated):
//   size <width> <height>, text <searched text>, type <contains|begins>,
//   rows <count>, status <note under the box, or ->, empty <text without rows>,
//   row <index> <appointment|task|contact> <item id> <date YYYY-MM-DD or -> <title> <series|exception|->
//   png <file> when a picture was written.
#include <cstdio>
#include <string>

#include "platform/device/Device.h"
#include "platform/text/Utf.h"
#include "platform/threads/CriticalSection.h"
#include "platform/threads/Thread.h"
#include "platform/window/Messages.h"
#include "tools/dmtool/DayViewRun.h"
#include "views/SearchView.h"

namespace {

const char* kUsage = "view search --text WORD [--type 0|1] [--size WxH] [--png FILE]";

const char* KindName(int rowType) {
  switch (rowType) {
    case kRowAppointment:
      return "appointment";
    case kRowTask:
      return "task";
    case kRowEvent:
      return "contact";
    default:
      return "?";
  }
}

int RunSearchView(const dmtool::GlobalOptions&, const dmtool::Args& args) {
  DayViewRun run("search");
  const plat::device::Profile& profile = plat::device::Current();
  if (profile.screenWidth > 0) run.width = profile.screenWidth;
  if (profile.screenHeight > 0) run.height = profile.screenHeight;
  std::string text, type;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string v;
    if (a == "--text" && dmtool::TakeValue(args, i, v)) {
      text = v;
    } else if (a == "--type" && dmtool::TakeValue(args, i, v) && (v == "0" || v == "1")) {
      type = v;
    } else if (a == "--size" && dmtool::TakeValue(args, i, v)) {
      if (std::sscanf(v.c_str(), "%dx%d", &run.width, &run.height) != 2) return dmtool::UsageError(kUsage);
    } else if (a == "--png" && dmtool::TakeValue(args, i, v)) {
      run.png = v;
    } else {
      return dmtool::UsageError(kUsage);
    }
  }
  if (text.empty()) return dmtool::UsageError(kUsage);
  if (run.width < 16 || run.height < 16 || run.width > 4096 || run.height > 4096)
    return dmtool::UsageError("sizes 16-4096");
  const std::u16string wanted = plat::FromUtf8(text);
  if (wanted.size() < CView_Search::kMinText)
    return dmtool::UsageError("the text needs at least three characters");
  if (const int rc = run.Open()) return rc;
  if (!type.empty()) run.settings.SetFromText(u"Search.Type", plat::FromUtf8(type));

  SearchServices services;
  services.connection = &run.connection;
  CView_Search::SetServices(services);
  struct Reset {
    ~Reset() { CView_Search::SetServices(SearchServices{}); }
  } reset;
  CView_Search view;
  if (!view.Start() || !view.Activate(run.main)) return run.Fail("cannot make the view");

  // Typed into the box and entered, as the user does.
  plat::ui::Send(view.Box(), plat::ui::msg::SetText, 0, reinterpret_cast<std::intptr_t>(wanted.c_str()));
  plat::ui::Send(view.Box(), plat::ui::msg::KeyDown, plat::ui::key::Return, 0);
  for (int i = 0; i < 3; ++i) plat::ui::PumpPending();
  while (view.IsLoading() || view.Searching() || view.WaitCursorShown()) {
    plat::ui::PumpPending();
    plat::Thread::SleepReal(2);
  }
  plat::ui::PumpPending();
  while (view.IsPainting()) plat::Thread::SleepReal(2);
  plat::ui::PumpPending();

  const std::u16string status = view.StatusText();
  std::printf("size\t%d\t%d\ntext\t%s\ntype\t%s\n", run.width, run.height,
              plat::ToUtf8(view.SearchText()).c_str(),
              run.settings.Number(u"Search.Type", 0) == 1 ? "begins" : "contains");
  {
    plat::CriticalSectionGuard guard(view.DataLock());
    RowList& rows = view.Rows();
    std::printf("rows\t%d\nstatus\t%s\n", rows.Count(), status.empty() ? "-" : plat::ToUtf8(status).c_str());
    for (int i = 0; i < rows.Count(); ++i) {
      const ListRow& row = *rows.RowAt(i);
      const auto* a = row.Appointment();
      const char* series =
          a ? (a->isOccurrence ? "exception" : (a->HasFlag(kItemRecurring) ? "series" : "-")) : "-";
      std::printf("row\t%d\t%s\t0x%08x\t%s\t%s\t%s\n", i, KindName(row.rowType), row.ItemId(),
                  DayViewDayText(row.date).c_str(), plat::ToUtf8(row.item->GetTitle().View()).c_str(),
                  series);
    }
  }
  std::printf("empty\t%s\n", plat::ToUtf8(view.EmptyText()).c_str());
  int rc = 0;
  if (plat::gdi::Bitmap* screen = plat::ui::Screen()) rc = run.WritePng(*screen);
  return rc;
}

}  // namespace

DMTOOL_VIEW("search", "--text WORD [--type 0|1] [--size WxH] [--png FILE]: the Search view's results",
            RunSearchView);
