// dmtool settings: the settings store and "daymire.dat" of the device root.
//   dmtool settings               load the file (if any) and write it whole again
//   dmtool settings list          key<TAB>value for every option in file order
//   dmtool settings get KEY       the value as the file holds it
//   dmtool settings set KEY VALUE set one value (file form, "||" for line breaks) and save
#include <cstdio>

#include "app/Install.h"
#include "app/SettingsEnvironment.h"
#include "base/DataFolders.h"
#include "base/FontSet.h"
#include "base/Language.h"
#include "base/Version.h"
#include "integration/DeviceInfo.h"
#include "platform/device/Device.h"
#include "platform/fs/DeviceFs.h"
#include "platform/text/Utf.h"
#include "settings/SettingsStore.h"
#include "tools/dmtool/Subcommand.h"
#include "views/DateTimeFormat.h"

namespace {

std::string Utf8(std::u16string_view text) { return plat::ToUtf8(text); }

// The program's set-up of the settings store, as at start-up.
void SetUpStore(CSettingsStore& store, CDataFolders& folders) {
  const std::u16string programFile = plat::fs::ProgramFilePath();
  folders.BuildPaths(programFile.c_str());
  plat::fs::CreateDirectories(folders.FolderPath(CDataFolders::kProgram).View());
  InstallProgramFiles(CeString(programFile.c_str()));
  LoadLanguageModule(folders.FolderPath(CDataFolders::kProgram), plat::device::Current().userLanguage);

  const CDeviceInfo device;
  const CSettingsEnvironment env = MakeSettingsEnvironment(device, folders);
  store.SetUp(std::u16string(folders.DataFile(CDataFolders::kSettingsFile).View()),
              std::u16string(VersionText().View()), env);
  store.SetDeviceLine(std::u16string(device.Description().View()));
}

int RunSettings(const dmtool::GlobalOptions& options, const dmtool::Args& args) {
  // Without arguments the file is written anew, with "set" changed.
  if (args.empty() || args[0] == "set") {
    if (const int rc = dmtool::NeedRoot(options, args.empty() ? "settings" : "settings set"); rc != 0) return rc;
  }
  CDataFolders folders;
  CSettingsStore store;
  SetUpStore(store, folders);
  const bool loaded = store.Load();
  const std::string path = plat::fs::ToLinuxPath(store.Path());
  if (store.Damaged()) std::fprintf(stderr, "dmtool: %s had lines that could not be read\n", path.c_str());

  if (args.empty()) {
    if (!store.Save()) {
      std::fprintf(stderr, "dmtool: could not write %s\n", path.c_str());
      return 1;
    }
    std::printf("file: %s\n", path.c_str());
    std::printf("loaded: %s\n", loaded ? "yes" : "no");
    std::printf("options: %d\n", store.Count());
    return 0;
  }
  const std::string& verb = args[0];
  if (verb == "list" && args.size() == 1) {
    for (int i = 0; i < store.Count(); ++i) {
      const COption* o = store.OptionAt(i);
      std::printf("%s\t%s\n", Utf8(o->Key()).c_str(), Utf8(COptionStore::FileValue(*o)).c_str());
    }
    return 0;
  }
  if (verb == "get" && args.size() == 2) {
    const COption* o = store.FindByKey(plat::FromUtf8(args[1]));
    if (!o) {
      std::fprintf(stderr, "dmtool: no option '%s'\n", args[1].c_str());
      return 1;
    }
    std::printf("%s\n", Utf8(COptionStore::FileValue(*o)).c_str());
    return 0;
  }
  if (verb == "set" && args.size() == 3) {
    const std::u16string key = plat::FromUtf8(args[1]);
    if (!store.FindByKey(key)) {
      std::fprintf(stderr, "dmtool: no option '%s'\n", args[1].c_str());
      return 1;
    }
    if (!store.SetFromText(key, plat::FromUtf8(args[2]))) {
      std::fprintf(stderr, "dmtool: '%s' is not a value of %s\n", args[2].c_str(), args[1].c_str());
      return 1;
    }
    if (!store.Save()) {
      std::fprintf(stderr, "dmtool: could not write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s\n", Utf8(COptionStore::FileValue(*store.FindByKey(key))).c_str());
    return 0;
  }
  return dmtool::UsageError("settings [list | get KEY | set KEY VALUE]");
}

}  // namespace

DMTOOL_SUBJECT("settings", "[list | get KEY | set KEY VALUE]: the settings file daymire.dat", RunSettings);
