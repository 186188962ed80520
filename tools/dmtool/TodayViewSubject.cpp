// dmtool view today: the Today view of the store on a day, as the device's
// settings have it: the band with the day's hourly status bar and the list of
// the day's contact events, appointments and tasks.
//
//   view today --date YYYY-MM-DD [--size WxH] [--png FILE]
//
// The size is the device's screen (dmtool --device NAME) unless --size gives one.
//
// Output, one fact per line (tab-separated):
//   size <width> <height>, title <text>, band <left> <top> <right> <bottom>, rows <count>,
//   row <index> <appointment|task|event> <top> <height> <date YYYY-MM-DD> <item id> <text>
//   png <file> when a picture was written.
#include <cstdio>
#include <string>

#include "platform/gdi/Dc.h"
#include "platform/text/Utf.h"
#include "platform/threads/CriticalSection.h"
#include "tools/dmtool/DayViewRun.h"
#include "views/TodayView.h"

namespace {

const char* kUsage = "view today --date YYYY-MM-DD [--size WxH] [--png FILE]";

const char* TypeName(int type) {
  switch (type) {
    case kRowHeader:
      return "header";
    case kRowAppointment:
      return "appointment";
    case kRowTask:
      return "task";
    case kRowEvent:
      return "event";
    default:
      return "?";
  }
}

int RunTodayView(const dmtool::GlobalOptions&, const dmtool::Args& args) {
  DayViewRun run("today");
  if (const int rc = run.Parse(args, kUsage)) return rc;
  if (const int rc = run.Open()) return rc;
  const int day = static_cast<int>(run.date);
  if (!run.LoadRange(day - 3, day + 7)) return run.Fail("the appointments did not load");

  CView_Today::SetServices(run.services);
  CView_Today view;
  run.manager.AddView(&view);
  if (!view.Activate(run.main)) {
    CView_Today::SetServices(AgendaServices{});
    return run.Fail("cannot make the view");
  }
  view.LoadData();

  const plat::ui::Rect client = plat::ui::ClientRect(view.Handle());
  const plat::gdi::Rect band = view.Band();
  plat::gdi::Bitmap bitmap(run.width, run.height);
  {
    plat::gdi::Dc dc(bitmap);
    dc.FillRect(plat::gdi::Rect{0, 0, run.width, run.height}, plat::gdi::kWhite);
    view.Paint(dc);
    const plat::gdi::Rect list{0, band.bottom, client.Width(), client.Height()};
    plat::CriticalSectionGuard guard(view.DataLock());
    if (!list.IsEmpty()) view.List().Painter().Paint(dc, &list);
  }

  std::printf("size\t%d\t%d\ntitle\t%s\nband\t%d\t%d\t%d\t%d\n", run.width, run.height,
              plat::ToUtf8(view.Title()).c_str(), band.left, band.top, band.right, band.bottom);
  {
    plat::CriticalSectionGuard guard(view.DataLock());
    RowList& rows = view.Rows();
    std::printf("rows\t%d\n", rows.Count());
    for (int i = 0; i < rows.Count(); ++i) {
      const ListRow& row = *rows.RowAt(i);
      std::string text;
      if (const auto* a = row.Appointment())
        text = plat::ToUtf8(a->subject.View());
      else if (const auto* t = row.Task())
        text = plat::ToUtf8(t->subject.View());
      else if (const auto* e = row.Contact())
        text = plat::ToUtf8(e->GetTitle().View());
      char id[16] = "-";
      if (row.item) std::snprintf(id, sizeof id, "0x%08x", row.ItemId());
      std::printf("row\t%d\t%s\t%d\t%d\t%s\t%s\t%s\n", i, TypeName(row.rowType),
                  view.List().Painter().RowTop(i), row.height, DayViewDayText(row.date).c_str(), id,
                  text.c_str());
    }
  }
  const int rc = run.WritePng(bitmap);
  view.Stop();
  CView_Today::SetServices(AgendaServices{});
  return rc;
}

}  // namespace

DMTOOL_VIEW("today", "--date YYYY-MM-DD [--size WxH] [--png FILE]: the Today view, its band and list",
            RunTodayView);
