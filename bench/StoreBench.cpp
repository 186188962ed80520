// The PIM store as the lists read it: a month of appointments out of a large
// calendar (recurring series expanded inside the month), and a full contact
// list read through each face of the store, into the program's wrappers.
//
// The stores are generated once per run (plat::store::GenerateStore) in a
// folder under the system's temporary folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "pim/PimConnection.h"
#include "pim/PimItem.h"
#include "pim/PimLists.h"
#include "platform/fs/DeviceFs.h"
#include "platform/store/ItemCollection.h"
#include "platform/store/PropertyDatabase.h"
#include "platform/store/RecurrenceInternal.h"
#include "platform/store/Tags.h"
#include "platform/storegen/Generator.h"
#include "platform/text/Print.h"

namespace {

namespace store = plat::store;
namespace tag = plat::store::tag;

// One connection on a generated store, kept for the whole run.
struct BenchStore {
  std::string root;
  CPimConnection connection;
  store::GenerateResult made;

  BenchStore() {
    root =
        (std::filesystem::temp_directory_path() / ("dm-storebench-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(root);
    plat::fs::SetRoot(root);
    connection.Logon(nullptr, false, nullptr, 0, nullptr);
    store::GenerateOptions o;
    o.seed = 42;
    o.appointments = 10000;
    o.recurringShare = 0.10;  // 1,000 series
    o.tasks = 0;
    o.contacts = 5000;
    store::GenerateStore(*connection.GetStore(), o, &made);
  }
  ~BenchStore() {
    connection.Logoff();
    std::filesystem::remove_all(root);
  }
};

BenchStore& Bench() {
  static BenchStore b;
  return b;
}

// The appointment cache's tags with the property flags the application sets.
const std::vector<store::PropTag> kAppointmentTags = {
    tag::kStart,       tag::kEnd,         tag::kAllDay,        tag::kBusyStatus,
    tag::kReminderSet, tag::kIsRecurring, tag::kDuration,      tag::kCategories,
    tag::kSubject,     tag::kLocation,    tag::kMeetingStatus, tag::kSensitivity};

// The contact list's tags with its start-up flags (file-as, default
// communication, the communication fields).
const std::vector<store::PropTag> kContactTags = {tag::kRecordId, tag::kFileAs, tag::kDefaultCommunication,
                                                  0x0090001F,     0x0091001F,   0x0092001F,
                                                  0x0093001F,     0x0094001F,   0x0095001F,
                                                  0x0096001F,     0x0097001F,   0x0098001F,
                                                  0x0099001F,     0x009A001F,   0x009D001F,
                                                  0x009E001F,     0x009F001F,   0x00A0001F,
                                                  0x00A1001F,     0x10A2001F,   0x10A3001F,
                                                  0x009B001F,     0x009C001F,   0x00A7001F};

void BM_MonthOfAppointments(benchmark::State& state) {
  BenchStore& b = Bench();
  const int firstDay = 46082;  // 1 March 2026
  const std::u16string restriction =
      plat::PrintToString(u"[End] > <%d.0 AND [Start] < <%d.0", firstDay, firstDay + 31);
  std::size_t count = 0;
  for (auto _ : state) {
    store::ItemCollection all;
    b.connection.GetFolderItems(store::kFolderCalendar, nullptr, false, all);
    store::ItemCollection month;
    if (!all.Restrict(restriction, month).ok()) {
      state.SkipWithError("restriction refused");
      break;
    }
    month.SetIncludeRecurrences(true);
    count = month.Count();
    std::vector<store::PropValue> values;
    for (std::size_t i = 1; i <= count; ++i) {
      COutlookMobileAppointment a;
      if (month.GetProps(i, kAppointmentTags, values).ok())
        a.SetFromProps(values.data(), static_cast<int>(values.size()));
      benchmark::DoNotOptimize(a.start);
    }
  }
  state.counters["items"] = static_cast<double>(count);
  state.counters["series"] = b.made.recurring;
}
BENCHMARK(BM_MonthOfAppointments)->Unit(benchmark::kMillisecond);

// The same month with every series expanded through libical, as before plain
// patterns were computed by calendar arithmetic: the difference is what the
// arithmetic saves.
void BM_MonthOfAppointmentsThroughLibrary(benchmark::State& state) {
  store::detail::SetArithmeticRules(false);
  BM_MonthOfAppointments(state);
  store::detail::SetArithmeticRules(true);
}
BENCHMARK(BM_MonthOfAppointmentsThroughLibrary)->Unit(benchmark::kMillisecond);

// Growth: one month read through the appointment cache's typed range from a
// calendar of 10,000 and of 100,000 appointments (10 % series). The month's
// own appointments are the same in both: the 10,000 around it, the other
// 90,000 spread around a date fourteen years later, so the two sizes should
// cost about the same when the query reads the index near its window. Each
// size's store is made once.
struct SizedStore {
  std::string root;
  std::shared_ptr<store::Store> store;
  explicit SizedStore(int appointments) {
    root = (std::filesystem::temp_directory_path() /
            ("dm-storebench-" + std::to_string(::getpid()) + "-" + std::to_string(appointments)))
               .string();
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    store::StoreOptions o;
    o.startWatcher = false;
    store::Status s;
    store = store::Store::Open(root + "/pim.vol", &s, o);
    store::GenerateOptions g;
    g.seed = 42;
    g.appointments = std::min(appointments, 10000);
    g.centre = 46082;  // 1 March 2026
    g.recurringShare = 0.10;
    g.tasks = 0;
    g.contacts = 0;
    if (store) store::GenerateStore(*store, g);
    if (store && appointments > 10000) {
      g.seed = 43;
      g.appointments = appointments - 10000;
      g.centre = 46082 + 14 * 365;
      store::GenerateStore(*store, g);
    }
  }
  ~SizedStore() {
    store.reset();
    std::filesystem::remove_all(root);
  }
};

SizedStore& StoreOfSize(int appointments) {
  static std::map<int, std::unique_ptr<SizedStore>> stores;
  auto& s = stores[appointments];
  if (!s) s = std::make_unique<SizedStore>(appointments);
  return *s;
}

void BM_MonthBySize(benchmark::State& state) {
  SizedStore& sized = StoreOfSize(static_cast<int>(state.range(0)));
  if (!sized.store) {
    state.SkipWithError("no store");
    return;
  }
  const double firstDay = 46082;  // 1 March 2026
  std::size_t count = 0;
  for (auto _ : state) {
    store::ItemCollection all(*sized.store, store::kFolderCalendar), month;
    if (!all.RestrictRange(firstDay, firstDay + 31, month).ok()) {
      state.SkipWithError("range refused");
      break;
    }
    month.SetIncludeRecurrences(true);
    count = month.Count();
    store::Item item;
    std::vector<store::PropValue> values;
    for (std::size_t i = 1; i <= count; ++i) {
      COutlookMobileAppointment a;
      if (month.GetProps(i, kAppointmentTags, values).ok())
        a.SetFromProps(values.data(), static_cast<int>(values.size()));
      benchmark::DoNotOptimize(a.start);
    }
  }
  state.counters["items"] = static_cast<double>(count);
}
BENCHMARK(BM_MonthBySize)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Opening the store (every check an open makes) at 10,000 and 100,000
// appointments: the same cost at both sizes after a clean close.
void BM_OpenBySize(benchmark::State& state) {
  SizedStore& sized = StoreOfSize(static_cast<int>(state.range(0)));
  const std::string path = sized.root + "/pim.vol";
  store::StoreOptions o;
  o.startWatcher = false;
  for (auto _ : state) {
    store::Status s;
    auto other = store::Store::Open(path, &s, o);
    if (!other) {
      state.SkipWithError(s.message.c_str());
      break;
    }
    benchmark::DoNotOptimize(other.get());
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK(BM_OpenBySize)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Memory: the program's lists (appointments of 42 days, tasks, contacts)
// loaded, then 1,000 store changes (saves of appointments inside the loaded
// days) handed to the lists as the program hands them. The resident memory
// after the changes against before (counters, in KiB) must not grow with
// the number of changes.
long ResidentKiB() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  long pages = 0, resident = 0;
  if (f) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

void BM_MemoryAcrossStoreChanges(benchmark::State& state) {
  BenchStore& b = Bench();
  CPimLists lists(&b.connection);
  const double first = 46082;
  lists.Appointments().RequestRange(first, first + 41, nullptr, 0, 0);
  lists.Appointments().WaitIdle(600000);
  store::ItemCollection all, month;
  b.connection.GetFolderItems(store::kFolderCalendar, nullptr, false, all);
  all.RestrictRange(first, first + 42, month);
  std::vector<store::ItemId> ids;
  for (std::size_t i = 1; i <= month.Count() && ids.size() < 50; ++i) {
    store::Item item;
    if (month.GetItem(i, item).ok() && !item.IsRecurring()) ids.push_back(item.Id());
  }
  long before = 0, after = 0;
  int changes = 0;
  for (auto _ : state) {
    before = ResidentKiB();
    for (int i = 0; i < 1000 && !ids.empty(); ++i) {
      const store::ItemId id = ids[static_cast<std::size_t>(i) % ids.size()];
      store::Item item;
      if (!b.connection.GetStore()->GetItem(id, item).ok()) continue;
      item.SetText(tag::kSubject, u"Changed " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
      if (!b.connection.GetStore()->SaveItem(item).ok()) continue;
      lists.Appointments().OnStoreChange(id, store::kMsgChangedLocal);
      ++changes;
    }
    lists.Appointments().WaitIdle(600000);
    after = ResidentKiB();
  }
  state.counters["changes"] = changes;
  state.counters["rss_before_KiB"] = static_cast<double>(before);
  state.counters["rss_after_KiB"] = static_cast<double>(after);
  state.counters["cached_items"] = lists.Appointments().ItemCount();
}
BENCHMARK(BM_MemoryAcrossStoreChanges)->Iterations(1)->Unit(benchmark::kMillisecond);

// Face one: the "Contacts Database" in file-as order, one snapshot.
void BM_ContactsDirect(benchmark::State& state) {
  BenchStore& b = Bench();
  std::size_t count = 0;
  for (auto _ : state) {
    store::Store::ReadSnapshot snapshot(*b.connection.GetStore());
    store::PropertyDatabase db;
    if (!db.Open(*b.connection.GetStore(), u"Contacts Database", tag::kFileAs, store::kSortCaseInsensitive)
             .ok()) {
      state.SkipWithError("cannot open the contacts database");
      break;
    }
    count = 0;
    std::vector<store::PropValue> values;
    for (bool ok = db.SeekFirst(); ok; ok = db.SeekNext()) {
      COutlookMobileContact c;
      if (db.Read(kContactTags, values).ok()) c.SetFromProps(values.data(), static_cast<int>(values.size()));
      ++count;
      benchmark::DoNotOptimize(c.recordId);
    }
  }
  state.counters["contacts"] = static_cast<double>(count);
}
BENCHMARK(BM_ContactsDirect)->Unit(benchmark::kMillisecond);

// Face two: the contacts folder's item collection sorted by file-as.
void BM_ContactsObjectModel(benchmark::State& state) {
  BenchStore& b = Bench();
  std::size_t count = 0;
  for (auto _ : state) {
    store::ItemCollection items;
    b.connection.GetFolderItems(store::kFolderContacts, u"[FileAs]", false, items);
    count = items.Count();
    std::vector<store::PropValue> values;
    for (std::size_t i = 1; i <= count; ++i) {
      COutlookMobileContact c;
      if (items.GetProps(i, kContactTags, values).ok())
        c.SetFromProps(values.data(), static_cast<int>(values.size()));
      benchmark::DoNotOptimize(c.recordId);
    }
  }
  state.counters["contacts"] = static_cast<double>(count);
}
BENCHMARK(BM_ContactsObjectModel)->Unit(benchmark::kMillisecond);

}  // namespace
