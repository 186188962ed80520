// dmtool: the developer's and reviewer's tool, one subject per file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/Version.h"
#include "platform/text/Utf.h"
#include "platform/time/Time.h"
#include "tools/dmtool/Subcommand.h"
#include "tools/dmtool/Setup.h"

namespace dmtool {

// A function-local static is built on its first call. It therefore exists whenever it is first
// used, even from another file's static initialiser.
std::vector<Subject>& Subjects() {
  static std::vector<Subject> subjects;
  return subjects;
}

std::vector<Subject>& Views() {
  static std::vector<Subject> views;
  return views;
}

// Null unless something sets it. When set, main passes the untouched argc/argv to it for help, for
// a missing subject and for an unknown subject.
HandOverFn& HandOver() {
  static HandOverFn run = nullptr;
  return run;
}

// Exit code 2 marks bad usage, apart from the 1 that subjects return on failure.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "dmtool: %s\n", message.c_str());
  return 2;
}

int NeedRoot(const GlobalOptions& options, const std::string& command) {
  if (!options.root.empty()) return 0;
  return UsageError(command + " writes into a device folder: name it with --root DIR");
}

// When a value follows, i is moved onto it so the caller's loop steps past it. For example, with
// {"--keys","ab"} and i=0, out becomes "ab" and i becomes 1. When no value follows, i is
// unchanged.
bool TakeValue(const Args& args, std::size_t& i, std::string& out) {
  if (i + 1 >= args.size()) return false;
  out = args[++i];
  return true;
}

bool ParseDateArg(const std::string& text, double& out) {
  const auto t = plat::ParseIsoLocal(text.c_str());
  return t && plat::ToOleDate(*t, out);
}

}  // namespace dmtool

namespace {

void PrintUsage() {
  // Sorts a copy, so the registered order of the list is kept.
  auto subjects = dmtool::Subjects();
  std::sort(subjects.begin(), subjects.end(),
            [](const auto& a, const auto& b) { return std::strcmp(a.name, b.name) < 0; });
  std::printf("usage: dmtool [--version] [--root DIR] [--device NAME] [--clock YYYY-MM-DDTHH:MM] SUBJECT ...\n\n");
  for (const auto& s : subjects) std::printf("  %-10s %s\n", s.name, s.usage);
}

// "--help" anywhere after the subject, or "-h" right after it.
bool WantsHelp(const dmtool::Args& args) {
  // "-h" counts only as the first argument after the subject. In "keypad --keys -h", for example,
  // it is the value of --keys.
  if (!args.empty() && args[0] == "-h") return true;
  return std::find(args.begin(), args.end(), "--help") != args.end();
}

// The subject's usage line; for "view" also the views, or the usage of the
// view named before --help.
void PrintSubjectHelp(const dmtool::Subject& subject, const dmtool::Args& args) {
  const bool view = std::strcmp(subject.name, "view") == 0;
  // For "view", a first argument naming a view prints just that view's usage. Otherwise the
  // general usage and the list of views follow.
  if (view && !args.empty() && args[0] != "--help" && args[0] != "-h") {
    for (const auto& v : dmtool::Views()) {
      if (args[0] == v.name) {
        std::printf("usage: dmtool view %s %s\n", v.name, v.usage);
        return;
      }
    }
  }
  std::printf("usage: dmtool [--root DIR] [--device NAME] [--clock YYYY-MM-DDTHH:MM] %s %s\n", subject.name,
              subject.usage);
  if (!view) return;
  auto views = dmtool::Views();
  std::sort(views.begin(), views.end(), [](const auto& a, const auto& b) { return std::strcmp(a.name, b.name) < 0; });
  std::printf("\n");
  for (const auto& v : views) std::printf("  %-10s %s\n", v.name, v.usage);
}

}  // namespace

int main(int argc, char** argv) {
  dmtool::GlobalOptions options;
  int i = 1;
  // Global options must come before the subject. The first argument that is not one of them ends
  // the loop and is taken as the subject's name.
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    // Moves i onto the option's value, so the loop continues after it.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (a == "--root") {
      if (!value(options.root)) return dmtool::UsageError("--root needs a folder");
    } else if (a == "--device") {
      if (!value(options.device)) return dmtool::UsageError("--device needs a profile name");
    } else if (a == "--clock") {
      if (!value(options.clock)) return dmtool::UsageError("--clock needs YYYY-MM-DDTHH:MM");
    } else if (a == "-h" || a == "--help" || a == "help") {
      if (const auto handOver = dmtool::HandOver()) return handOver(argc, argv);
      PrintUsage();
      return 0;
    } else if (a == "--version") {
      std::printf("dmtool %s\n", plat::ToUtf8(VersionText().View()).c_str());
      return 0;
    } else {
      break;
    }
  }
  // No subject was given: this is a usage error (2), unless the hand-over takes it.
  if (i >= argc) {
    if (const auto handOver = dmtool::HandOver()) return handOver(argc, argv);
    PrintUsage();
    return 2;
  }
  const std::string name = argv[i++];
  for (const auto& s : dmtool::Subjects()) {
    if (name == s.name) {
      // Help is answered before ApplyGlobalOptions, so asking for help does not apply --root,
      // --device or --clock.
      if (i < argc && WantsHelp(dmtool::Args(argv + i, argv + argc))) {
        PrintSubjectHelp(s, dmtool::Args(argv + i, argv + argc));
        return 0;
      }
      // A non-zero result from applying the options ends the run before the subject starts.
      if (int rc = dmtool::ApplyGlobalOptions(options); rc != 0) return rc;
      return s.run(options, dmtool::Args(argv + i, argv + argc));
    }
  }
  if (const auto handOver = dmtool::HandOver()) return handOver(argc, argv);
  return dmtool::UsageError("unknown subject '" + name + "' (dmtool --help lists them)");
}
