// daymire-reminders: the reminder service of one device root. Runs until it
// is stopped (SIGTERM, SIGINT, SIGHUP), showing each reminder of the store on
// the desktop when it is due; one runs per root.
//
//   daymire-reminders [--root DIR] [--clock YYYY-MM-DDTHH:MM] [--trace] [--no-desktop] [--commands]
//   daymire-reminders --install-autostart [--root DIR]   start it with the desktop session
//   daymire-reminders --remove-autostart
//
// --commands reads clock commands on standard input, as the program's script
// driver takes them ("clock advance MINUTES", "clock set YYYY-MM-DDTHH:MM";
// "quit" stops): with --clock, tests move the service's clock this way.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/reminders/ServiceLaunch.h"
#include "base/DataFolders.h"
#include "base/Language.h"
#include "base/Log.h"
#include "integration/reminders/ReminderService.h"
#include "platform/fs/DeviceFs.h"
#include "platform/instance/Instance.h"
#include "platform/notify/Spawn.h"
#include "platform/notify/StopSignals.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"

namespace {

int Usage(const char* message) {
  std::fprintf(stderr, "daymire-reminders: %s\n", message);
  std::fprintf(stderr,
               "usage: daymire-reminders [--root DIR] [--clock YYYY-MM-DDTHH:MM] [--trace] [--no-desktop] "
               "[--commands]\n"
               "       daymire-reminders --install-autostart [--root DIR] | --remove-autostart\n");
  return 2;
}

bool TraceOn = false;

void TraceLine(const std::string& line) {
  if (TraceOn) {
    std::fprintf(stderr, "trace: %s\n", line.c_str());
    std::fflush(stderr);
  }
}

// One clock command; false for "quit".
bool RunCommand(const std::string& line) {
  if (line == "quit") return false;
  const std::string advance = "clock advance ";
  const std::string set = "clock set ";
  if (line.rfind(advance, 0) == 0) {
    char* end = nullptr;
    const long long minutes = std::strtoll(line.c_str() + advance.size(), &end, 10);
    if (!plat::Clock::IsFixed() || minutes < 0 || minutes > 71000 || (end && *end != '\0')) {
      TraceLine("command refused: " + line);
      return true;
    }
    plat::Clock::Advance(static_cast<std::uint32_t>(minutes * 60000));
    TraceLine("clock " + plat::FormatIsoLocal(plat::Clock::Now()));
  } else if (line.rfind(set, 0) == 0) {
    const auto when = plat::ParseIsoLocal(line.c_str() + set.size());
    if (!plat::Clock::IsFixed() || !when || !plat::Clock::Fix(*when)) {
      TraceLine("command refused: " + line);
      return true;
    }
    TraceLine("clock " + plat::FormatIsoLocal(plat::Clock::Now()));
  } else if (!line.empty()) {
    TraceLine("command refused: " + line);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread: the stop signals become events of the main thread.
  plat::notify::StopSignals signals;
  std::string root, clock;
  bool install = false, remove = false, commands = false, desktop = true;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--root") == 0) {
      if (i + 1 >= argc) return Usage("--root needs a folder");
      root = argv[++i];
    } else if (std::strcmp(a, "--clock") == 0) {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') return Usage("--clock needs YYYY-MM-DDTHH:MM");
      clock = argv[++i];
    } else if (std::strcmp(a, "--trace") == 0) {
      TraceOn = true;
    } else if (std::strcmp(a, "--commands") == 0) {
      commands = true;
    } else if (std::strcmp(a, "--no-desktop") == 0) {
      desktop = false;
    } else if (std::strcmp(a, "--install-autostart") == 0) {
      install = true;
    } else if (std::strcmp(a, "--remove-autostart") == 0) {
      remove = true;
    } else if (std::strcmp(a, "-h") == 0 || std::strcmp(a, "--help") == 0) {
      Usage("shows the reminders of appointments and tasks");
      return 0;
    } else {
      return Usage((std::string("unknown argument ") + a).c_str());
    }
  }
  if (install && remove) return Usage("--install-autostart and --remove-autostart exclude each other");
  if (remove) {
    std::string why;
    if (!RemoveAutostartEntry(&why)) {
      std::fprintf(stderr, "daymire-reminders: could not remove the autostart entry: %s\n", why.c_str());
      return 1;
    }
    std::printf("removed: %s\n", AutostartEntryPath().c_str());
    return 0;
  }
  if (!root.empty()) {
    if (const std::string problem = plat::fs::RootProblem(root); !problem.empty()) {
      std::fprintf(stderr, "daymire-reminders: --root: %s\n", problem.c_str());
      return 2;
    }
    plat::fs::SetRoot(root);
  }
  if (install) {
    std::string why;
    const std::string program = plat::notify::ExecutableFolder() + "/" + kReminderServiceName;
    if (!InstallAutostartEntry(program, root.empty() ? std::string() : plat::fs::Root(), &why)) {
      std::fprintf(stderr, "daymire-reminders: could not write the autostart entry: %s\n", why.c_str());
      return 1;
    }
    std::printf("installed: %s\n", AutostartEntryPath().c_str());
    return 0;
  }
  if (!clock.empty()) {
    const auto when = plat::ParseIsoLocal(clock.c_str());
    if (!when || !plat::Clock::Fix(*when)) return Usage("--clock needs YYYY-MM-DDTHH:MM");
  }
  const std::string deviceRoot = plat::fs::Root();
  if (const std::string problem = plat::fs::RootProblem(deviceRoot); !problem.empty()) {
    std::fprintf(stderr, "daymire-reminders: %s: %s\n", deviceRoot.c_str(), problem.c_str());
    return 1;
  }
  plat::instance::Instance instance(deviceRoot, kReminderServiceName);
  if (!instance.TryAcquire()) {
    TraceLine("reminder service already running: " + instance.error());
    return 0;
  }

  CDataFolders folders;
  folders.BuildPaths(plat::fs::ProgramFilePath().c_str());
  plat::fs::CreateDirectories(folders.FolderPath(CDataFolders::kProgram).View());  // for the log
  // Side files of a state write that a kill left in the root.
  plat::fs::RemoveStaleSideFiles(u"\\");
  // The notices speak the device's language when the program installed its
  // modules; English otherwise.
  LoadDeviceLanguageModule(folders.FolderPath(CDataFolders::kProgram));
  CReminderService::Config config;
  config.root = deviceRoot;
  config.settingsPath = std::u16string(folders.DataFile(CDataFolders::kSettingsFile).View());
  config.openCommand = {plat::notify::ExecutableFolder() + "/daymire", "--root", deviceRoot};
  config.trace = TraceLine;
  config.useDesktop = desktop;
  config.rootGone = plat::notify::StopSignals::StopProcess;
  CReminderService service(config);
  if (!service.Start()) {
    std::fprintf(stderr, "daymire-reminders: %s\n", service.error().c_str());
    LogText(plat::FromUtf8("Reminders: " + service.error()).c_str());
    return 1;
  }
  TraceLine(std::string("reminder service started") + (service.OnDesktop() ? " (desktop)" : " (log)"));
  const int signal = commands ? signals.Wait(RunCommand) : signals.Wait();
  service.Stop();
  TraceLine("reminder service stopped" + (signal ? " by signal " + std::to_string(signal) : std::string()));
  return 0;
}
