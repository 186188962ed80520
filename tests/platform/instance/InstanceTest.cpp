#include "platform/instance/Instance.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "support/TempDir.h"

extern char** environ;

namespace {

using plat::instance::Forward;
using plat::instance::Instance;
using plat::instance::Request;

// Runs this test program again as a second process doing `mode` on `root`;
// returns its exit code.
int RunChild(const std::string& mode, const std::string& root, pid_t* running = nullptr) {
  const std::string filter = "--gtest_filter=InstanceChild.Run";
  char* argv[] = {const_cast<char*>("/proc/self/exe"), const_cast<char*>(filter.c_str()), nullptr};
  std::vector<std::string> env = {"DM_INSTANCE_CHILD=" + mode, "DM_INSTANCE_ROOT=" + root};
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "DM_INSTANCE_", 12) != 0) envp.push_back(*e);
  }
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()) != 0) return -1;
  if (running) {
    *running = pid;
    return 0;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int WaitChild(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The second process's side. Skipped in a normal run.
TEST(InstanceChild, Run) {
  const char* mode = std::getenv("DM_INSTANCE_CHILD");
  const char* root = std::getenv("DM_INSTANCE_ROOT");
  if (!mode || !root) GTEST_SKIP() << "only run as a second process";
  const std::string m = mode;
  if (m == "probe") {
    Instance second(root);
    std::_Exit(second.TryAcquire() ? 1 : 0);
  }
  if (m == "forward") {
    const bool ok = Forward(root, {Request{Request::Kind::Post, 0x801E, 6, 38000}, Request{Request::Kind::Front}});
    std::_Exit(ok ? 0 : 1);
  }
  if (m == "hold") {
    // Holds the lock until killed.
    Instance first(root);
    if (!first.TryAcquire()) std::_Exit(2);
    std::ofstream(std::string(root) + "/held") << "1";
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  std::_Exit(3);
}

class Collector {
 public:
  void Add(const Request& r) {
    std::lock_guard<std::mutex> lock(mutex_);
    got_.push_back(r);
    cv_.notify_all();
  }
  std::vector<Request> WaitFor(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait_for(lock, std::chrono::seconds(5), [&] { return got_.size() >= n; });
    return got_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Request> got_;
};

TEST(InstanceTest, OneProcessHoldsTheLockAndASecondForwardsToIt) {
  dmtest::TempDir dir;
  Instance first(dir.str());
  ASSERT_TRUE(first.TryAcquire()) << first.error();
  Collector collector;
  ASSERT_TRUE(first.Listen([&](const Request& r) { collector.Add(r); })) << first.error();

  EXPECT_EQ(RunChild("probe", dir.str()), 0);    // the second process cannot take the lock
  EXPECT_EQ(RunChild("forward", dir.str()), 0);  // and is acknowledged
  const auto got = collector.WaitFor(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], (Request{Request::Kind::Post, 0x801E, 6, 38000}));
  EXPECT_EQ(got[1].kind, Request::Kind::Front);
  EXPECT_TRUE(plat::instance::IsLocked(dir.str()));
}

TEST(InstanceTest, ForwardFailsWithoutARunningInstance) {
  dmtest::TempDir dir;
  EXPECT_FALSE(plat::instance::IsListening(dir.str()));
  EXPECT_EQ(RunChild("forward", dir.str()), 1);
  // A socket file left by a dead instance does not answer either.
  std::ofstream(plat::instance::SocketPath(dir.str())) << "stale";
  EXPECT_FALSE(Forward(dir.str(), {Request{Request::Kind::Front}}, 500));
  // The next instance replaces it.
  Instance first(dir.str());
  ASSERT_TRUE(first.TryAcquire());
  ASSERT_TRUE(first.Listen([](const Request&) {}));
  EXPECT_TRUE(Forward(dir.str(), {Request{Request::Kind::Front}}, 2000));
}

TEST(InstanceTest, OnlyTheListedMessagesCross) {
  for (std::uint32_t m : {0x801Eu, 0x801Fu, 0x8020u, 0x80C8u, 0x80C9u, 0x80CAu, 0x81F1u, 0x81F2u}) {
    EXPECT_TRUE(plat::instance::IsForwardable(m)) << std::hex << m;
  }
  for (std::uint32_t m : {0x0010u, 0x8001u, 0x8003u, 0x8064u, 0x0111u, 0u}) {
    EXPECT_FALSE(plat::instance::IsForwardable(m)) << std::hex << m;
  }
  dmtest::TempDir dir;
  Instance first(dir.str());
  ASSERT_TRUE(first.TryAcquire());
  Collector collector;
  ASSERT_TRUE(first.Listen([&](const Request& r) { collector.Add(r); }));
  // Refused before anything is sent.
  EXPECT_FALSE(Forward(dir.str(), {Request{Request::Kind::Front}, Request{Request::Kind::Post, 0x8064, 1, 1}}));

  // A hand-made batch with a bad request is dropped whole, and the listener goes on.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = plat::instance::SocketPath(dir.str());
  std::strcpy(addr.sun_path, path.c_str());
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const unsigned char bad[] = {'D', 'M', 'I', '1', 2, 0, 0, 0,
                               2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               1, 0, 0, 0, 0x64, 0x80, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(::send(fd, bad, sizeof bad, 0), static_cast<ssize_t>(sizeof bad));
  char ack = 0;
  EXPECT_LE(::recv(fd, &ack, 1, 0), 0);  // closed without acknowledgement
  ::close(fd);
  // Garbage and a silent client neither.
  const int silent = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(::connect(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_TRUE(Forward(dir.str(), {Request{Request::Kind::Post, 0x801F, 1, 0}}, 5000));
  ::close(silent);
  const auto got = collector.WaitFor(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], (Request{Request::Kind::Post, 0x801F, 1, 0}));
}

TEST(InstanceTest, TheLockGoesWithTheProcess) {
  dmtest::TempDir dir;
  pid_t pid = 0;
  ASSERT_EQ(RunChild("hold", dir.str(), &pid), 0);
  const auto held = dir.path() / "held";
  for (int i = 0; i < 500 && !std::filesystem::exists(held); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(held));
  Instance me(dir.str());
  EXPECT_FALSE(me.TryAcquire());
  EXPECT_FALSE(me.Listen([](const Request&) {}));
  EXPECT_TRUE(plat::instance::IsLocked(dir.str()));
  ::kill(pid, SIGKILL);
  WaitChild(pid);
  EXPECT_TRUE(me.Acquire(3000));
  EXPECT_TRUE(me.Holds());
}

TEST(InstanceTest, LongRootsUseAnAbstractName) {
  dmtest::TempDir dir;
  const std::filesystem::path deep = dir.path() / std::string(60, 'a') / std::string(60, 'b');
  std::filesystem::create_directories(deep);
  Instance first(deep.string());
  ASSERT_TRUE(first.TryAcquire());
  Collector collector;
  ASSERT_TRUE(first.Listen([&](const Request& r) { collector.Add(r); })) << first.error();
  EXPECT_TRUE(Forward(deep.string(), {Request{Request::Kind::Close}}));
  EXPECT_EQ(collector.WaitFor(1).size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(plat::instance::SocketPath(deep.string())));
}

}  // namespace
