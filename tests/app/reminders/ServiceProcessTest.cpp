// The daymire-reminders program as the desktop session runs it: a process of
// its own beside the store, on a private session bus with a notification
// service, its clock moved by commands.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "integration/reminders/StoreItems.h"
#include "platform/store/Store.h"
#include "support/NotifyTestServer.h"
#include "support/TempDir.h"

// Passed to posix_spawn so the child starts with the same environment variables as this process.
extern char** environ;

namespace {

using namespace reminders_test;

// Upper bound in milliseconds for each wait on the child's trace lines and on the notification
// server.
constexpr int kPatienceMs = 20000;

// A started service process: its standard input to write commands to, its
// trace lines as they come.
class ServiceProcess {
 public:
  // Spawns the service with its standard input read from a pipe the test writes, and its standard
  // error fed into a pipe that a reader thread drains. Both pipes are O_CLOEXEC, so the child
  // keeps only the dup2 copies. The parent then closes the child's ends, so the reader sees end of
  // file once the child is gone.
  explicit ServiceProcess(const std::vector<std::string>& args) {
    int in[2], err[2];
    // If a pipe cannot be made, pid_ stays -1 and started() reports false; no reader thread runs.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<std::string> all = {DM_REMINDER_SERVICE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of all, which must live until posix_spawn returns.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // On failure pid_ is set back to -1; the reader still starts, and it ends at once because the
    // write end of err is closed below.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(err[1]);
    input_ = in[1];
    errors_ = err[0];
    reader_ = std::thread([this] { Read(); });
  }

  ~ServiceProcess() {
    // A child still running is killed and reaped first. After that, closing input_ and joining the
    // reader means the reader has reached end of file before errors_ is closed.
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      Wait();
    }
    if (input_ >= 0) close(input_);
    if (reader_.joinable()) reader_.join();
    close(errors_);
  }

  bool started() const { return pid_ > 0; }

  void Command(const std::string& line) {
    const std::string text = line + "\n";
    // The whole line must go out in one write; a short write fails the test.
    ASSERT_EQ(write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // Waits for a trace line containing text (counting from the start).
  bool WaitForLine(const std::string& text, std::size_t times = 1) {
    std::unique_lock g(lock_);
    // The predicate runs under lock_ and again on each notify from Read, so lines read before this
    // call count as well.
    return changed_.wait_for(g, std::chrono::milliseconds(kPatienceMs), [&] { return Count(text) >= times; });
  }

  std::size_t CountLines(const std::string& text) {
    std::lock_guard g(lock_);
    return Count(text);
  }

  void Signal(int signal) { kill(pid_, signal); }

  // The exit code, waiting for the end.
  int Wait() {
    int status = 0;
    // Retries only when the wait is interrupted by a signal.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Marks the child reaped so the destructor does not signal or wait on the pid again.
    exited_ = true;
    // A child ended by a signal reports 128 plus the signal number, so SIGKILL gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string Output() {
    std::lock_guard g(lock_);
    std::string all;
    for (const std::string& l : lines_) all += l + "\n";
    return all;
  }

 private:
  std::size_t Count(const std::string& text) const {
    std::size_t n = 0;
    // A line counts once, however often it contains text.
    for (const std::string& l : lines_) n += l.find(text) != std::string::npos;
    return n;
  }

  // Runs on reader_. It appends bytes to pending, moves each complete line into lines_ under the
  // lock, and wakes waiters after every read. A last piece without a newline stays in pending and
  // is dropped at end of file.
  void Read() {
    std::string pending;
    char buffer[512];
    for (;;) {
      const ssize_t n = read(errors_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      // Zero means every writer of standard error has closed it; any other error also ends the
      // loop.
      if (n <= 0) break;
      pending.append(buffer, static_cast<std::size_t>(n));
      std::lock_guard g(lock_);
      for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
        lines_.push_back(pending.substr(0, end));
        pending.erase(0, end + 1);
      }
      changed_.notify_all();
    }
  }

  pid_t pid_ = -1;
  bool exited_ = false;
  int input_ = -1;
  int errors_ = -1;
  std::thread reader_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

class ServiceProcessTest : public ::testing::Test {
 protected:
  // One private session bus serves the whole suite; SetUp fails each test when it did not start.
  static void SetUpTestSuite() { bus_ = new dmtest::PrivateSessionBus(); }
  static void TearDownTestSuite() {
    delete bus_;
    bus_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(bus_->ok()) << bus_->error(); }
  static dmtest::PrivateSessionBus* bus_;
};
dmtest::PrivateSessionBus* ServiceProcessTest::bus_ = nullptr;

TEST_F(ServiceProcessTest, RemindsFromItsOwnProcessFollowsTheStoreAndTheClockAndRunsOncePerRoot) {
  dmtest::TempDir root;
  plat::store::Status st;
  {
    // The store is opened in its own scope so it is closed again before the service starts.
    auto s = plat::store::Store::Open(root.str() + "/pim.vol", &st, {.startWatcher = false});
    ASSERT_TRUE(s) << st.message;
    // Kick-off at 10:00 with 15 reminds at 09:45; Jumped over at 11:00 with 0 reminds at 11:00
    // itself.
    AddAppointment(*s, u"Kick-off", At(2026, 12, 13, 10, 0), 15);
    AddAppointment(*s, u"Jumped over", At(2026, 12, 13, 11, 0), 0);
  }
  dmtest::NotifyTestServer server;
  ASSERT_TRUE(server.ok()) << server.error();

  // The clock starts at 09:00 and moves only by the "clock advance" commands written to standard
  // input.
  ServiceProcess service({"--root", root.str(), "--clock", "2026-12-13T09:00", "--trace", "--commands"});
  ASSERT_TRUE(service.started());
  ASSERT_TRUE(service.WaitForLine("reminder service started (desktop)")) << service.Output();

  // A second one for the same root ends at once.
  ServiceProcess second({"--root", root.str(), "--trace"});
  // The second instance finds the root already served and exits with 0, not an error code.
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_TRUE(second.WaitForLine("already running")) << second.Output();

  // Written by this process while the service runs: it builds its schedule again.
  {
    auto s = plat::store::Store::Open(root.str() + "/pim.vol", &st, {.startWatcher = false});
    ASSERT_TRUE(s) << st.message;
    // Late addition at 09:20 with 10 reminds at 09:10, before anything already scheduled, so the
    // service must rebuild to show it first.
    AddAppointment(*s, u"Late addition", At(2026, 12, 13, 9, 20), 10);
  }
  ASSERT_TRUE(service.WaitForLine("reminder rebuild")) << service.Output();

  service.Command("clock advance 10");  // 09:10
  ASSERT_TRUE(server.WaitForCount(1, kPatienceMs)) << service.Output();
  EXPECT_EQ(server.Notices()[0].summary, "Late addition");
  service.Command("clock advance 35");  // 09:45
  ASSERT_TRUE(server.WaitForCount(2, kPatienceMs)) << service.Output();
  EXPECT_EQ(server.Notices()[1].summary, "Kick-off");
  // Jumping from 09:45 to 11:45 passes 11:00 without stopping there, so Jumped over comes as a
  // notice prefixed "Missed: ".
  service.Command("clock advance 120");  // 11:45
  ASSERT_TRUE(server.WaitForCount(3, kPatienceMs)) << service.Output();
  EXPECT_EQ(server.Notices()[2].summary, "Missed: Jumped over");

  service.Signal(SIGTERM);
  EXPECT_EQ(service.Wait(), 0);
  EXPECT_TRUE(service.WaitForLine("reminder service stopped by signal 15")) << service.Output();
  // No further notice arrives while the service stops.
  EXPECT_EQ(server.Notices().size(), 3u);
}

TEST_F(ServiceProcessTest, BadArgumentsAreRefusedWithTheUsage) {
  for (const char* clock : {"tomorrow", ""}) {
    SCOPED_TRACE(clock);
    ServiceProcess service({"--clock", clock});
    const bool refused = service.WaitForLine("usage: daymire-reminders");
    // Killing a service that did not refuse lets the Wait below return instead of blocking.
    if (!refused) service.Signal(SIGKILL);  // it runs instead: the test fails, and ends
    EXPECT_TRUE(refused) << service.Output();
    // Bad arguments end the process with exit code 2.
    EXPECT_EQ(service.Wait(), 2);
    EXPECT_TRUE(service.WaitForLine("--clock needs YYYY-MM-DDTHH:MM")) << service.Output();
  }
}

TEST_F(ServiceProcessTest, RemindersDueAfterAFirstRunWasKilledAreShownAtTheNextStart) {
  dmtest::TempDir root;
  plat::store::Status st;
  {
    auto s = plat::store::Store::Open(root.str() + "/pim.vol", &st, {.startWatcher = false});
    ASSERT_TRUE(s) << st.message;
    AddAppointment(*s, u"Meanwhile", At(2026, 12, 13, 9, 30), 0);
  }
  dmtest::NotifyTestServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  {
    // The first run is killed at 09:00, before the 09:30 reminder. The next run starts at 10:00
    // and must still show that reminder as missed, with no clock command sent.
    ServiceProcess first({"--root", root.str(), "--clock", "2026-12-13T09:00", "--trace"});
    ASSERT_TRUE(first.WaitForLine("reminder service started")) << first.Output();
    first.Signal(SIGKILL);
    first.Wait();
  }
  ServiceProcess next({"--root", root.str(), "--clock", "2026-12-13T10:00", "--trace"});
  ASSERT_TRUE(server.WaitForCount(1, kPatienceMs)) << next.Output();
  EXPECT_EQ(server.Notices()[0].summary, "Missed: Meanwhile");
}

TEST_F(ServiceProcessTest, AServiceWhoseRootIsRemovedStops) {
  dmtest::TempDir parent;
  for (const bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "moved away" : "removed");
    const std::string root = parent.str() + "/root";
    std::filesystem::create_directories(root);
    ServiceProcess service({"--root", root, "--clock", "2026-12-13T09:00", "--trace", "--no-desktop"});
    ASSERT_TRUE(service.WaitForLine("reminder service started")) << service.Output();
    if (moved) {
      // A root renamed away must stop the service just as a removed one does.
      std::filesystem::rename(root, parent.str() + "/elsewhere");
    } else {
      std::filesystem::remove_all(root);
    }
    const bool stopped = service.WaitForLine("reminder service stopped");
    if (!stopped) service.Signal(SIGKILL);  // it runs on: the test fails, and ends
    EXPECT_TRUE(stopped) << service.Output();
    EXPECT_EQ(service.Wait(), 0);
    EXPECT_TRUE(service.WaitForLine("reminder root gone")) << service.Output();
    // Removes the renamed folder, if there is one, so parent holds nothing from this round.
    std::filesystem::remove_all(parent.str() + "/elsewhere");
  }
}

}  // namespace
