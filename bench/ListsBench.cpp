// The item lists on a generated store (10,000 appointments, 5,000 tasks, 5,000
// contacts): GatherDay over 42 days (the Month view's six weeks), the 42-day
// range load of the appointment cache, and the task and contact lists loaded
// directly and through the object model. Loader pauses are switched off.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "pim/PimLists.h"
#include "platform/fs/DeviceFs.h"
#include "platform/storegen/Generator.h"

namespace {

// This is the first day of a 42-day window, which ends inclusively at kFirstDay + 41.
const double kFirstDay = 46023.0;  // 1 January 2026

// The connection is made once and never deleted. Seed 7 makes the generated store the same on
// every run, and the generated counts are printed to stderr.
CPimConnection& Connection() {
  static CPimConnection* connection = [] {
    const std::string dir =
        std::filesystem::temp_directory_path() / ("dm_lists_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    plat::fs::SetRoot(dir);
    auto* c = new CPimConnection();
    if (!c->Logon(nullptr, false, nullptr, 0, nullptr)) {
      // The logon status message is printed before aborting, so a failed logon says why it failed.
      std::fprintf(stderr, "logon failed: %s\n", c->LogonStatus().message.c_str());
      std::abort();
    }
    plat::store::GenerateOptions g;
    g.seed = 7;
    g.appointments = 10000;
    g.tasks = 5000;
    g.contacts = 5000;
    plat::store::GenerateResult r;
    if (!plat::store::GenerateStore(*c->GetStore(), g, &r).ok()) std::abort();
    std::fprintf(stderr, "store: %u appointments (%u recurring), %u tasks, %u contacts\n", r.appointments,
                 r.recurring, r.tasks, r.contacts);
    // The lambda captures nothing so that atexit can take it, which is why it rebuilds the folder
    // path.
    std::atexit([] {
      std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                  ("dm_lists_bench_" + std::to_string(::getpid())));
    });
    return c;
  }();
  return *connection;
}

// Requests the days kFirstDay through kFirstDay + 41, 42 days in all, and waits on the cache
// before returning.
void LoadRange(CAppointmentCache& cache) {
  cache.RequestRange(kFirstDay, kFirstDay + 41, nullptr, 0, 0);
  cache.WaitIdle(600000);
}

void BM_GatherDay42Days(benchmark::State& state) {
  CPimLists lists(&Connection(), 1);
  lists.Appointments().SetPropertyFlags(211);
  LoadRange(lists.Appointments());
  lists.Tasks().SetPauses(false);
  lists.Tasks().Load(false, nullptr, 0);
  lists.Contacts().SetPauses(false);
  // The OR adds kContactNamesEvents and keeps the flags already set.
  lists.Contacts().SetContactFlags(lists.Contacts().ContactFlags() | kContactNamesEvents);
  lists.Contacts().Load(false, nullptr, 0);
  DayGatherOptions o;
  o.kinds = 7;
  o.sort1 = 2;
  o.sort2 = 1;
  CDayItems day;
  long items = 0;
  for (auto _ : state) {
    // Items add up over all iterations, and the counter divides by the iteration count: 3
    // iterations totalling 1500 items report 500 per 42 days.
    for (int d = 0; d < 42; ++d) items += lists.GatherDay(kFirstDay + d, day, o);
  }
  state.counters["items/42days"] = static_cast<double>(items) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GatherDay42Days)->Unit(benchmark::kMillisecond);

void BM_AppointmentRangeLoad42Days(benchmark::State& state) {
  CPimLists lists(&Connection(), 1);
  lists.Appointments().SetPropertyFlags(211);
  for (auto _ : state) {
    // The cache is cleared before each load, so every iteration loads the range from empty.
    lists.Appointments().Clear();
    LoadRange(lists.Appointments());
  }
  state.counters["appointments"] = lists.Appointments().ItemCount();
}
BENCHMARK(BM_AppointmentRangeLoad42Days)->Unit(benchmark::kMillisecond);

void BM_TaskList(benchmark::State& state) {
  // Arg(1) and Arg(0) run the same load, with the argument passed to the constructor; the label
  // names 1 "direct" and 0 "object model".
  COutlookMobileTaskList list(&Connection(), static_cast<int>(state.range(0)));
  list.SetPauses(false);
  int n = 0;
  for (auto _ : state) n = list.Load(false, nullptr, 0);
  state.counters["tasks"] = n;
  state.SetLabel(state.range(0) ? "direct" : "object model");
}
BENCHMARK(BM_TaskList)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ContactList(benchmark::State& state) {
  COutlookMobileContactList list(&Connection());
  list.SetPauses(false);
  // The contact list takes the same choice through SetUseDirect rather than through its
  // constructor.
  list.SetUseDirect(state.range(0) != 0);
  int n = 0;
  for (auto _ : state) n = list.Load(false, nullptr, 0);
  state.counters["contacts"] = n;
  state.SetLabel(state.range(0) ? "direct" : "object model");
}
BENCHMARK(BM_ContactList)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
