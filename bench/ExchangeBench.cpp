// Reading and writing exchange files: iCalendar (libical's large test calendar
// when present, and a generated 10,000-event file) and vCards.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pim/PimLists.h"
#include "pim/exchange/Exporter.h"
#include "pim/exchange/Importer.h"
#include "pim/exchange/VCard.h"
#include "platform/fs/DeviceFs.h"
#include "platform/ical/Ical.h"
#include "tools/support/Agenda.h"
#include "tools/support/SampleCalendar.h"

namespace {

// The text is built once. The time zone is set inside the initialiser before the text is
// generated, so the zone is set by whichever benchmark calls this first, and later calls leave it
// unchanged.
const std::string& Sample10k() {
  static const std::string text = [] {
    plat::SetTimeZone("Europe/Berlin");
    return MakeSampleCalendar(10000);
  }();
  return text;
}

void BM_IcalReadGenerated10k(benchmark::State& state) {
  const std::string& text = Sample10k();
  for (auto _ : state) {
    plat::ical::ReadResult r = plat::ical::Read(text);
    benchmark::DoNotOptimize(r.items.size());
  }
  // Multiplying the text's length by the iteration count lets the report show a read rate in bytes
  // per second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_IcalReadGenerated10k)->Unit(benchmark::kMillisecond);

void BM_IcalReadLarge(benchmark::State& state) {
  const std::filesystem::path path = "/work/shared/data/large.ics";
  // When the file is missing, this benchmark is skipped with a message and the others still run.
  if (!std::filesystem::exists(path)) {
    state.SkipWithError("large.ics not present");
    return;
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  // This benchmark does not go through Sample10k, so it sets the same time zone itself before
  // parsing.
  plat::SetTimeZone("Europe/Berlin");
  for (auto _ : state) {
    plat::ical::ReadResult r = plat::ical::Read(text);
    benchmark::DoNotOptimize(r.items.size());
  }
}
BENCHMARK(BM_IcalReadLarge)->Unit(benchmark::kMillisecond);

void BM_IcalWrite10k(benchmark::State& state) {
  // The file is parsed once outside the loop, so only Write is timed.
  const plat::ical::ReadResult r = plat::ical::Read(Sample10k());
  for (auto _ : state) {
    std::string text = plat::ical::Write(r.items);
    benchmark::DoNotOptimize(text.size());
  }
}
BENCHMARK(BM_IcalWrite10k)->Unit(benchmark::kMillisecond);

void BM_VCardReadWrite1000(benchmark::State& state) {
  std::vector<VCardContact> contacts(1000);
  for (int i = 0; i < 1000; ++i) {
    VCardContact& c = contacts[i];
    // First names cycle through 26 letters: i = 27 gives 27 % 26 = 1, so "FirstB", and fileAs
    // becomes "Last, FirstB".
    c.firstName = u"First" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
    c.lastName = u"Last";
    c.fileAs = c.lastName + u", " + c.firstName;
    c.email[0] = u"someone@example.com";
    c.mobile = u"+1 555 0100";
    c.homeAddress.street = u"Main Street 1";
    c.homeAddress.city = u"Springfield";
    // The notes contain a line break, which the vCard 3.0 text must carry in escaped form.
    c.notes = u"Notes with a line\nbreak";
  }
  // The text is written once. Each iteration then reads it and writes it again, so each iteration
  // times one full round trip.
  const std::string text = WriteVCards(contacts, VCardVersion::k30);
  for (auto _ : state) {
    VCardReadResult r = ReadVCards(text);
    std::string again = WriteVCards(r.contacts, VCardVersion::k30);
    benchmark::DoNotOptimize(again.size());
  }
}
BENCHMARK(BM_VCardReadWrite1000)->Unit(benchmark::kMillisecond);

// The whole 10,000-event file into a new store (write batches of 500 items),
// then its export.
void BM_ImportGenerated10k(benchmark::State& state) {
  const std::string& text = Sample10k();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("dm-exchangebench-" + std::to_string(::getpid()));
  // Each iteration opens a new store file (s0.vol, s1.vol, ...), so an import never lands in a
  // store that already holds items. Opening the store is kept outside the timed part.
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::create_directories(dir);
    plat::store::Status st;
    plat::store::StoreOptions o;
    o.startWatcher = false;
    auto s = plat::store::Store::Open((dir / ("s" + std::to_string(run++) + ".vol")).string(), &st, o);
    if (!s) {
      state.SkipWithError(st.message.c_str());
      break;
    }
    state.ResumeTiming();
    // The counters are overwritten on each iteration, so the report shows the last import.
    ImportFileReport r = CExchangeImporter(*s).ImportBytes(text, "sample.ics");
    state.counters["appointments"] = r.appointments;
    state.counters["skipped"] = static_cast<double>(r.skipped.size());
    state.PauseTiming();
    ExportReport er;
    // Timing is paused around the export, so the export is measured by hand with a steady clock
    // and reported as export_ms.
    const auto t0 = std::chrono::steady_clock::now();
    const std::string out = ExportText(*s, {}, er);
    state.counters["export_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.ResumeTiming();
  }
  std::filesystem::remove_all(dir);
}
// A single iteration runs one import and one export.
BENCHMARK(BM_ImportGenerated10k)->Unit(benchmark::kSecond)->Iterations(1);

// `dmtool agenda` on the 10,000-event store (imported once into a device root
// of its own): per iteration a new connection and new lists, the days loaded
// through the appointment cache and gathered day by day (GatherDay), from
// Monday 4 March 2024 (inside the generated year).
struct TempRoot {
  std::string path;
  // The error_code overload keeps a failed removal from throwing while statics are destroyed at
  // exit.
  ~TempRoot() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

// The import runs once, on the first call, into the default store under a root of its own. The
// import runs only when the store opens.
const std::string& AgendaRoot() {
  static const TempRoot root = [] {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("dm-exchangebench-agenda-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    plat::fs::SetRoot(dir.string());
    plat::store::Status st;
    plat::store::StoreOptions o;
    o.startWatcher = false;
    auto store = plat::store::Store::Open(plat::store::Store::DefaultPath(), &st, o);
    if (store) CExchangeImporter(*store).ImportBytes(Sample10k(), "sample.ics");
    return TempRoot{dir.string()};
  }();
  return root.path;
}

void BM_Agenda10k(benchmark::State& state) {
  const std::string& text = Sample10k();  // sets the time zone first
  benchmark::DoNotOptimize(text.size());
  // The root is set here on every run, because AgendaRoot sets it only on its first call and other
  // benchmarks may have moved it since.
  plat::fs::SetRoot(AgendaRoot());
  plat::LocalTime monday;
  monday.year = 2024;
  monday.month = 3;
  monday.day = 4;
  double first = 0;
  plat::ToOleDate(monday, first);
  // The argument is the number of days: 7 or 42, from the registration.
  const int days = static_cast<int>(state.range(0));
  std::size_t lines = 0;
  for (auto _ : state) {
    // The connection and lists are made inside the loop, so each iteration pays for the logon, the
    // range load and the gathering.
    CPimConnection c;
    if (!c.Logon(nullptr, false, nullptr, 0, nullptr)) {
      state.SkipWithError("cannot open the store");
      break;
    }
    CPimLists lists(&c);
    std::vector<std::string> out;
    std::string error;
    if (!ListAgenda(lists, first, days, out, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    lines = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  // The line count comes from the last iteration.
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_Agenda10k)->Arg(7)->Arg(42)->Unit(benchmark::kMillisecond);

// The same days gathered again from lists that already hold them (what a view
// does when it repaints): GatherDay and the line texts only.
void BM_AgendaGatherLoaded10k(benchmark::State& state) {
  const std::string& text = Sample10k();
  benchmark::DoNotOptimize(text.size());
  plat::fs::SetRoot(AgendaRoot());
  plat::LocalTime monday;
  monday.year = 2024;
  monday.month = 3;
  monday.day = 4;
  double first = 0;
  plat::ToOleDate(monday, first);
  const int days = static_cast<int>(state.range(0));
  // The connection and lists are made once. The untimed ListAgenda call below loads the days, so
  // the timed calls gather from lists that already hold them.
  CPimConnection c;
  if (!c.Logon(nullptr, false, nullptr, 0, nullptr)) {
    state.SkipWithError("cannot open the store");
    return;
  }
  CPimLists lists(&c);
  std::vector<std::string> out;
  std::string error;
  if (!ListAgenda(lists, first, days, out, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    if (!ListAgenda(lists, first, days, out, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  // The same vector is reused by every call, so the counter shows the final call's line count.
  state.counters["lines"] = static_cast<double>(out.size());
}
BENCHMARK(BM_AgendaGatherLoaded10k)->Arg(7)->Arg(42)->Unit(benchmark::kMillisecond);

}  // namespace
