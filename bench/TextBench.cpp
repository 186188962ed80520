// Formatting and conversion run on every painted line: keep them cheap.
#include <benchmark/benchmark.h>

#include "platform/text/Print.h"
#include "platform/text/Utf.h"

// The formatted stamp "[03/11/2024 09:37:05]" is 21 characters and fits the 64-character buffer.
// With %02d, 2024 still prints all four digits, because the width is only a minimum.
static void BM_PrintTimeStamp(benchmark::State& state) {
  char16_t buffer[64];
  for (auto _ : state) {
    benchmark::DoNotOptimize(plat::Print(buffer, 64, u"[%02d/%02d/%02d %02d:%02d:%02d]", 3, 11, 2024, 9, 37, 5));
  }
}
BENCHMARK(BM_PrintTimeStamp);

static void BM_Utf8RoundTrip(benchmark::State& state) {
  // The en dash takes three UTF-8 bytes and ü takes two, so both conversion directions handle
  // multibyte sequences.
  const std::u16string text = u"Team meeting \u2013 Konferenzraum M\u00fcnchen";
  for (auto _ : state) benchmark::DoNotOptimize(plat::FromUtf8(plat::ToUtf8(text)));
}
BENCHMARK(BM_Utf8RoundTrip);
