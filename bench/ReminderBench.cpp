// The reminder service on a large store: 10,000 appointments (a tenth of them
// series) and 1,000 tasks spread over two years.
//
//  - BM_ScanReminderDay: one build of the schedule (the reminders due in the
//    next day), as after every change of the store.
//  - BM_ServiceProcess: the daymire-reminders program on that store: its
//    resident memory once it has built its schedule (goal: under 10 MB; its
//    own pages, RssAnon, apart from all resident pages), and
//    the processor time it takes while it waits between two reminders (goal:
//    none), reported as counters.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "integration/reminders/ReminderScan.h"
#include "platform/storegen/Generator.h"
#include "platform/time/Clock.h"

extern char** environ;

namespace {

namespace store = plat::store;

struct BenchRoot {
  std::string root;
  std::shared_ptr<store::Store> s;
  plat::OleDate centre = 0;

  BenchRoot() {
    root = (std::filesystem::temp_directory_path() / ("dm-reminderbench-" + std::to_string(::getpid())))
               .string();
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    store::Status st;
    s = store::Store::Open(root + "/pim.vol", &st, {.startWatcher = false});
    centre = plat::Clock::NowOle();
    store::GenerateOptions o;
    o.seed = 11;
    o.appointments = 10000;
    o.tasks = 1000;
    o.centre = centre;
    store::GenerateStore(*s, o);
  }
  ~BenchRoot() {
    s.reset();
    std::filesystem::remove_all(root);
  }
};

BenchRoot& Root() {
  static BenchRoot r;
  return r;
}

void BM_ScanReminderDay(benchmark::State& state) {
  BenchRoot& r = Root();
  const CReminderOptions options;
  std::size_t found = 0;
  for (auto _ : state) {
    std::vector<Reminder> out;
    ScanReminders(*r.s, options, r.centre, r.centre + 1.0, out);
    found = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["reminders"] = static_cast<double>(found);
}
BENCHMARK(BM_ScanReminderDay)->Unit(benchmark::kMillisecond);

// A field of /proc/PID/status in kB ("VmRSS").
long StatusKb(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

// User and system time of a process in clock ticks.
long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
  long utime = 0, stime = 0;
  fields >> utime >> stime;
  return utime + stime;
}

void BM_ServiceProcess(benchmark::State& state) {
  BenchRoot& r = Root();
  for (auto _ : state) {
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) {
      state.SkipWithError("pipe");
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::string program = DM_REMINDER_SERVICE, rootArg = "--root", trace = "--trace", quiet = "--no-desktop";
    char* argv[] = {program.data(), rootArg.data(), r.root.data(), trace.data(), quiet.data(), nullptr};
    pid_t pid = -1;
    const auto began = std::chrono::steady_clock::now();
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0) {
      state.SkipWithError("cannot start the service");
      return;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(err[1]);
    // Started once it says so (its first schedule is built by then or soon after).
    std::string out;
    char buffer[256];
    while (out.find("reminder service started") == std::string::npos) {
      const ssize_t n = read(err[0], buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    const double startMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the first build
    const long busyTicks = CpuTicks(pid);
    const long rss = StatusKb(pid, "VmRSS");
    const long peak = StatusKb(pid, "VmHWM");
    // The service's own memory (heap, stacks, the store's page cache), without
    // the pages of shared libraries that other programs share.
    const long own = StatusKb(pid, "RssAnon");
    std::this_thread::sleep_for(std::chrono::seconds(3));  // waiting between reminders
    const long idleTicks = CpuTicks(pid) - busyTicks;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    close(err[0]);
    state.counters["start_ms"] = startMs;
    state.counters["rss_kB"] = static_cast<double>(rss);
    state.counters["peak_rss_kB"] = static_cast<double>(peak);
    state.counters["own_rss_kB"] = static_cast<double>(own);
    state.counters["start_cpu_ms"] = busyTicks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    state.counters["idle_cpu_ms_per_3s"] = idleTicks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
}
BENCHMARK(BM_ServiceProcess)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
