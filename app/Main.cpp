// daymire: the program. For now the frame's first steps: choose the device
// root, profile and clock, install the program files into the device when
// needed, load the language module, build the data paths and create the data
// folders, then report what was done and end.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/DataFolders.h"
#include "app/Install.h"
#include "app/Language.h"
#include "app/StringIds.h"
#include "integration/DeviceInfo.h"
#include "platform/device/Device.h"
#include "platform/fs/DeviceFs.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"

namespace {

int Usage(const char* message) {
  std::fprintf(stderr, "daymire: %s\n", message);
  std::fprintf(stderr,
               "usage: daymire [--root DIR] [--device NAME] [--clock YYYY-MM-DDTHH:MM] [--headless] [verb ...]\n");
  return 2;
}

std::string Utf8(const CeString& text) { return plat::ToUtf8(text.View()); }

}  // namespace

int main(int argc, char** argv) {
  std::string root, device, clock;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (std::strcmp(a, "--root") == 0) {
      if (!value(root)) return Usage("--root needs a folder");
    } else if (std::strcmp(a, "--device") == 0) {
      if (!value(device)) return Usage("--device needs a profile name");
    } else if (std::strcmp(a, "--clock") == 0) {
      if (!value(clock)) return Usage("--clock needs YYYY-MM-DDTHH:MM");
    } else if (std::strcmp(a, "--headless") == 0) {
      // Accepted: this frame has no display yet.
    } else if (std::strcmp(a, "-h") == 0 || std::strcmp(a, "--help") == 0) {
      Usage("the personal-information manager");
      return 0;
    } else if (a[0] == '-' && a[1] == '-') {
      return Usage((std::string("unknown option ") + a).c_str());
    }
    // Command verbs are carried out by a later frame.
  }

  if (!root.empty()) plat::fs::SetRoot(root);
  if (!device.empty() && !plat::device::Select(device)) {
    return Usage(("unknown device profile '" + device + "'").c_str());
  }
  if (!clock.empty()) {
    const auto when = plat::ParseIsoLocal(clock.c_str());
    if (!when) return Usage("--clock needs YYYY-MM-DDTHH:MM");
    plat::Clock::Fix(*when);
  }
  plat::device::SeedRegistry();

  const CeString programFile(std::u16string_view(plat::fs::ProgramFilePath()));
  std::string detail;
  switch (InstallProgramFiles(programFile, &detail)) {
    case InstallResult::UpToDate: std::printf("install: up to date\n"); break;
    case InstallResult::Installed: std::printf("install: installed (%s)\n", detail.c_str()); break;
    case InstallResult::Failed: std::printf("install: failed (%s)\n", detail.c_str()); break;
  }

  CDataFolders& folders = DataFolders();
  folders.BuildPaths(programFile);
  const CeString programFolder = folders.FolderPath(CDataFolders::kProgram);

  // Start-up step 3: without a language module the program cannot speak.
  if (!LoadLanguageResources(programFolder)) return 0;

  folders.CreateFolders();
  const bool removedUpdate = folders.DeleteLeftOverUpdate();

  const CDeviceInfo deviceInfo;
  std::printf("device: %s\n", Utf8(deviceInfo.Description()).c_str());
  std::printf("program folder: %s\n", Utf8(programFolder).c_str());
  std::printf("program folder (linux): %s\n", plat::fs::ToLinuxPath(programFolder.View()).c_str());
  std::printf("language module: %04x %s (%s)\n", LanguageModuleId(), Utf8(LanguageModulePath()).c_str(),
              Utf8(LoadText(kStrLanguageName)).c_str());
  if (removedUpdate) std::printf("update package removed: %s\n", Utf8(folders.UpdatePackagePath()).c_str());
  FreeLanguageModule();
  return 0;
}
