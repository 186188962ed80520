/*
 * Holds the loaded language module behind a shared pointer guarded by a mutex. Loading builds a
 * new, never-changed Module and swaps it in. Readers copy the pointer under the lock and then read
 * the table without the lock, so a reader keeps an older module alive through a swap or a free. A
 * load tries the requested language, then its main form, then the fallback language.
 */
#include "base/Language.h"

#include <memory>
#include <mutex>

#include "platform/device/Device.h"
#include "platform/locale/Locale.h"
#include "platform/resources/StringTable.h"
#include "platform/text/Utf.h"

namespace {

struct Module {
  plat::resources::StringTable table;
  std::uint16_t languageId = 0;
  CeString path;
};

std::mutex g_moduleLock;
std::shared_ptr<const Module> g_module;

std::shared_ptr<const Module> CurrentModule() {
  // Only the pointer copy is locked; the table is read afterwards without the lock because Module
  // is const.
  std::lock_guard<std::mutex> lock(g_moduleLock);
  return g_module;
}

std::shared_ptr<const Module> TryLoad(const CeString& folder, std::uint16_t languageId, std::string* reason) {
  CeString path = folder;
  path.Append(LanguageModuleName(languageId));
  std::string why;
  auto table = plat::resources::StringTable::Load(path.View(), &why);
  if (!table) {
    if (reason) {
      // Failures gather in reason, separated by "; ", one entry per path tried.
      if (!reason->empty()) *reason += "; ";
      *reason += plat::ToUtf8(path.View()) + ": " + why;
    }
    return nullptr;
  }
  auto module = std::make_shared<Module>();
  module->table = std::move(*table);
  module->languageId = languageId;
  module->path = path;
  return module;
}

}  // namespace

CeString LanguageModuleName(std::uint16_t languageId) {
  CeString name;
  name.Format(u"Daymire.exe.%04x.mui", static_cast<unsigned>(languageId));
  return name;
}

bool LoadLanguageModule(const CeString& programFolder, std::uint16_t languageId, std::string* reason) {
  if (reason) reason->clear();
  std::shared_ptr<const Module> module = TryLoad(programFolder, languageId, reason);
  // Keeps the primary-language bits and sets the sublanguage bits to 0x0400: 0x0C07 gives 0x0407.
  // This attempt passes no reason, so its failure is not reported.
  const std::uint16_t mainForm = static_cast<std::uint16_t>(0x0400 | (languageId & 0x3FF));
  // The main form is skipped when it equals the request or the fallback, which is tried next
  // anyway.
  if (!module && mainForm != languageId && mainForm != kFallbackLanguage)
    module = TryLoad(programFolder, mainForm, nullptr);
  if (!module && languageId != kFallbackLanguage) module = TryLoad(programFolder, kFallbackLanguage, reason);
  std::lock_guard<std::mutex> lock(g_moduleLock);
  // When every attempt fails, this stores null and replaces any module loaded before, so texts
  // then read as their fallbacks.
  g_module = module;
  return module != nullptr;
}

std::uint16_t DeviceLanguage() {
  const auto& device = plat::device::Current();
  if (!device.languageFixed) {
    // A result of 0 means the environment names no language, and the profile's languages are used.
    if (const std::uint16_t desktop =
            plat::locale::LanguageIdOfLocale(plat::locale::EnvironmentMessagesLocaleId()))
      return desktop;
  }
  return device.userLanguage ? device.userLanguage
         : device.systemLanguage ? device.systemLanguage
                                 : device.defaultLanguage;
}

bool LoadDeviceLanguageModule(const CeString& programFolder, std::string* reason) {
  return LoadLanguageModule(programFolder, DeviceLanguage(), reason);
}

void FreeLanguageModule() {
  std::lock_guard<std::mutex> lock(g_moduleLock);
  g_module.reset();
}

bool LanguageModuleLoaded() { return CurrentModule() != nullptr; }

std::uint16_t LanguageModuleId() {
  const auto module = CurrentModule();
  return module ? module->languageId : 0;
}

CeString LanguageModulePath() {
  const auto module = CurrentModule();
  return module ? module->path : CeString();
}

CeString LoadText(std::uint32_t id, const char16_t* fallback) {
  const auto module = CurrentModule();
  if (module) {
    // An id the module lacks also gives the fallback.
    if (const std::u16string* text = module->table.Find(id)) return CeString(std::u16string_view(*text));
  }
  return fallback ? CeString(fallback) : CeString();
}
