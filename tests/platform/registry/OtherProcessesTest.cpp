// Changes other processes write to the registry file reach this process's
// watches, and the synchronising mark they set while they write the store.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/fs/DeviceFs.h"
#include "platform/registry/Registry.h"
#include "platform/registry/SyncMark.h"
#include "platform/threads/Thread.h"
#include "support/TempDir.h"

namespace reg = plat::registry;
using reg::Hive;

namespace {

class OtherProcessesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::fs::SetRoot(dir.str());
    reg::Reload();
    ASSERT_TRUE(reg::CreateKey(Hive::LocalMachine, reg::kSyncStateKey));
  }
  std::string FileText() {
    std::ifstream in(dir.path() / "registry.dat", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Writes the file as another process does: whole, renamed into place.
  void WriteAsAnotherProcess(const std::string& text) {
    const auto side = dir.path() / "registry.dat.other";
    std::ofstream(side, std::ios::binary) << text;
    std::filesystem::rename(side, dir.path() / "registry.dat");
  }
  // The file text with the value set, without changing this process's memory for long.
  std::string TextWith(std::uint32_t value) {
    const auto before = reg::GetNumber(Hive::LocalMachine, reg::kSyncStateKey, u"Probe");
    reg::SetNumber(Hive::LocalMachine, reg::kSyncStateKey, u"Probe", value);
    std::string text = FileText();
    if (before) reg::SetNumber(Hive::LocalMachine, reg::kSyncStateKey, u"Probe", *before);
    else reg::DeleteValue(Hive::LocalMachine, reg::kSyncStateKey, u"Probe");
    return text;
  }
  dmtest::TempDir dir;
};

TEST_F(OtherProcessesTest, RefreshTakesTheFileAndCallsTheWatchesOfChangedValuesOnly) {
  ASSERT_TRUE(reg::SetNumber(Hive::LocalMachine, reg::kSyncStateKey, u"Other", 5));
  const std::string written = TextWith(7);
  std::atomic<int> probe{0}, other{0};
  const auto w1 = reg::Watch(Hive::LocalMachine, reg::kSyncStateKey, u"Probe", [&] { ++probe; });
  const auto w2 = reg::Watch(Hive::LocalMachine, reg::kSyncStateKey, u"Other", [&] { ++other; });

  EXPECT_FALSE(reg::RefreshFromFile());  // the file is what this process wrote
  WriteAsAnotherProcess(written);
  EXPECT_TRUE(reg::RefreshFromFile());
  EXPECT_EQ(reg::GetNumber(Hive::LocalMachine, reg::kSyncStateKey, u"Probe"), 7u);
  EXPECT_EQ(probe.load(), 1);
  EXPECT_EQ(other.load(), 0);
  EXPECT_FALSE(reg::RefreshFromFile());  // taken once

  // A cut file is not taken: memory keeps the last whole state.
  WriteAsAnotherProcess(written.substr(0, written.size() / 2));
  EXPECT_FALSE(reg::RefreshFromFile());
  EXPECT_EQ(reg::GetNumber(Hive::LocalMachine, reg::kSyncStateKey, u"Probe"), 7u);
  reg::Unwatch(w1);
  reg::Unwatch(w2);
}

TEST_F(OtherProcessesTest, TheFileWatchSeesAnotherProcessWrite) {
  const std::string written = TextWith(3);
  std::atomic<int> calls{0};
  const auto w = reg::Watch(Hive::LocalMachine, reg::kSyncStateKey, u"Probe", [&] { ++calls; });
  {
    reg::FileWatch watch;
    ASSERT_TRUE(watch.Watching());
    reg::SetNumber(Hive::LocalMachine, reg::kSyncStateKey, u"Mine", 1);  // this process's own write
    WriteAsAnotherProcess(written);
    for (int i = 0; i < 500 && calls.load() == 0; ++i) plat::Thread::SleepReal(10);
  }
  EXPECT_EQ(calls.load(), 1);
  EXPECT_EQ(reg::GetNumber(Hive::LocalMachine, reg::kSyncStateKey, u"Probe"), 3u);
  reg::Unwatch(w);
}

TEST_F(OtherProcessesTest, SyncMarkLastsWhileItsProcessLives) {
  EXPECT_FALSE(reg::SyncInProgress());
  {
    reg::SyncMark mark;
    ASSERT_TRUE(mark.Marked());
    EXPECT_TRUE(reg::SyncInProgress());
  }
  EXPECT_FALSE(reg::SyncInProgress());
  EXPECT_EQ(reg::GetNumber(Hive::LocalMachine, reg::kSyncStateKey, reg::kSyncStateValue), 0u);

  // A mark left by a process that was killed is stale: cleared when read.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  waitpid(child, nullptr, 0);
  reg::SetNumber(Hive::LocalMachine, reg::kSyncStateKey, reg::kSyncOwnerValue, static_cast<std::uint32_t>(child));
  reg::SetNumber(Hive::LocalMachine, reg::kSyncStateKey, reg::kSyncStateValue, 1);
  EXPECT_FALSE(reg::SyncInProgress());
  EXPECT_EQ(reg::GetNumber(Hive::LocalMachine, reg::kSyncStateKey, reg::kSyncStateValue), 0u);
}

TEST_F(OtherProcessesTest, AnEndingMarkLeavesALaterProcessesMark) {
  auto first = std::make_unique<reg::SyncMark>();
  // Another live process (this test's parent stands for it) marked itself since.
  reg::SetNumber(Hive::LocalMachine, reg::kSyncStateKey, reg::kSyncOwnerValue, static_cast<std::uint32_t>(getppid()));
  first.reset();
  EXPECT_TRUE(reg::SyncInProgress());
}

}  // namespace
