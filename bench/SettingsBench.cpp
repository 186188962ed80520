// Reading and writing the settings file: the full store of 173 options parsed
// from and written to bytes in memory, and a save and load through the device
// file system.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/fs/DeviceFs.h"
#include "platform/locale/Locale.h"
#include "settings/SettingsStore.h"

namespace {

void SetUpStore(CSettingsStore& store) {
  plat::locale::SetCurrentLocale("en-US");
  store.SetTextSource([](int) { return std::u16string(u"text"); });
  CSettingsEnvironment env;
  env.datePicture = [](int) { return std::u16string(u"MMM yyyy"); };
  store.SetUp(u"\\daymire.dat", u"1.0", env);
}

void BM_SettingsParse(benchmark::State& state) {
  CSettingsStore store;
  SetUpStore(store);
  const std::string bytes = store.SaveToBytes();
  for (auto _ : state) {
    store.ResetById(0);
    benchmark::DoNotOptimize(store.LoadFromText(bytes));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_SettingsParse);

void BM_SettingsWrite(benchmark::State& state) {
  CSettingsStore store;
  SetUpStore(store);
  for (auto _ : state) benchmark::DoNotOptimize(store.SaveToBytes());
}
BENCHMARK(BM_SettingsWrite);

void BM_SettingsSaveLoadFile(benchmark::State& state) {
  auto root = std::filesystem::temp_directory_path() / "dm_settings_bench";
  std::filesystem::create_directories(root);
  plat::fs::SetRoot(root.string());
  CSettingsStore store;
  SetUpStore(store);
  for (auto _ : state) {
    store.Save();
    benchmark::DoNotOptimize(store.Load());
  }
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_SettingsSaveLoadFile);

}  // namespace
