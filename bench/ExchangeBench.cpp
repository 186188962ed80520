// Reading and writing exchange files: iCalendar (libical's large test calendar
// when present, and a generated 10,000-event file) and vCards.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pim/exchange/Exporter.h"
#include "pim/exchange/Importer.h"
#include "pim/exchange/SampleCalendar.h"
#include "pim/exchange/VCard.h"
#include "platform/ical/Ical.h"

namespace {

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
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_IcalReadGenerated10k)->Unit(benchmark::kMillisecond);

void BM_IcalReadLarge(benchmark::State& state) {
  const std::filesystem::path path = "/work/shared/data/large.ics";
  if (!std::filesystem::exists(path)) {
    state.SkipWithError("large.ics not present");
    return;
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  plat::SetTimeZone("Europe/Berlin");
  for (auto _ : state) {
    plat::ical::ReadResult r = plat::ical::Read(text);
    benchmark::DoNotOptimize(r.items.size());
  }
}
BENCHMARK(BM_IcalReadLarge)->Unit(benchmark::kMillisecond);

void BM_IcalWrite10k(benchmark::State& state) {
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
    c.firstName = u"First" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
    c.lastName = u"Last";
    c.fileAs = c.lastName + u", " + c.firstName;
    c.email[0] = u"someone@example.com";
    c.mobile = u"+1 555 0100";
    c.homeAddress.street = u"Main Street 1";
    c.homeAddress.city = u"Springfield";
    c.notes = u"Notes with a line\nbreak";
  }
  const std::string text = WriteVCards(contacts, VCardVersion::k30);
  for (auto _ : state) {
    VCardReadResult r = ReadVCards(text);
    std::string again = WriteVCards(r.contacts, VCardVersion::k30);
    benchmark::DoNotOptimize(again.size());
  }
}
BENCHMARK(BM_VCardReadWrite1000)->Unit(benchmark::kMillisecond);

// The whole 10,000-event file into a new store (each item one transaction),
// then its export.
void BM_ImportGenerated10k(benchmark::State& state) {
  const std::string& text = Sample10k();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("dm-exchangebench-" + std::to_string(::getpid()));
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
    ImportFileReport r = CExchangeImporter(*s).ImportBytes(text, "sample.ics");
    state.counters["appointments"] = r.appointments;
    state.counters["skipped"] = static_cast<double>(r.skipped.size());
    state.PauseTiming();
    ExportReport er;
    const auto t0 = std::chrono::steady_clock::now();
    const std::string out = ExportText(*s, {}, er);
    state.counters["export_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.ResumeTiming();
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ImportGenerated10k)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
