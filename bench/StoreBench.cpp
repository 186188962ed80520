// The PIM store as the lists read it: a month of appointments out of a large
// calendar (recurring series expanded inside the month), and a full contact
// list read through each face of the store, into the program's wrappers.
//
// The stores are generated once per run (plat::store::GenerateStore) in a
// folder under the system's temporary folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "pim/PimConnection.h"
#include "pim/PimItem.h"
#include "platform/fs/DeviceFs.h"
#include "platform/store/ItemCollection.h"
#include "platform/store/PropertyDatabase.h"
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
    root = (std::filesystem::temp_directory_path() / ("dm-storebench-" + std::to_string(::getpid()))).string();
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
    tag::kStart,      tag::kEnd,     tag::kAllDay,   tag::kBusyStatus,    tag::kReminderSet, tag::kIsRecurring,
    tag::kDuration,   tag::kCategories, tag::kSubject, tag::kLocation,   tag::kMeetingStatus, tag::kSensitivity};

// The contact list's tags with its start-up flags (file-as, default
// communication, the communication fields).
const std::vector<store::PropTag> kContactTags = {
    tag::kRecordId, tag::kFileAs, tag::kDefaultCommunication, 0x0090001F, 0x0091001F, 0x0092001F,
    0x0093001F,     0x0094001F,   0x0095001F,  0x0096001F,    0x0097001F, 0x0098001F,
    0x0099001F,     0x009A001F,   0x009D001F,  0x009E001F,    0x009F001F, 0x00A0001F,
    0x00A1001F,     0x10A2001F,   0x10A3001F,  0x009B001F,    0x009C001F, 0x00A7001F};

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

// Face one: the "Contacts Database" in file-as order, one snapshot.
void BM_ContactsDirect(benchmark::State& state) {
  BenchStore& b = Bench();
  std::size_t count = 0;
  for (auto _ : state) {
    store::Store::ReadSnapshot snapshot(*b.connection.GetStore());
    store::PropertyDatabase db;
    if (!db.Open(*b.connection.GetStore(), u"Contacts Database", tag::kFileAs, store::kSortCaseInsensitive).ok()) {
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
      if (items.GetProps(i, kContactTags, values).ok()) c.SetFromProps(values.data(), static_cast<int>(values.size()));
      benchmark::DoNotOptimize(c.recordId);
    }
  }
  state.counters["contacts"] = static_cast<double>(count);
}
BENCHMARK(BM_ContactsObjectModel)->Unit(benchmark::kMillisecond);

}  // namespace
