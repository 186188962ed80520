// The Month view on a generated store (10,000 appointments, 2,000 tasks):
// one frame at 480x640 (192 dots per inch) in each cell display mode with the
// preview below the grid, and a month jump: the next grid's 42 days loaded by
// the appointment cache (from empty), gathered into their cells and painted.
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
#include "settings/SettingsStore.h"
#include "views/DateTimeFormat.h"
#include "views/MonthDayLists.h"
#include "views/MonthPainter.h"
#include "views/ViewResources.h"

namespace {

constexpr double kDate = 46090.0;  // Monday 9 March 2026
constexpr int kWidth = 480, kHeight = 640, kDpi = 192;

CPimConnection& Connection() {
  static CPimConnection* connection = [] {
    const std::string dir =
        std::filesystem::temp_directory_path() / ("dm_month_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    plat::fs::SetRoot(dir);
    auto* c = new CPimConnection();
    if (!c->Logon(nullptr, false, nullptr, 0, nullptr)) std::abort();
    plat::store::GenerateOptions g;
    g.seed = 7;
    g.appointments = 10000;
    g.tasks = 2000;
    g.centre = kDate;
    plat::store::GenerateResult r;
    if (!plat::store::GenerateStore(*c->GetStore(), g, &r).ok()) std::abort();
    std::atexit([] {
      std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                  ("dm_month_bench_" + std::to_string(::getpid())));
    });
    return c;
  }();
  return *connection;
}

struct MonthFrame {
  CSettingsStore settings;
  CColorScheme colours;
  CImageCache images;
  CCategoryRegistry categories;
  CViewResources res;
  CPimLists lists{&Connection(), 1};
  CMonthDayLists days;
  CMonthPainter painter{&res};
  DayGatherOptions gather;
  plat::gdi::Bitmap bitmap{kWidth, kHeight};

  explicit MonthFrame(MonthDisplay display) {
    CSettingsEnvironment env;
    env.verticalDpi = kDpi;
    settings.SetUp(u"", u"1.0", env);
    colours.SetUp(u"");
    res.settings = &settings;
    res.colours = &colours;
    res.images = &images;
    res.categories = &categories;
    res.dpiX = res.dpiY = kDpi;
    res.text = [](std::uint32_t, const char16_t* f) { return std::u16string(f ? f : u""); };
    MonthOptions o = ReadMonthOptions(res);
    o.display = display;
    o.preview = true;
    painter.SetOptions(o);
    MonthScreen s{kWidth, kHeight, 0, kWidth, kHeight};
    painter.Layout(s);
    gather = MonthGatherOptions(res, o, nullptr, nullptr);
    lists.Appointments().SetPropertyFlags(211);
    lists.Tasks().SetPauses(false);
    lists.Tasks().Load(false, nullptr, 0);
  }

  // Loads (when the cache lacks them) and gathers the grid of a date.
  int Gather(double date) {
    const int first = static_cast<int>(MonthGridStart(date, 0));
    lists.Appointments().RequestRange(first, first + kMonthCells - 1, nullptr, 0, 0);
    lists.Appointments().WaitIdle(600000);
    days.SetFirstDay(first);
    days.ForgetAll();
    int items = 0;
    for (int d = first; d < first + kMonthCells; ++d) {
      items += lists.GatherDay(d, *days.Slot(d), gather);
      days.MarkLoaded(d);
    }
    return items;
  }

  void Paint(double date) {
    plat::gdi::Dc dc(bitmap);
    painter.Paint(dc, days, date, kDate);
  }
};

void BM_MonthFrame(benchmark::State& state) {
  MonthFrame frame(static_cast<MonthDisplay>(state.range(0)));
  const int items = frame.Gather(kDate);
  for (auto _ : state) frame.Paint(kDate);
  state.counters["items"] = items;
}
BENCHMARK(BM_MonthFrame)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// The gathering alone: 42 days from a warm cache into their cells.
void BM_MonthGather(benchmark::State& state) {
  MonthFrame frame(MonthDisplay::kCounts);
  long items = 0;
  for (auto _ : state) items += frame.Gather(kDate);
  state.counters["items/grid"] = static_cast<double>(items) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MonthGather)->Unit(benchmark::kMillisecond);

// Each jump goes to the next month with an empty cache, as a first visit does.
void BM_MonthJump(benchmark::State& state) {
  MonthFrame frame(MonthDisplay::kCounts);
  double date = kDate;
  long items = 0;
  for (auto _ : state) {
    state.PauseTiming();
    frame.lists.Appointments().Clear();
    date = NextMonth(date);
    state.ResumeTiming();
    items += frame.Gather(date);
    frame.Paint(date);
  }
  state.counters["items/jump"] = static_cast<double>(items) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MonthJump)->Unit(benchmark::kMillisecond);

}  // namespace
