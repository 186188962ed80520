// Peak memory and time of jobs whose size must not decide their memory, each
// run as a dmtool process of its own (its peak resident set read from wait4):
//  - the year's agenda of a store of 100,000 appointments,
//    "dmtool agenda --days 366" (bound 64 MB); the store is generated once into
//    $TMPDIR/daymire-bench-100k (about a minute) and kept for later runs;
//  - the preview of an appointment with 5 MB of notes, "dmtool preview ID
//    --html FILE --png FILE" (bounds 100 MB and 1 s).
// Counters: peak_MB, bound_MB, seconds (and bound_s), within (1 when every
// bound holds).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/store/Item.h"
#include "platform/store/Store.h"
#include "platform/store/Tags.h"

extern char** environ;

namespace {

namespace store = plat::store;

struct Run {
  int exitCode = -1;
  double peakMb = 0;
  double seconds = 0;
};

// Runs dmtool with the arguments, its standard output thrown away.
Run RunDmtool(std::vector<std::string> args) {
  Run run;
  args.insert(args.begin(), DM_DMTOOL);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  return run;
}

std::string TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && tmp[0] == '/' ? tmp : "/tmp";
}

void Report(benchmark::State& state, const Run& run, double boundMb, double boundSeconds) {
  state.counters["peak_MB"] = run.peakMb;
  state.counters["bound_MB"] = boundMb;
  state.counters["seconds"] = run.seconds;
  if (boundSeconds > 0) state.counters["bound_s"] = boundSeconds;
  const bool within = run.exitCode == 0 && run.peakMb <= boundMb && (boundSeconds <= 0 || run.seconds <= boundSeconds);
  state.counters["within"] = within ? 1 : 0;
  if (run.exitCode != 0) state.SkipWithError("dmtool failed");
}

void BM_YearAgendaOf100kAppointments(benchmark::State& state) {
  const std::string root = TempFolder() + "/daymire-bench-100k";
  if (!std::filesystem::exists(root + "/pim.vol")) {
    const Run gen = RunDmtool({"--root", root, "--clock", "2026-06-01T09:00", "store", "gen", "--appointments",
                               "100000", "--seed", "7", "--centre", "2026-06-01"});
    if (gen.exitCode != 0) {
      std::filesystem::remove_all(root);
      state.SkipWithError("the store could not be generated");
      return;
    }
  }
  Run run;
  for (auto _ : state) run = RunDmtool({"--root", root, "agenda", "--from", "2026-01-01", "--days", "366"});
  Report(state, run, 64, 0);
}
BENCHMARK(BM_YearAgendaOf100kAppointments)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PreviewOf5MbNotes(benchmark::State& state) {
  const std::string root = TempFolder() + "/daymire-bench-notes-" + std::to_string(getpid());
  std::filesystem::create_directories(root);
  store::ItemId id = 0;
  {
    store::Status st;
    auto s = store::Store::Open(root + "/pim.vol", &st, {.startWatcher = false});
    store::Item a;
    if (s && s->CreateItem(store::ItemKind::kAppointment, a)) {
      std::u16string notes;
      // Lines of text, and one line of 500,000 characters without a blank.
      while (notes.size() < 2'000'000) notes += u"Minutes of the meeting, item by item, with what was agreed.\r\n";
      notes += std::u16string(500'000, u'x') + u"\r\n";
      while (notes.size() < 5'000'000) notes += u"Minutes of the meeting, item by item, with what was agreed.\r\n";
      a.SetText(store::tag::kSubject, u"Long notes");
      a.SetDate(store::tag::kStart, 46100.375);
      a.SetDate(store::tag::kEnd, 46100.4375);
      a.SetText(store::tag::kBody, notes);
      if (s->SaveItem(a)) id = a.Id();
    }
  }
  if (id == 0) {
    state.SkipWithError("the appointment could not be written");
    return;
  }
  Run run;
  for (auto _ : state)
    run = RunDmtool({"--root", root, "preview", std::to_string(id), "--html", root + "/page.html", "--png",
                     root + "/page.png"});
  Report(state, run, 100, 1.0);
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_PreviewOf5MbNotes)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
