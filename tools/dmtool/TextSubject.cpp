// dmtool text ID [--lang XXXX]: a language text by string id, as the program
// loads it: from the language's module, else from the English module, and
// which module it came from. Installs the shipped modules into the device
// when they are missing there.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "app/Install.h"
#include "base/Language.h"
#include "platform/device/Device.h"
#include "platform/fs/DeviceFs.h"
#include "platform/resources/StringTable.h"
#include "platform/text/Utf.h"
#include "tools/dmtool/Subcommand.h"

namespace {

// Parses an unsigned number in the given base into out. It rejects an empty text and a leading
// sign, since strtoul would accept "-1" and wrap it. It also rejects trailing characters, a range
// error and any value above max. Example: "0409" in base 16 gives 0x409; "12x" fails because end
// stops at 'x'.
bool ParseNumber(const std::string& text, int base, unsigned long max, unsigned long& out) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  char* end = nullptr;
  // strtoul sets errno only on an error, so a value left from an earlier call would make a good
  // number fail.
  errno = 0;
  out = std::strtoul(text.c_str(), &end, base);
  return *end == 0 && errno == 0 && out <= max;
}

// Reads the arguments in any order: one decimal string id, plus an optional --lang with a hex
// language id. A second number is a usage error, because haveId is already set.
int RunText(const dmtool::GlobalOptions&, const dmtool::Args& args) {
  unsigned long id = 0, lang = 0;
  bool haveId = false, haveLang = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--lang") {
      // ++i takes the value, so the loop does not read it again as an id.
      if (i + 1 >= args.size() || !ParseNumber(args[++i], 16, 0xFFFF, lang)) {
        return dmtool::UsageError("--lang needs a language id of four hexadecimal digits");
      }
      haveLang = true;
    } else if (!haveId && ParseNumber(args[i], 10, 65535, id)) {
      haveId = true;
    } else {
      return dmtool::UsageError("text needs a string id from 0 to 65535: '" + args[i] + "'");
    }
  }
  if (!haveId) return dmtool::UsageError("text needs a string id");
  if (!haveLang) lang = plat::device::Current().userLanguage;

  const CeString programFile{std::u16string_view(plat::fs::ProgramFilePath())};
  std::string detail;
  // A failed install is reported but does not stop the lookup, which then uses whatever modules
  // the folder holds.
  if (InstallProgramFiles(programFile, &detail) == InstallResult::Failed) {
    std::fprintf(stderr, "dmtool: install failed: %s\n", detail.c_str());
  }
  const std::u16string_view file = programFile.View();
  // The folder keeps its trailing backslash. With no backslash, rfind gives npos, npos + 1 wraps
  // to 0, and the folder is empty.
  const CeString folder(file.substr(0, file.rfind(u'\\') + 1));

  // The English text stands in for a text the language lacks.
  std::string reason;
  CeString english;
  // The English text is read directly from its module's string table so it can be given to
  // LoadText as the fallback. When the table or the id is missing, english stays empty and no
  // fallback is passed.
  if (auto table = plat::resources::StringTable::Load(std::u16string(folder.View()) + std::u16string(LanguageModuleName(0x0409).View()), &reason)) {
    if (const auto* text = table->Find(id)) english = CeString(std::u16string_view(*text));
  }
  if (!LoadLanguageModule(folder, static_cast<std::uint16_t>(lang), &reason)) {
    std::printf("id: %lu\nlanguage: %04lx\nmodule: none\nreason: %s\n", id, lang, reason.c_str());
    return 1;
  }
  const CeString text = LoadText(static_cast<std::uint32_t>(id), english.IsEmpty() ? nullptr : english.c_str());
  const CeString own = LoadText(static_cast<std::uint32_t>(id));
  // Example: own is empty and English has "Save", so text is "Save" and the source is "fallback
  // 0409". When both are empty, "missing" is printed.
  const bool fromModule = !own.IsEmpty() || text.IsEmpty();
  std::printf("id: %lu\n", id);
  std::printf("language: %04lx\n", lang);
  std::printf("module: %04x %s\n", LanguageModuleId(), plat::ToUtf8(LanguageModulePath().View()).c_str());
  std::printf("source: %s\n", text.IsEmpty() ? "missing" : fromModule ? "module" : "fallback 0409");
  std::printf("text: %s\n", plat::ToUtf8(text.View()).c_str());
  // The module is freed only after it is printed, because LanguageModuleId and LanguageModulePath
  // describe the loaded module.
  FreeLanguageModule();
  return text.IsEmpty() ? 1 : 0;
}

}  // namespace

DMTOOL_SUBJECT("text", "ID [--lang XXXX]: a language text by id, with the fallback and its module", RunText);
