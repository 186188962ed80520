// The appointment editor: opening it on a stored appointment (reading the
// item, building the rows, painting the first frame of its option list on a
// 480 x 640 screen) and saving a change (the store's write included).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "editing/editors/AppointmentEditor.h"
#include "editing/editors/ItemEditors.h"
#include "pim/PimConnection.h"
#include "platform/fs/DeviceFs.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Dc.h"
#include "platform/time/Time.h"
#include "platform/window/Window.h"
#include "settings/pages/OptionListWindow.h"

namespace ui = plat::ui;

namespace {

// The window is created once, through a static initialised by a lambda, and every later call
// returns it. Its height of 588 matches the frame bitmap that the editor rows are painted into.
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

// All the other fields start at zero through the braces, so Date(2026, 12, 14, 9) is 9:00 on that
// day as an OLE date.
double Date(int y, int m, int d, int hh) {
  plat::LocalTime t{};
  t.year = y;
  t.month = m;
  t.day = d;
  t.hour = hh;
  double out = 0;
  plat::ToOleDate(t, out);
  return out;
}

// A store in a fresh folder with one typical appointment.
struct Bed {
  // Each benchmark builds its own Bed, so the two benchmarks never share a store. The folder is
  // cleared before it is created, so a leftover folder with the same process id starts empty.
  std::filesystem::path root;
  CPimConnection connection;
  std::uint32_t id = 0;

  Bed() {
    root = std::filesystem::temp_directory_path() / ("dm_editor_bench_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    plat::fs::SetRoot(root.string());
    connection.Logon(nullptr, false, nullptr, 0, nullptr);
    // The editor services point at this connection. The destructor clears them before logging off,
    // so they never refer to a closed connection.
    SetEditorServices({&connection, nullptr});
    COutlookMobileAppointment a;
    a.SetSubject(u"Quarterly review with the project team");
    a.SetLocation(u"Room 4.12");
    a.start = Date(2026, 12, 14, 9);
    a.end = Date(2026, 12, 14, 10);
    a.SetFlag(kItemReminder, true);
    a.SetCategoryText(u"Work, Project");
    a.attendees = {{CeString(u"Anna Smith"), CeString(u"anna@example.org")},
                   {CeString(u"Bob Jones"), CeString(u"bob@example.org")}};
    std::u16string notes;
    while (notes.size() < 2000) notes += u"Bring the figures for the review.\r\n";
    a.SetNotes(notes.c_str());
    a.Save(&connection, nullptr, false);
    // The id is read after Save, and both benchmarks open the editor on it.
    id = a.id;
  }
  ~Bed() {
    SetEditorServices({});
    connection.Logoff();
    std::filesystem::remove_all(root);
  }
};

// The loop makes a new editor and a new option list on each iteration, so each iteration times
// reading the item, building the rows and painting the first frame. SkipWithError does not end the
// loop, which is why a break follows it.
void BM_OpenAppointmentEditor(benchmark::State& state) {
  Bed bed;
  const ui::WindowId parent = Parent();
  plat::gdi::Bitmap frame(480, 588);
  for (auto _ : state) {
    CPIMDlg_AppointmentEditor editor;
    if (!editor.PrepareExisting(parent, bed.id, 0)) {
      state.SkipWithError("the appointment did not open");
      break;
    }
    editor.BuildRows();
    COptionListWindow list;
    list.Create(parent);
    list.SetRows(&editor.Rows());
    plat::gdi::Dc dc(frame);
    list.PaintRows(dc, ui::Rect{0, 0, 480, 588});
    benchmark::DoNotOptimize(list.Count());
  }
}
BENCHMARK(BM_OpenAppointmentEditor)->Unit(benchmark::kMillisecond);

void BM_SaveAppointment(benchmark::State& state) {
  Bed bed;
  CPIMDlg_AppointmentEditor editor;
  // The editor is opened once, with an empty parent window, so only the saves are timed.
  if (!editor.PrepareExisting({}, bed.id, 0)) {
    state.SkipWithError("the appointment did not open");
    return;
  }
  editor.BuildRows();
  int n = 0;
  for (auto _ : state) {
    // The subject alternates between two texts, so each save writes a change: n = 1 gives the
    // first text and n = 2 the second.
    editor.Item().SetSubject(++n % 2 ? u"Quarterly review" : u"Quarterly review (moved)");
    if (editor.SaveNow() != PimSaveResult::kSaved) {
      state.SkipWithError("the save failed");
      break;
    }
  }
}
BENCHMARK(BM_SaveAppointment)->Unit(benchmark::kMillisecond);

}  // namespace
