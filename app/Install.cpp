/*
 * Installs the shipped language modules, icons and themes into the program's folder and tracks
 * them with a marker. InstallMarkerText hashes the name and bytes of every shipped file into a
 * fingerprint and joins it with the version. InstallProgramFiles compares that text with the
 * program file's contents and returns early when they match. Otherwise it writes the modules, then
 * the icons, then the themes, and the marker last.
 */
#include "app/Install.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "base/Version.h"
#include "platform/fs/DeviceFs.h"
#include "platform/resources/StringTable.h"
#include "platform/text/Utf.h"

namespace {

std::uint64_t Fnv1a(std::uint64_t hash, const std::string& bytes) {
  // Each byte is XORed into the hash, which is then multiplied, wrapping modulo 2^64. Feeding each
  // file's name and then its bytes means a change of any name, content or order changes the
  // result.
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

bool WriteShipped(const std::u16string& folder, const std::vector<plat::resources::ShippedFile>& files,
                  std::string* detail) {
  // Stops at the first file that cannot be written; files written before it stay in place.
  for (const auto& file : files) {
    const std::u16string target = folder + plat::FromUtf8(file.name);
    if (!plat::fs::WriteFileAtomic(target, file.bytes)) {
      if (detail) *detail = "cannot write " + plat::ToUtf8(target);
      return false;
    }
  }
  return true;
}

}  // namespace

std::string InstallMarkerText() {
  std::uint64_t hash = 1469598103934665603ull;
  for (const auto& files : {plat::resources::ShippedLanguageModules(), plat::resources::ShippedIcons(),
                            plat::resources::ShippedThemes()}) {
    for (const auto& file : files) {
      hash = Fnv1a(hash, file.name);
      hash = Fnv1a(hash, file.bytes);
    }
  }
  char fingerprint[32];
  // Sixteen zero-padded hex digits hold all 64 bits.
  std::snprintf(fingerprint, sizeof fingerprint, "%016llx", static_cast<unsigned long long>(hash));
  return "Daymire " + plat::ToUtf8(VersionText().View()) + "\r\nresources " + fingerprint + "\r\n";
}

InstallResult InstallProgramFiles(const CeString& programFile, std::string* detail) {
  const std::u16string_view file = programFile.View();
  const std::size_t slash = file.rfind(u'\\');
  if (slash == std::u16string_view::npos) {
    if (detail) *detail = "no program folder";
    return InstallResult::Failed;
  }
  // The folder keeps its trailing backslash: \Program Files\Daymire\Daymire.exe gives \Program
  // Files\Daymire\.
  const std::u16string folder(file.substr(0, slash + 1));
  const std::string marker = InstallMarkerText();
  if (const auto current = plat::fs::ReadFile(file); current && *current == marker) {
    return InstallResult::UpToDate;
  }
  const auto modules = plat::resources::ShippedLanguageModules();
  // Without modules nothing is written; empty icon or theme lists are accepted.
  if (modules.empty()) {
    if (detail) *detail = "no language modules in " + plat::resources::ShippedDir() + "/lang";
    return InstallResult::Failed;
  }
  // The result of making folders is not checked; a folder that could not be made shows up as a
  // failed write.
  plat::fs::CreateDirectories(folder);
  if (!WriteShipped(folder, modules, detail)) return InstallResult::Failed;
  // The program's own icon set lives in the Icons folder itself; further sets
  // are its sub-folders and are never touched here.
  const auto icons = plat::resources::ShippedIcons();
  const std::u16string iconFolder = folder + u"Icons\\";
  plat::fs::CreateDirectories(iconFolder);
  if (!WriteShipped(iconFolder, icons, detail)) return InstallResult::Failed;
  // The shipped themes, each a folder of the Themes folder; the user's own
  // themes and the backup "My Backup" are never touched.
  const auto themes = plat::resources::ShippedThemes();
  for (const auto& theme : themes) {
    std::u16string target = folder + u"Themes\\" + plat::FromUtf8(theme.name);
    // Theme names use forward slashes, which become backslashes here, and the folder up to the
    // last one is made: Blue/theme.txt is written under Themes\Blue\.
    std::replace(target.begin(), target.end(), u'/', u'\\');
    plat::fs::CreateDirectories(target.substr(0, target.rfind(u'\\') + 1));
    if (!plat::fs::WriteFileAtomic(target, theme.bytes)) {
      if (detail) *detail = "cannot write " + plat::ToUtf8(target);
      return InstallResult::Failed;
    }
  }
  // The marker last: an interrupted install is done again at the next start.
  if (!plat::fs::WriteFileAtomic(file, marker)) {
    if (detail) *detail = "cannot write " + plat::ToUtf8(file);
    return InstallResult::Failed;
  }
  // On success, detail carries the counts written instead of an error.
  if (detail) *detail = std::to_string(modules.size()) + " language modules, " + std::to_string(icons.size()) + " icons, " +
                        std::to_string(themes.size()) + " theme files";
  return InstallResult::Installed;
}
