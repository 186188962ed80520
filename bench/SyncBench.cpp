// Two-way sync with a local Radicale server: the first sync of a store made
// from the generated 10,000-event calendar (all of it sent), and an
// incremental sync after one change (found among the 10,000 and sent alone),
// run on the store and account the first sync left once a sync after it has
// settled.
// DM_SYNC_BENCH_EVENTS=N uses N events instead.
// Skipped when radicale is not installed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "integration/sync/SyncEngine.h"
#include "pim/exchange/Importer.h"
#include "platform/fs/DeviceFs.h"
#include "platform/store/ItemCollection.h"
#include "platform/store/Tags.h"
#include "platform/text/Utf.h"
#include "tools/support/RadicaleServer.h"
#include "tools/support/SampleCalendar.h"

namespace {

namespace store = plat::store;

struct Setup {
  std::unique_ptr<dmtools::RadicaleServer> server;
  std::string root;
  std::string error;
  int nextUser = 0;
  // What the last first sync left: the incremental sync carries on from it.
  struct Synced {
    std::shared_ptr<store::Store> store;
    std::string user;
    std::u16string statePath;
  } synced;

  Setup() {
    plat::SetTimeZone("Europe/Berlin");
    if (!dmtools::RadicaleServer::Installed()) {
      error = "radicale is not installed";
      return;
    }
    server = std::make_unique<dmtools::RadicaleServer>();
    if (!server->Start(error)) server.reset();
    root = server ? server->dir() + "/devices" : "";
    if (server) {
      std::filesystem::create_directories(root);
      plat::fs::SetRoot(root);
    }
  }
};

Setup& Shared() {
  static Setup s;
  return s;
}

// How many generated events the stores hold: 10,000, or DM_SYNC_BENCH_EVENTS
// (a smaller figure gives a quick reading, as the first sync sends every event).
int EventCount() {
  const char* text = std::getenv("DM_SYNC_BENCH_EVENTS");
  const int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : 10000;
}

// A store of its own holding the generated events.
std::shared_ptr<store::Store> MakeStore(const std::string& name) {
  store::Status st;
  store::StoreOptions o;
  o.startWatcher = false;
  auto s = store::Store::Open(Shared().root + "/" + name + ".vol", &st, o);
  if (s) CExchangeImporter(*s).ImportBytes(MakeSampleCalendar(EventCount()), "sample.ics");
  return s;
}

void BM_FirstSync10k(benchmark::State& state) {
  Setup& s = Shared();
  if (!s.server) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    const std::string user = "user" + std::to_string(++s.nextUser);
    auto st = MakeStore("first-" + user);
    const std::u16string statePath = plat::FromUtf8("\\first-" + user + ".dat");
    CSyncEngine engine(*st, {s.server->Url(), user, "secret"}, statePath);
    state.ResumeTiming();
    SyncReport r;
    if (!engine.Run(r)) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    state.counters["sent"] = r.sent;
    s.synced = {st, user, statePath};
  }
}
BENCHMARK(BM_FirstSync10k)->Unit(benchmark::kSecond)->Iterations(1);

void BM_IncrementalSyncOneChange(benchmark::State& state) {
  Setup& s = Shared();
  if (!s.server) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  if (!s.synced.store) {
    // Run alone (--benchmark_filter): a first sync of its own.
    const std::string user = "user" + std::to_string(++s.nextUser);
    s.synced = {MakeStore("incremental"), user, u"\\incremental.dat"};
    SyncReport first;
    CSyncEngine engine(*s.synced.store, {s.server->Url(), user, "secret"}, s.synced.statePath);
    if (!engine.Run(first)) {
      state.SkipWithError(first.error.c_str());
      return;
    }
  }
  auto st = s.synced.store;
  CSyncEngine engine(*st, {s.server->Url(), s.synced.user, "secret"}, s.synced.statePath);
  SyncReport r;
  // The run after a first sync looks at every item once (the first sync wrote
  // them all); the timed runs are the ones that follow, a user's everyday sync.
  if (!engine.Run(r)) {
    state.SkipWithError(r.error.c_str());
    return;
  }
  store::ItemCollection all(*st, store::kFolderCalendar);
  store::Item item;
  all.GetItem(all.Count() / 2, item);
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    store::Item changed;
    st->GetItem(item.Id(), changed);
    changed.SetText(store::tag::kSubject, u"Changed " + plat::FromUtf8(std::to_string(++n)));
    st->SaveItem(changed);
    state.ResumeTiming();
    if (!engine.Run(r) || r.sent != 1) {
      state.SkipWithError(r.ok ? "the change was not sent alone" : r.error.c_str());
      return;
    }
  }
}
BENCHMARK(BM_IncrementalSyncOneChange)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
