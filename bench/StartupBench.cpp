// Start-up to the first painted view on a store of 10,000 appointments (with
// 200 tasks and 500 contacts): the entry routine from the language module to
// the Week view painted after its first appointment range arrived. The time is
// measured from the start of the entry routine to that paint; closing and the
// writing of the files are left out.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/Application.h"
#include "app/Install.h"
#include "app/Language.h"
#include "pim/PimConnection.h"
#include "platform/device/Device.h"
#include "platform/fs/DeviceFs.h"
#include "platform/store/Generator.h"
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

void BM_StartupToFirstPaintedView(benchmark::State& state) {
  static StartupStore store;
  for (auto _ : state) {
    plat::ui::ResetForTests();
    const auto& profile = plat::device::Current();
    plat::ui::MakeScreen(profile.screenWidth, profile.screenHeight);
    std::atomic<bool> appointmentsIn{false};
    const bool verbose = std::getenv("DM_STARTUP_TRACE") != nullptr;
    const auto t0 = std::chrono::steady_clock::now();
    SetAppTrace([&](const std::string& line) {
      if (line == "loaded 0x8003") appointmentsIn.store(true);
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
    options.driver = [&] {
      CView* week = raw->ViewManager().FindView(3);
      int paintsBefore = -1;
      for (int i = 0; i < 20000; ++i) {
        if (appointmentsIn.load() && paintsBefore < 0) paintsBefore = week->PaintCount();
        if (paintsBefore >= 0 && week->PaintCount() > paintsBefore && week->DataReady()) break;
        plat::Thread::SleepReal(1);
      }
      painted = std::chrono::steady_clock::now();
    };
    start = std::chrono::steady_clock::now();
    app->Run(u"", options);
    state.SetIterationTime(std::chrono::duration<double>(painted - start).count());
    app.reset();
    SetAppTrace(nullptr);
  }
}
BENCHMARK(BM_StartupToFirstPaintedView)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
