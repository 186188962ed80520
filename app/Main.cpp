// daymire: the program. Chooses the device root, profile and clock, installs
// the program files into the device when needed, then runs the application's
// entry routine with the verbs of the command line.
#include <csignal>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <vector>
#include <memory>
#include <string>

#include "app/Application.h"
#include "app/Install.h"
#include "app/ProgramHelp.h"
#include "base/Language.h"
#include "base/Version.h"
#include "platform/device/Device.h"
#include "platform/fs/DeviceFs.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"
#include "platform/handoff/Handoff.h"
#include "platform/xdg/Xdg.h"

namespace {

int Usage(const char* message) {
  std::fprintf(stderr, "daymire: %s\n", message);
  std::fprintf(stderr,
               "usage: daymire [--version] [--root DIR] [--device NAME] [--clock YYYY-MM-DDTHH:MM] [--headless]\n"
                "               [--script FILE] [--trace] [--reminders] [verb ...] [FILE.ics|FILE.vcf ...]\n");
  return 2;
}

extern "C" void OnSignal(int) { RequestAppClose(); }

// An existing calendar or card file named on the command line (as the
// desktop's file manager passes it): its absolute path, else "".
std::string ImportFileOf(const char* arg) {
  namespace fs = std::filesystem;
  std::string ext = fs::path(arg).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext != ".ics" && ext != ".ical" && ext != ".ifb" && ext != ".vcs" && ext != ".vcf") return {};
  std::error_code ec;
  if (!fs::is_regular_file(arg, ec)) return {};
  const fs::path absolute = fs::absolute(arg, ec);
  return ec ? std::string() : absolute.lexically_normal().string();
}

// Joins the verb arguments into one command line, quoting those with blanks.
std::string JoinVerbs(const std::string& joined, const char* arg) {
  std::string out = joined;
  if (!out.empty()) out += ' ';
  const bool blank = std::strpbrk(arg, " \t") != nullptr;
  if (blank) out += '"';
  out += arg;
  if (blank) out += '"';
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root, device, clock, script, verbs;
  std::vector<std::string> importFiles;
  bool headless = false;
  bool trace = false;
  bool reminders = false;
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
    } else if (std::strcmp(a, "--script") == 0) {
      if (!value(script)) return Usage("--script needs a file");
    } else if (std::strcmp(a, "--headless") == 0) {
      headless = true;
    } else if (std::strcmp(a, "--trace") == 0) {
      trace = true;
    } else if (std::strcmp(a, "--reminders") == 0) {
      reminders = true;
    } else if (std::strcmp(a, "-h") == 0 || std::strcmp(a, "--help") == 0) {
      std::fputs(ProgramHelpText().c_str(), stdout);
      return 0;
    } else if (std::strcmp(a, "--version") == 0) {
      std::printf("daymire %s\n", plat::ToUtf8(VersionText().View()).c_str());
      return 0;
    } else if (a[0] == '-' && a[1] == '-') {
      return Usage((std::string("unknown option ") + a).c_str());
    } else if (const std::string file = ImportFileOf(a); !file.empty()) {
      importFiles.push_back(file);
    } else {
      verbs = JoinVerbs(verbs, a);
    }
  }

  if (!device.empty() && !plat::device::Select(device)) {
    std::fprintf(stderr, "daymire: unknown device profile '%s'; the profiles are:\n%s", device.c_str(),
                 DeviceProfileList().c_str());
    return 2;
  }
  if (!root.empty()) {
    std::error_code missing;
    if (!std::filesystem::exists(root, missing)) {
      std::fprintf(stderr, "daymire: --root: '%s' does not exist; making a new, empty device root there\n",
                   root.c_str());
    }
    if (const std::string problem = plat::fs::RootProblem(root); !problem.empty()) {
      std::fprintf(stderr, "daymire: --root: %s\n", problem.c_str());
      return 2;
    }
    plat::fs::SetRoot(root);
  }
  if (!clock.empty()) {
    const auto when = plat::ParseIsoLocal(clock.c_str());
    if (!when) return Usage("--clock needs YYYY-MM-DDTHH:MM");
    plat::Clock::Fix(*when);
  }
  plat::device::SeedRegistry();

  const CeString programFile{std::u16string_view(plat::fs::ProgramFilePath())};
  std::string detail;
  if (InstallProgramFiles(programFile, &detail) == InstallResult::Failed) {
    std::fprintf(stderr, "daymire: could not install the program files (%s)\n", detail.c_str());
  }
  if (trace) SetAppTrace([](const std::string& line) { std::fprintf(stderr, "trace: %s\n", line.c_str()); });

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  AppRunOptions options;
  options.root = plat::fs::Root();
  options.headless = headless;
  // Headless runs (scripts, tests) leave the reminder service alone unless asked.
  options.startReminders = !headless || reminders;
  options.scriptPath = script;
  if (headless && script.empty()) {
    // Nothing shows that the program runs: say so, and how it ends.
    options.announce = [] {
      std::fprintf(stderr,
                   "daymire: running headless without a script for the device root '%s'; it ends with "
                   "'daymire --root %s exit' or a signal (Ctrl+C, SIGTERM)\n",
                   plat::fs::Root().c_str(), plat::fs::Root().c_str());
      std::fflush(stderr);
    };
  }
  options.fixedDevice = !device.empty();
  options.importFiles = importFiles;
  // The desktop's files follow the default-program choice in a desktop
  // session, and in headless runs only when their folders are given.
  options.desktopIntegration = (!headless && plat::handoff::HasDisplay()) || plat::xdg::FoldersGiven();
  int code = 0;
  {
    auto app = std::make_unique<CApplication>();
    code = app->Run(plat::FromUtf8(verbs), options);
    // Ending the application writes the category, colour and settings files
    // (the running instance only).
    app.reset();
  }
  SetAppTrace(nullptr);
  FreeLanguageModule();
  // The entry routine answers 1 after its message loop; the process reports success.
  return code == 1 ? 0 : code;
}
