// Fuzzes the settings file reader: arbitrary bytes as "daymire.dat" read into
// the full settings store, then written and read back; the second reading must
// give the same file again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/locale/Locale.h"
#include "settings/SettingsStore.h"

namespace {
CSettingsStore& Store() {
  static CSettingsStore* store = [] {
    plat::locale::SetCurrentLocale("en-US");
    auto* s = new CSettingsStore;
    s->SetTextSource([](int) { return std::u16string(); });
    CSettingsEnvironment env;
    env.datePicture = [](int type) { return std::u16string(u"MMM yyyy"); };
    s->SetUp(u"\\daymire.dat", u"1.0", env);
    return s;
  }();
  return *store;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CSettingsStore& store = Store();
  store.ResetById(0);
  store.LoadFromText(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string first = store.SaveToBytes();
  store.ResetById(0);
  store.LoadFromText(first);
  if (store.SaveToBytes() != first) std::abort();  // the written file must read back unchanged
  return 0;
}
