// The store's two faces on a generated store: a one-month range query with
// recurrences on 10,000 appointments (about 1,000 recurring), and a full read of
// 5,000 contacts through each face. Also: expansion cost does not grow with a
// series' age.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/store/ItemCollection.h"
#include "platform/store/PropertyDatabase.h"
#include "platform/store/Recurrence.h"
#include "platform/store/Store.h"
#include "platform/store/Tags.h"
#include "platform/storegen/Generator.h"

using namespace plat::store;

namespace {

// The store is built once per process, on first call, in a temp directory named after the process
// id, so two benchmark processes never share a volume. Seed 42 makes the generated content repeat
// from run to run. Open and generation failures abort, since no benchmark can run without the
// store.
Store& BenchStore() {
  static std::shared_ptr<Store> store = [] {
    std::string dir = std::filesystem::temp_directory_path() / ("dm_store_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    StoreOptions o;
    o.startWatcher = false;
    Status s;
    auto st = Store::Open(dir + "/pim.vol", &s, o);
    if (!st) { std::fprintf(stderr, "%s\n", s.message.c_str()); std::abort(); }
    GenerateOptions g;
    g.seed = 42;
    g.appointments = 10000;
    g.contacts = 5000;
    g.tasks = 1000;
    GenerateResult r;
    s = GenerateStore(*st, g, &r);
    if (!s) { std::fprintf(stderr, "%s\n", s.message.c_str()); std::abort(); }
    std::fprintf(stderr, "store: %u appointments (%u recurring), %u contacts\n", r.appointments, r.recurring, r.contacts);
    // atexit takes a lambda without captures, so it cannot use dir; it builds the same path again
    // from getpid().
    std::atexit([] { std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                                 ("dm_store_bench_" + std::to_string(::getpid()))); });
    return st;
  }();
  return *store;
}

// These are the ten properties each benchmark reads per appointment row.
const std::vector<PropTag> kAppointmentTags = {tag::kStart, tag::kEnd, tag::kAllDay, tag::kBusyStatus,
                                               tag::kReminderSet, tag::kIsRecurring, tag::kDuration,
                                               tag::kCategories, tag::kSubject, tag::kLocation};
const std::vector<PropTag> kContactTags = {tag::kRecordId, tag::kFileAs, tag::kFirstName, tag::kLastName,
                                           tag::kCompany, tag::kMobilePhone, tag::kEmail1, tag::kBirthday,
                                           tag::kAnniversary, tag::kDefaultCommunication};

void BM_MonthRangeQuery(benchmark::State& state) {
  Store& store = BenchStore();
  std::size_t n = 0;
  for (auto _ : state) {
    // The collection and its restriction are built again in every iteration, so filtering and
    // recurrence expansion are inside the timed loop.
    ItemCollection all(store, kFolderCalendar), month;
    month.SetIncludeRecurrences(true);
    // An item overlaps March 2026 when it ends after March 1 and starts before April 1. For
    // example, an item from Feb 28 to Mar 2 is kept.
    all.Restrict(u"[End] > \"2026-03-01\" AND [Start] < \"2026-04-01\"", month);
    month.SetIncludeRecurrences(true);
    n = month.Count();
    // Collection positions run from 1 to Count().
    for (std::size_t i = 1; i <= n; ++i) {
      std::vector<PropValue> v;
      month.GetProps(i, kAppointmentTags, v);
      benchmark::DoNotOptimize(v);
    }
  }
  // The counter reports n from the last iteration.
  state.counters["items"] = static_cast<double>(n);
}
BENCHMARK(BM_MonthRangeQuery)->Unit(benchmark::kMillisecond);

void BM_ContactsFaceOne(benchmark::State& state) {
  Store& store = BenchStore();
  std::size_t n = 0;
  for (auto _ : state) {
    // The snapshot lives until the end of the iteration, so it spans Open and every Read.
    Store::ReadSnapshot snap(store);
    PropertyDatabase db;
    db.Open(store, u"Contacts Database", tag::kFileAs, kSortCaseInsensitive);
    n = 0;
    for (bool ok = db.SeekFirst(); ok; ok = db.SeekNext()) {
      std::vector<PropValue> v;
      db.Read(kContactTags, v);
      benchmark::DoNotOptimize(v);
      ++n;
    }
  }
  state.counters["contacts"] = static_cast<double>(n);
}
BENCHMARK(BM_ContactsFaceOne)->Unit(benchmark::kMillisecond);

void BM_ContactsFaceTwo(benchmark::State& state) {
  Store& store = BenchStore();
  std::size_t n = 0;
  for (auto _ : state) {
    ItemCollection contacts(store, kFolderContacts);
    // This face sorts by [FileAs], so both faces read the contacts ordered by FileAs.
    contacts.Sort(u"[FileAs]", false);
    n = contacts.Count();
    for (std::size_t i = 1; i <= n; ++i) {
      std::vector<PropValue> v;
      contacts.GetProps(i, kContactTags, v);
      benchmark::DoNotOptimize(v);
    }
  }
  state.counters["contacts"] = static_cast<double>(n);
}
BENCHMARK(BM_ContactsFaceTwo)->Unit(benchmark::kMillisecond);

// A daily series that began in 1990 (arg 0) or yesterday (arg 1), one week's window in 2026.
void BM_ExpandDailySeries(benchmark::State& state) {
  RecurrencePattern p;
  p.type = RecurrenceType::kDaily;
  p.interval = 1;
  // The fraction .375 is 9 hours (0.375 × 24), so both series start at 09:00.
  double start = state.range(0) == 0 ? 32874.375 /* 1990-01-01 09:00 */ : 46081.375 /* 2026-02-28 */;
  // patternStart is the start truncated to its day: 32874.375 becomes 32874.
  p.patternStart = static_cast<double>(static_cast<long>(start));
  for (auto _ : state) {
    // Each occurrence lasts one hour (1/24 of a day). The window from 46082 to 46089 spans seven
    // days. With arg 0 the series began 13,208 days before the window (46082 − 32874); with arg 1
    // it began one day before.
    auto r = ExpandOccurrences(p, start, start + 1 / 24.0, {}, 46082.0, 46089.0);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ExpandDailySeries)->Arg(0)->Arg(1);

}  // namespace
