// Start-up to the first painted view on a store of 10,000 appointments (with
// 200 tasks and 500 contacts): the entry routine ("goto agenda") from the
// language module to the Agenda painted from a load that ran after a list
// arrived: /0 the first appointment range (the first full frame), /1 the task
// list (the Agenda with its tasks; the task loader yields the processor eight
// times per load, so this includes those pauses). The time is measured from
// the start of the entry routine to that paint; closing and the writing of the
// files are left out.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Application.h"
#include "app/Install.h"
#include "base/Language.h"
#include "pim/PimConnection.h"
#include "platform/device/Device.h"
#include "platform/fs/DeviceFs.h"
#include "platform/storegen/Generator.h"
#include "platform/threads/Thread.h"
#include "platform/time/Clock.h"
#include "platform/window/Window.h"

namespace {

struct StartupStore {
  std::string root;
  StartupStore() {
    root = (std::filesystem::temp_directory_path() / ("dm-startupbench-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(root);
    plat::fs::SetRoot(root);
    plat::device::SeedRegistry();
    InstallProgramFiles(CeString(std::u16string_view(plat::fs::ProgramFilePath())));
    plat::LocalTime t;
    t.year = 2026; t.month = 1; t.day = 14; t.hour = 9;
    plat::Clock::Fix(t);
    CPimConnection connection;
    connection.Logon(nullptr, false, nullptr, 0, nullptr);
    plat::store::GenerateOptions o;
    o.seed = 7;
    o.appointments = 10000;
    o.tasks = 200;
    o.contacts = 500;
    plat::store::GenerateStore(*connection.GetStore(), o);
    connection.Logoff();
  }
  ~StartupStore() { std::filesystem::remove_all(root); }
};

void BM_StartupToFirstPaintedAgenda(benchmark::State& state) {
  static StartupStore store;
  const std::string awaited = state.range(0) == 0 ? "loaded 0x8003" : "loaded 0x8005";
  for (auto _ : state) {
    plat::ui::ResetForTests();
    const auto& profile = plat::device::Current();
    plat::ui::MakeScreen(profile.screenWidth, profile.screenHeight);
    std::atomic<bool> listIn{false};
    // The Agenda's loads when the awaited list arrived (taken on the
    // user-interface thread before the view is told, so no reload is missed).
    std::atomic<int> loadsAtRange{-1};
    std::atomic<int> paintsAtRange{-1};
    std::atomic<CApplication*> current{nullptr};
    const bool verbose = std::getenv("DM_STARTUP_TRACE") != nullptr;
    const auto t0 = std::chrono::steady_clock::now();
    SetAppTrace([&](const std::string& line) {
      if (line == awaited && !listIn.load()) {
        CApplication* a = current.load();
        CView* v = a ? a->ViewManager().FindView(ViewId::kAgenda) : nullptr;
        if (v) {
          paintsAtRange.store(v->PaintCount());
          loadsAtRange.store(v->LoadCount() + (v->IsLoading() ? 1 : 0));
        }
        listIn.store(true);
      }
      if (verbose) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
        std::fprintf(stderr, "%5lld ms  %s\n", static_cast<long long>(ms.count()), line.c_str());
      }
    });
    auto app = std::make_unique<CApplication>();
    AppRunOptions options;
    options.root = store.root;
    options.makeDisplay = false;
    std::chrono::steady_clock::time_point start, painted;
    CApplication* raw = app.get();
    current.store(raw);
    bool reached = false;
    options.driver = [&] {
      CView* agenda = raw->ViewManager().FindView(ViewId::kAgenda);
      for (int i = 0; i < 5000 && agenda; ++i) {
        // A load that began after the list arrived has ended, and the view
        // has painted since it arrived, with nothing under way.
        if (listIn.load() && loadsAtRange.load() >= 0 && agenda->LoadCount() > loadsAtRange.load() &&
            agenda->PaintCount() > paintsAtRange.load() && !agenda->IsLoading() && !agenda->IsPainting() &&
            agenda->DataReady()) {
          reached = true;
          break;
        }
        plat::Thread::SleepReal(1);
      }
      painted = std::chrono::steady_clock::now();
      if (verbose && agenda) {
        std::fprintf(stderr, "%5lld ms  agenda painted (loads %d, paints %d, skipped %d)\n",
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(painted - t0).count()),
                     agenda->LoadCount(), agenda->PaintCount(), agenda->SkippedPaints());
      }
    };
    start = std::chrono::steady_clock::now();
    app->Run(u"goto agenda", options);
    if (!reached) {
      if (verbose) {
        CView* v = raw->ViewManager().FindView(ViewId::kAgenda);
        std::fprintf(stderr, "agenda loads %d (at range %d) paints %d skipped %d ready %d\n", v ? v->LoadCount() : -1,
                     loadsAtRange.load(), v ? v->PaintCount() : -1, v ? v->SkippedPaints() : -1, v ? int(v->DataReady()) : -1);
      }
      state.SkipWithError("the Agenda was not painted from the loaded range");
      app.reset();
      SetAppTrace(nullptr);
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(painted - start).count());
    app.reset();
    SetAppTrace(nullptr);
  }
}
BENCHMARK(BM_StartupToFirstPaintedAgenda)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
