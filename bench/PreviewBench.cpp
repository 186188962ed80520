// The item preview and the option list: writing and laying out the page of a
// typical appointment and of one with 100 KB of notes, repainting a laid-out
// page after a scroll, and painting an option list of 60 rows, on a 480 x 640
// screen.
#include <benchmark/benchmark.h>

#include <string>

#include "editing/HtmlItemPreview.h"
#include "platform/gdi/Dc.h"
#include "platform/html/HtmlView.h"
#include "platform/window/Window.h"
#include "settings/Option.h"
#include "settings/OptionStore.h"
#include "settings/pages/OptionListWindow.h"

namespace ui = plat::ui;

namespace {

// Built once by the static lambda on the first call, so every benchmark here shares the same 480 x
// 640 screen and one visible parent window, 480 x 588 in size.
ui::WindowId Parent() {
  static ui::WindowId parent = [] {
    ui::MakeScreen(480, 640);
    ui::DefineClass(ui::WindowClass{u"bench.parent", ui::DefaultProc, 0xFFFFFF});
    ui::WindowParams p;
    p.className = u"bench.parent";
    p.style = ui::style::Visible;
    p.rect = ui::Rect{0, 0, 480, 588};
    return ui::MakeWindow(p);
  }();
  return parent;
}

// The notes grow by whole lines until their char16_t count times two reaches notesBytes. For 600,
// the 32-character header plus four 78-character lines gives 344 characters, or 688 bytes. Larger
// requests overshoot by less than one line.
ApptPreviewContent Typical(std::size_t notesBytes) {
  ApptPreviewContent c;
  c.subject = u"Quarterly review with the project team";
  c.location = u"(Room 4.12, see www.example.org/rooms)";
  c.when = u"9:30 AM-10:30 AM\nTomorrow";
  c.reminderLabel = u"Reminder";
  c.reminder = u"15 Minutes";
  c.categoriesLabel = u"Categories";
  c.categories = u"Work, Project";
  c.attendeesLabel = u"Attendees";
  c.attendees = {{u"Anna Smith", u"anna@example.org"}, {u"Bob Jones", u"bob@example.org"}, {u"Cleo", u""}};
  c.busyLabel = u"Status";
  c.busy = u"Busy";
  c.recurrenceLabel = u"Occurs";
  c.recurrence =
      u"Occurs every Monday, Wednesday & Friday effective Mon, Dec 14, 2026 from 9:30 AM - 10:30 AM";
  const std::u16string line =
      u"Bring the figures; call +1 (555) 123-4567 or mail anna@example.org about it.\r\n";
  c.notes = u"Agenda at www.example.org/plan\r\n";
  while (c.notes.size() * 2 < notesBytes) c.notes += line;
  return c;
}

// The viewer is created once, outside the timed loop. Each iteration writes the same content again
// and reads the page height. The final height is reported as page_px.
void WriteAndLayout(benchmark::State& state, std::size_t notesBytes) {
  CHtmlApptPreview preview;
  preview.CreateViewer(Parent());
  const ApptPreviewContent content = Typical(notesBytes);
  for (auto _ : state) {
    preview.ShowAppointment(content);
    benchmark::DoNotOptimize(plat::html::PageHeight(preview.Viewer()));
  }
  state.counters["page_px"] = plat::html::PageHeight(preview.Viewer());
}

void BM_PreviewTypical(benchmark::State& state) { WriteAndLayout(state, 600); }
void BM_PreviewNotes100KB(benchmark::State& state) { WriteAndLayout(state, 100 * 1024); }

// A 16 KB page is shown and painted once before the loop, so the first timed repaint is not also
// the first paint.
void BM_PreviewScrollRepaint(benchmark::State& state) {
  CHtmlApptPreview preview;
  preview.CreateViewer(Parent());
  preview.ShowAppointment(Typical(16 * 1024));
  ui::UpdateNow(preview.Viewer());
  int pos = 0;
  // Positions step by 40 and wrap to 0 once they would pass max. On a 2,000-pixel page they run
  // 40, 80, … 1,400, 0. If the page is shorter than 600, max is negative and every iteration
  // scrolls to 0.
  const int max = plat::html::PageHeight(preview.Viewer()) - 600;
  for (auto _ : state) {
    pos = pos + 40 > max ? 0 : pos + 40;
    plat::html::ScrollTo(preview.Viewer(), pos);
    ui::UpdateNow(preview.Viewer());
  }
}

// Each of the 30 passes adds one yes/no row and one list row, for 60 rows. The text source returns
// "Yes" for id 400 and "No" for every other id.
void BM_OptionList60Rows(benchmark::State& state) {
  COptionStore store;
  store.SetTextSource([](int id) { return id == 400 ? std::u16string(u"Yes") : std::u16string(u"No"); });
  // These vectors own the options for the whole benchmark, while the row list receives only raw
  // pointers from get().
  std::vector<std::unique_ptr<COptionYesNo>> flags;
  std::vector<std::unique_ptr<COptionDword>> lists;
  OptionRowList rows;
  for (int i = 0; i < 30; ++i) {
    flags.push_back(std::make_unique<COptionYesNo>());
    // The flags take the third argument 0–29 and the lists take 100–129, so the two ranges never
    // overlap. The fifth argument after it alternates true and false across rows.
    flags.back()->InitYesNo(&store, false, i, u"Bench.Flag", 0, i % 2 == 0, true);
    flags.back()->SetName(u"Show the week numbers in the header");
    rows.AddOptionRow(flags.back().get());
    lists.push_back(std::make_unique<COptionDword>());
    lists.back()->InitList(&store, false, 100 + i, u"Bench.List", 0,
                           {{1, 0, u"Small"}, {2, 0, u"Medium"}, {3, 0, u"A rather long choice"}}, 2, true);
    lists.back()->SetName(u"Text size");
    rows.AddOptionRow(lists.back().get());
  }
  COptionListWindow list;
  list.Create(Parent());
  list.SetRows(&rows);
  list.SelectRow(3);
  // The bitmap is made once. Each iteration wraps it in a fresh Dc and paints every row into a
  // rectangle the size of the parent window.
  plat::gdi::Bitmap frame(480, 588);
  for (auto _ : state) {
    plat::gdi::Dc dc(frame);
    list.PaintRows(dc, ui::Rect{0, 0, 480, 588});
  }
}

}  // namespace

BENCHMARK(BM_PreviewTypical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewNotes100KB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewScrollRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OptionList60Rows)->Unit(benchmark::kMillisecond);
