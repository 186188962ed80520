// dmtool view week: the Week view of the store for the week of a day, as the
// device's settings have it (first day, layout, status bars, tasks).
//
//   view week --date YYYY-MM-DD [--size WxH] [--png FILE]
//
// The size is the device's screen (dmtool --device NAME) unless --size gives one.
//
// Output, one fact per line (tab-separated):
//   size <width> <height>, title <text>,
//   box <index> <day YYYY-MM-DD> <left> <top> <right> <bottom> <selected|->
//   item <box> <event|appointment|task> <item id> <text>   (one line per item per box, in drawing order)
//   shown <box> <items shown> <items hidden>   (what the box's lines hold; hidden ones are counted by its "+N")
//   png <file> when a picture was written.
#include <cstdio>
#include <string>

#include "platform/gdi/Dc.h"
#include "platform/text/Utf.h"
#include "platform/threads/CriticalSection.h"
#include "tools/dmtool/DayViewRun.h"
#include "views/WeekView.h"

namespace {

const char* kUsage = "view week --date YYYY-MM-DD [--size WxH] [--png FILE]";

int RunWeekView(const dmtool::GlobalOptions&, const dmtool::Args& args) {
  DayViewRun run("week");
  if (const int rc = run.Parse(args, kUsage)) return rc;
  if (const int rc = run.Open()) return rc;

  CView_Week::SetServices(run.services);
  CView_Week view;
  run.manager.AddView(&view);
  const int first = view.GetFirstDay();
  if (!run.LoadRange(first, first + kWeekDays - 1)) return run.Fail("the appointments did not load");
  if (!view.Activate(run.main)) {
    CView_Week::SetServices(AgendaServices{});
    return run.Fail("cannot make the view");
  }
  view.LoadData();
  const plat::ui::Rect client = plat::ui::ClientRect(view.Handle());
  plat::gdi::Bitmap bitmap(run.width, run.height);
  {
    plat::gdi::Dc dc(bitmap);
    dc.FillRect(plat::gdi::Rect{0, 0, run.width, run.height}, plat::gdi::kWhite);
    plat::gdi::Bitmap viewPicture(client.Width(), client.Height());
    plat::gdi::Dc viewDc(viewPicture);
    view.Paint(viewDc);
    dc.Blit(plat::gdi::Rect{0, 0, client.Width(), client.Height()}, viewPicture, 0, 0);
  }

  std::printf("size\t%d\t%d\ntitle\t%s\n", run.width, run.height, plat::ToUtf8(view.Title()).c_str());
  const WeekLayout layout = view.Layout();
  const int current = view.CurrentDay();
  for (int i = 0; i < kWeekDays; ++i) {
    const plat::gdi::Rect& b = layout.boxes[i].box;
    std::printf("box\t%d\t%s\t%d\t%d\t%d\t%d\t%s\n", i, DayViewDayText(view.BoxDay(i)).c_str(), b.left, b.top,
                b.right, b.bottom, view.BoxDay(i) == current ? "selected" : "-");
  }
  {
    plat::CriticalSectionGuard guard(view.DataLock());
    for (int i = 0; i < kWeekDays; ++i) {
      const CDayItems& d = view.BoxItems(i);
      for (int k = 0; k < d.EventCount(); ++k)
        std::printf("item\t%d\tevent\t0x%08x\t%s\n", i, d.Event(k)->id,
                    plat::ToUtf8(d.Event(k)->GetTitle().View()).c_str());
      for (int k = 0; k < d.AppointmentCount(); ++k)
        std::printf("item\t%d\tappointment\t0x%08x\t%s\n", i, d.Appointment(k)->id,
                    plat::ToUtf8(d.Appointment(k)->subject.View()).c_str());
      for (int k = 0; k < d.TaskCount(); ++k)
        std::printf("item\t%d\ttask\t0x%08x\t%s\n", i, d.Task(k)->id,
                    plat::ToUtf8(d.Task(k)->subject.View()).c_str());
    }
  }
  for (int i = 0; i < kWeekDays; ++i) {
    const WeekBoxRows rows = view.BoxRows(i);
    std::printf("shown\t%d\t%d\t%d\n", i, rows.Shown(), rows.hidden);
  }
  const int rc = run.WritePng(bitmap);
  view.Stop();
  CView_Week::SetServices(AgendaServices{});
  return rc;
}

}  // namespace

DMTOOL_VIEW("week", "--date YYYY-MM-DD [--size WxH] [--png FILE]: the Week view, one line per item per box",
            RunWeekView);
