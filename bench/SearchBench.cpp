// The Search view's walk on a generated store of 10,000 appointments (with
// recurring series and their exceptions), 5,000 tasks and 5,000 contacts,
// notes included:
//  - SearchComplete: a whole search for a word (few hits, many hits, none);
//  - SearchFirstRow: from the start of a search to its first hit;
//  - SearchCancel: how long a running search takes to stop once cancelled
//    (a new search or leaving the view clears its flag);
//  - SearchViewFirstRows / SearchViewLeave: the view itself on its load
//    thread (headless), appointments and the other folders walked side by
//    side: the whole search after Enter (first_rows_ms: until the first rows
//    are in the list), and leaving the view while a search runs (cancel, wait
//    for the search, free its rows).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "pim/PimConnection.h"
#include "platform/fs/DeviceFs.h"
#include "platform/store/Store.h"
#include "platform/storegen/Generator.h"
#include "platform/threads/CriticalSection.h"
#include "platform/threads/Thread.h"
#include "platform/window/Messages.h"
#include "platform/window/Window.h"
#include "views/SearchMatcher.h"
#include "views/SearchView.h"
#include "views/SearchWalk.h"

namespace {

using Clock = std::chrono::steady_clock;

// The folder name carries the process id, so runs going on at the same time each use their own
// folder.
std::string BenchDir() {
  return std::filesystem::temp_directory_path() / ("dm_search_bench_" + std::to_string(::getpid()));
}

// Set up once on first use. It logs on under the benchmark folder and generates the store. Any
// failure aborts, because every benchmark in this file needs the store. The connection is never
// deleted; the atexit handler only removes the folder.
CPimConnection& Connection() {
  static CPimConnection* connection = [] {
    std::filesystem::create_directories(BenchDir());
    plat::fs::SetRoot(BenchDir());
    auto* c = new CPimConnection();
    if (!c->Logon(nullptr, false, nullptr, 0, nullptr)) {
      std::fprintf(stderr, "logon failed: %s\n", c->LogonStatus().message.c_str());
      std::abort();
    }
    plat::store::GenerateOptions o;
    o.seed = 11;
    o.appointments = 10000;
    o.tasks = 5000;
    o.contacts = 5000;
    plat::store::GenerateResult result;
    if (!plat::store::GenerateStore(*c->GetStore(), o, &result).ok()) std::abort();
    std::atexit([] { std::filesystem::remove_all(BenchDir()); });
    return c;
  }();
  return *connection;
}

// Indexed by state.range(0): 0 is "review", 1 is "report", 2 is "zqxw".
const char16_t* const kWords[] = {u"review", u"report", u"zqxw"};

// A fresh matcher and walk are made each iteration. The keep-going callback always returns true,
// so the walk covers the whole store, and the hit sink discards every hit. The counter reports the
// hit count of the last iteration.
void BM_SearchComplete(benchmark::State& state) {
  plat::store::Store& store = *Connection().GetStore();
  const char16_t* word = kWords[state.range(0)];
  int hits = 0;
  for (auto _ : state) {
    CSearchMatcher matcher(word, false);
    CSearchWalk walk(store, matcher);
    const SearchOutcome o = walk.Run([] { return true; }, [](SearchHit&&) {});
    hits = o.hits;
  }
  state.counters["hits"] = hits;
}
BENCHMARK(BM_SearchComplete)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first hit sets found, after which the keep-going callback returns false. Only word indices 0
// and 1 are registered here.
void BM_SearchFirstRow(benchmark::State& state) {
  plat::store::Store& store = *Connection().GetStore();
  const char16_t* word = kWords[state.range(0)];
  for (auto _ : state) {
    CSearchMatcher matcher(word, false);
    CSearchWalk walk(store, matcher);
    bool found = false;
    const auto start = Clock::now();
    walk.Run([&] { return !found; }, [&](SearchHit&&) { found = true; });
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}
BENCHMARK(BM_SearchFirstRow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

// The measured time runs from clearing go to the walker's Run returning. ended is written on the
// walker thread and read only after join.
void BM_SearchCancel(benchmark::State& state) {
  plat::store::Store& store = *Connection().GetStore();
  for (auto _ : state) {
    std::atomic<bool> go{true};
    std::atomic<bool> started{false};
    Clock::time_point ended;
    std::thread walker([&] {
      CSearchMatcher matcher(u"zqxw", false);
      CSearchWalk walk(store, matcher);
      walk.Run(
          [&] {
            // started is set the first time the walk polls, so the main thread cancels a walk that
            // is already running rather than one not yet begun.
            started.store(true);
            return go.load();
          },
          [](SearchHit&&) {});
      ended = Clock::now();
    });
    while (!started.load()) std::this_thread::yield();
    // The 20 ms sleep lets the walk get well into the store before it is cancelled.
    plat::Thread::SleepReal(20);
    const auto cancelled = Clock::now();
    go.store(false);
    walker.join();
    state.SetIterationTime(std::chrono::duration<double>(ended - cancelled).count());
  }
}
BENCHMARK(BM_SearchCancel)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// A headless screen with the Search view on it.
struct ViewRig {
  // Connection() runs before the UI reset, so the store already exists. The services are set
  // before the view is constructed, and the view is started and then activated on the full-screen
  // main window.
  ViewRig() {
    Connection();
    plat::ui::ResetForTests();
    plat::ui::SetInputThread();
    plat::ui::MakeScreen(480, 640);
    plat::ui::DefineClass(plat::ui::WindowClass{u"Bench.SearchMain", &plat::ui::DefaultProc});
    plat::ui::WindowParams p;
    p.className = u"Bench.SearchMain";
    p.style = plat::ui::style::Visible;
    p.rect = plat::ui::Rect{0, 0, 480, 640};
    main = plat::ui::MakeWindow(p);
    CView::SetMainWindow(main);
    SearchServices s;
    s.connection = &Connection();
    CView_Search::SetServices(s);
    view = std::make_unique<CView_Search>();
    view->Start();
    view->Activate(main);
  }
  // Teardown runs in the reverse of the set-up order: stop, destroy, then clear the main window
  // and services before resetting the UI.
  ~ViewRig() {
    view->Stop();
    view.reset();
    CView::SetMainWindow(plat::ui::WindowId{});
    CView_Search::SetServices(SearchServices{});
    plat::ui::ResetForTests();
  }
  // The text pointer is passed as the message parameter. Pumping three times also handles messages
  // posted while earlier ones were being handled.
  void Enter(const char16_t* text) {
    plat::ui::Send(view->Box(), plat::ui::msg::SetText, 0, reinterpret_cast<std::intptr_t>(text));
    plat::ui::Send(view->Box(), plat::ui::msg::KeyDown, plat::ui::key::Return, 0);
    for (int i = 0; i < 3; ++i) plat::ui::PumpPending();
  }
  // A try-lock is used so that while the load thread holds the data lock, this returns 0 instead
  // of blocking, and the caller polls again.
  int ShownRows() {
    plat::TryCriticalSectionGuard guard(view->DataLock());
    return guard ? view->Rows().Count() : 0;
  }
  // The last pump handles messages posted as loading and searching finished.
  void WaitIdle() {
    while (view->IsLoading() || view->Searching()) {
      plat::ui::PumpPending();
      plat::Thread::SleepReal(1);
    }
    plat::ui::PumpPending();
  }
  plat::ui::WindowId main;
  std::unique_ptr<CView_Search> view;
};

// The spin loop ends on the first shown rows or when the view goes idle, so a search with no hits
// gives first equal to its end. first_rows_ms is the average over the iterations, and the
// iteration time covers the whole search.
void BM_SearchViewFirstRows(benchmark::State& state) {
  ViewRig rig;
  double firstTotal = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    rig.Enter(kWords[state.range(0)]);
    while (rig.ShownRows() == 0 && (rig.view->IsLoading() || rig.view->Searching()))
      std::this_thread::yield();
    const auto first = Clock::now();
    rig.WaitIdle();
    firstTotal += std::chrono::duration<double, std::milli>(first - start).count();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  state.counters["first_rows_ms"] = firstTotal / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SearchViewFirstRows)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_SearchViewLeave(benchmark::State& state) {
  ViewRig rig;
  for (auto _ : state) {
    // The view is activated again each iteration, since the previous iteration deactivated it.
    rig.view->Activate(rig.main);
    rig.Enter(u"zqxw");
    while (!rig.view->Searching()) std::this_thread::yield();
    plat::Thread::SleepReal(20);
    const auto start = Clock::now();
    // Only Deactivate is timed. WaitIdle afterwards lets the cancelled search finish outside the
    // measured span.
    rig.view->Deactivate();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    rig.WaitIdle();
  }
}
BENCHMARK(BM_SearchViewLeave)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace
