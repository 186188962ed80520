// dmtool subjects register themselves here: one file per subject in this folder,
// each with a DMTOOL_SUBJECT line. Output is meant for scripts: one fact per line,
// "key: value" or tab-separated columns, stable from release to release.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace dmtool {

// Options that come before the subject and apply to every subject.
struct GlobalOptions {
  std::string root;    // --root DIR: the device root ("" = the default)
  std::string device;  // --device NAME: the device profile ("" = the default)
  std::string clock;   // --clock YYYY-MM-DDTHH:MM ("" = real time)
};

using Args = std::vector<std::string>;
// Returns the process exit code: 0 success, 1 failure, 2 wrong usage.
using SubjectFn = int (*)(const GlobalOptions& options, const Args& args);

struct Subject {
  const char* name;
  const char* usage;
  SubjectFn run;
};

std::vector<Subject>& Subjects();

struct Registration {
  Registration(const char* name, const char* usage, SubjectFn run) {
    Subjects().push_back({name, usage, run});
  }
};

// The views `dmtool view NAME ...` prints and paints: one file per view, each
// with a DMTOOL_VIEW line. The run function gets the arguments after NAME.
std::vector<Subject>& Views();

struct ViewRegistration {
  ViewRegistration(const char* name, const char* usage, SubjectFn run) { Views().push_back({name, usage, run}); }
};

// Where a dmtool that holds only some of the subjects sends what it cannot
// answer itself: a subject it lacks, and the list of every subject. The
// function runs the tool that has them all in this process's place, with the
// same arguments, and returns an exit code only when it cannot. Null in the
// tool that has them all.
using HandOverFn = int (*)(int argc, char** argv);
HandOverFn& HandOver();

struct HandOverRegistration {
  explicit HandOverRegistration(HandOverFn run) { HandOver() = run; }
};

// Prints "dmtool: <message>" to standard error and returns 2.
int UsageError(const std::string& message);
// A command that writes into the device folder needs it named (--root): the
// user's own device is never changed by a forgotten option. Returns 0, or 2
// after saying which command needs it.
int NeedRoot(const GlobalOptions& options, const std::string& command);

// The value after args[i], moving i on to it; false when none is left.
bool TakeValue(const Args& args, std::size_t& i, std::string& out);
// "YYYY-MM-DD" (or with "THH:MM") as an OLE date; false when it is no date.
bool ParseDateArg(const std::string& text, double& out);

}  // namespace dmtool

#define DMTOOL_SUBJECT(name, usage, fn) \
  static const ::dmtool::Registration dmtool_registration_##fn(name, usage, fn)
#define DMTOOL_VIEW(name, usage, fn) \
  static const ::dmtool::ViewRegistration dmtool_view_registration_##fn(name, usage, fn)
