// Conversions the store and the views run per item: OLE dates, file times
// through the time zone, the clock, code pages.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/text/CodePage.h"
#include "platform/time/Clock.h"
#include "platform/time/Time.h"

namespace {

// Each pass writes t back from d + 0.25, so t moves six hours ahead every iteration and never
// converts the same value twice.
void BM_OleRoundTrip(benchmark::State& state) {
  plat::LocalTime t = *plat::ParseIsoLocal("2024-03-11T09:37:05");
  plat::OleDate d = 0;
  for (auto _ : state) {
    plat::ToOleDate(t, d);
    plat::FromOleDate(d + 0.25, t);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_OleRoundTrip);

void BM_LocalToFileTime(benchmark::State& state) {
  // The zone is set before timing because the conversion depends on it.
  plat::SetTimeZone("Europe/Berlin");
  const plat::LocalTime t = *plat::ParseIsoLocal("2024-03-11T09:37:05");
  plat::FileTime ft = 0;
  for (auto _ : state) {
    plat::LocalToFileTime(t, ft);
    benchmark::DoNotOptimize(ft);
  }
}
BENCHMARK(BM_LocalToFileTime);

void BM_FileTimeToLocal(benchmark::State& state) {
  plat::SetTimeZone("Europe/Berlin");
  plat::FileTime ft = 133546000000000000ull;
  plat::LocalTime t;
  for (auto _ : state) {
    plat::FileTimeToLocal(ft, t);
    // Moving one second per pass gives every call a new instant.
    ft += plat::kFileTimePerSecond;
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_FileTimeToLocal);

void BM_ClockNowReal(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(plat::Clock::Now());
}
BENCHMARK(BM_ClockNowReal);

void BM_TickCount(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(plat::Clock::TickCount());
}
BENCHMARK(BM_TickCount);

void BM_ToCodePage(benchmark::State& state) {
  // The argument is the code page: 1252, 932 or 1251.
  const unsigned page = static_cast<unsigned>(state.range(0));
  const std::u16string line = u"[03/11/24 09:37:05]\tLoaded 1234 tasks \u65e5\u672c caf\u00e9";
  for (auto _ : state) benchmark::DoNotOptimize(plat::ToCodePage(line, page));
  // Counts the input as UTF-16, two bytes per code unit.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size() * 2));
}
BENCHMARK(BM_ToCodePage)->Arg(1252)->Arg(932)->Arg(1251);

}  // namespace
