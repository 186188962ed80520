// The Today and Week views on a store of 10,000 appointments and 2,000 tasks
// at 480x640: a Week load (seven days gathered, link kinds found), one Week
// frame painted from the loaded boxes, and a Today load and frame (the day
// gathered and merged, the list laid out, band and list painted).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "appearance/ColorScheme.h"
#include "appearance/ImageCache.h"
#include "pim/CategoryRegistry.h"
#include "pim/PimLists.h"
#include "platform/fs/DeviceFs.h"
#include "platform/gdi/Gdi.h"
#include "platform/storegen/Generator.h"
#include "platform/threads/CriticalSection.h"
#include "platform/window/Window.h"
#include "settings/SettingsStore.h"
#include "views/TodayView.h"
#include "views/ViewManager.h"
#include "views/ViewResources.h"
#include "views/WeekView.h"

namespace {

constexpr double kDay = 46097.0;  // Monday 16 March 2026, amid the generated items
// These sizes are used for the screen, the main window and every bitmap, so painted frames cover
// the whole window; kDpi goes to both the settings environment and the view resources, so settings
// and views work from the same dots per inch.
constexpr int kWidth = 480, kHeight = 640, kDpi = 192;

// The folder name carries the process id, so two runs at once get separate stores. The path is
// rebuilt on each call, which lets the capture-free atexit handler find it again.
std::string BenchDir() {
  return std::filesystem::temp_directory_path() / ("dm_dayviews_bench_" + std::to_string(::getpid()));
}

// Holds everything the views depend on, built in this order: device root, logon, generated store,
// then loaded lists, then settings, colours, categories and shared view resources, then view
// services, and the window last of all.
struct Setup {
  CPimConnection connection;
  std::unique_ptr<CPimLists> lists;
  CSettingsStore settings;
  CColorScheme colours;
  CImageCache images;
  CCategoryRegistry categories;
  CViewManager manager;
  plat::ui::WindowId main;

  Setup() {
    std::filesystem::create_directories(BenchDir());
    plat::fs::SetRoot(BenchDir());
    // Any failure while building the shared store aborts the run, so no benchmark times an empty
    // store.
    if (!connection.Logon(nullptr, false, nullptr, 0, nullptr)) std::abort();
    plat::store::GenerateOptions g;
    g.seed = 7;
    g.appointments = 10000;
    g.tasks = 2000;
    g.centre = kDay;
    if (!plat::store::GenerateStore(*connection.GetStore(), g).ok()) std::abort();
    // The lambda captures nothing so that it converts to the plain function pointer atexit takes.
    std::atexit([] { std::filesystem::remove_all(BenchDir()); });
    lists = std::make_unique<CPimLists>(&connection);
    lists->Appointments().SetPropertyFlags(211);
    // The range starts seven days before kDay and ends fourteen days after it, covering the Week
    // view's days around kDay; WaitIdle is called before anything reads the lists.
    lists->Appointments().RequestRange(kDay - 7, kDay + 14, nullptr, 0, 0);
    lists->Appointments().WaitIdle(600000);
    lists->Tasks().SetPauses(false);
    lists->Tasks().Load(false, nullptr, 0);

    CSettingsEnvironment env;
    env.verticalDpi = kDpi;
    settings.SetUp(u"", u"1.0", env);
    settings.SetFromText(u"App.IndicatorColors", u"2");
    colours.SetUp(u"");
    for (const auto& c : plat::store::GeneratedCategories()) {
      categories.Register(c.name, false);
      categories.SetColour(c.name, c.colour);
    }
    CViewResources& res = ViewResources();
    res.settings = &settings;
    res.colours = &colours;
    res.images = &images;
    res.categories = &categories;
    res.dpiX = res.dpiY = kDpi;
    // The text hook ignores the string id and returns the fallback text it is given, or an empty
    // string when that is null, so views draw their built-in texts.
    res.text = [](std::uint32_t, const char16_t* f) { return std::u16string(f ? f : u""); };
    SetCurrentSettings(&settings);

    AgendaServices services;
    services.lists = lists.get();
    services.connection = &connection;
    services.categories = &categories;
    // Both view types get the same services before any view of either type is activated.
    CView_Week::SetServices(services);
    CView_Today::SetServices(services);

    plat::ui::SetInputThread();
    plat::ui::MakeScreen(kWidth, kHeight);
    plat::ui::DefineClass(plat::ui::WindowClass{u"bench.main", plat::ui::DefaultProc, 0xFFFFFF});
    plat::ui::WindowParams p;
    p.className = u"bench.main";
    p.style = plat::ui::style::Visible;
    p.rect = plat::ui::Rect{0, 0, kWidth, kHeight};
    main = plat::ui::MakeWindow(p);
    CView::SetMainWindow(main);
    manager.SetParent(main);
    // The manager's date is kDay, so each view added by a benchmark starts on that day.
    manager.SetDate(kDay, false);
  }
};

// Made on the first call and never deleted, so the store, window and settings outlive every
// benchmark. The folder is removed only by the atexit handler.
Setup& Shared() {
  static Setup* setup = new Setup();
  return *setup;
}

// Each benchmark makes its own view, adds it to the shared manager and activates it on the main
// window. Only LoadData is timed; the item total is gathered afterwards.
void BM_WeekLoad(benchmark::State& state) {
  Setup& s = Shared();
  CView_Week view;
  s.manager.AddView(&view);
  view.Activate(s.main);
  for (auto _ : state) view.LoadData();
  int items = 0;
  {
    // The boxes are read under the view's data lock. The total adds TotalCount(false) over all
    // kWeekDays boxes.
    plat::CriticalSectionGuard guard(view.DataLock());
    for (int i = 0; i < kWeekDays; ++i) items += view.BoxItems(i).TotalCount(false);
  }
  state.counters["items"] = items;
}
BENCHMARK(BM_WeekLoad)->Unit(benchmark::kMillisecond);

void BM_WeekFrame(benchmark::State& state) {
  Setup& s = Shared();
  CView_Week view;
  s.manager.AddView(&view);
  view.Activate(s.main);
  // The data is loaded once before the loop, so each iteration repaints the same boxes.
  view.LoadData();
  plat::gdi::Bitmap bitmap(kWidth, kHeight);
  plat::gdi::Dc dc(bitmap);
  for (auto _ : state) {
    view.Paint(dc);
    // Touching the pixels keeps the compiler from treating the painted frame as unused.
    benchmark::DoNotOptimize(bitmap.Pixels());
  }
}
BENCHMARK(BM_WeekFrame)->Unit(benchmark::kMillisecond);

void BM_TodayLoadAndFrame(benchmark::State& state) {
  Setup& s = Shared();
  CView_Today view;
  s.manager.AddView(&view);
  view.Activate(s.main);
  plat::gdi::Bitmap bitmap(kWidth, kHeight);
  plat::gdi::Dc dc(bitmap);
  // The band is read once. The list rectangle spans the full width from the band's bottom edge to
  // the bottom of the screen.
  const plat::gdi::Rect band = view.Band();
  const plat::gdi::Rect list{0, band.bottom, kWidth, kHeight};
  for (auto _ : state) {
    view.LoadData();
    view.Paint(dc);
    // The lock is taken after the view paints and is held only while the list paints, until the
    // end of the iteration.
    plat::CriticalSectionGuard guard(view.DataLock());
    view.List().Painter().Paint(dc, &list);
    benchmark::DoNotOptimize(bitmap.Pixels());
  }
}
BENCHMARK(BM_TodayLoadAndFrame)->Unit(benchmark::kMillisecond);

}  // namespace
