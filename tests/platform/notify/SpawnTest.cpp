#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/notify/Spawn.h"
#include "platform/threads/Thread.h"
#include "support/TempDir.h"

namespace {

// Waits (real time) for a file the detached program writes whole.
std::string WaitForFile(const std::string& path) {
  for (int waited = 0; waited < 20000 && !std::filesystem::exists(path); waited += 10)
    plat::Thread::SleepReal(10);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SpawnTest, TheProgramRunsDetachedOnDevNullWithNoSignalBlocked) {
  dmtest::TempDir dir;
  const std::string out = dir.str() + "/seen.txt";
  // A caller that blocks its stop signals (as the reminder service does).
  sigset_t stop, before;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, &before);
  std::string why;
  const bool started = plat::notify::StartDetached(
      {"/bin/sh", "-c",
       "fds=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2); exec 3>\"$0.part\"; echo \"$fds\" >&3; "
       // The shell reads its own mask itself: while it forks a reader, it
       // blocks every signal for a moment, which the reader would see.
       "while IFS= read -r l; do case \"$l\" in SigBlk*) echo \"$l\" >&3;; esac; done </proc/$$/status; "
       "mv \"$0.part\" \"$0\"",
       out},
      &why);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ASSERT_TRUE(started) << why;
  EXPECT_EQ(WaitForFile(out), "/dev/null\n/dev/null\n/dev/null\nSigBlk:\t0000000000000000\n");
}

TEST(SpawnTest, AProgramThatCannotStartIsReportedWithTheReason) {
  std::string why;
  EXPECT_FALSE(plat::notify::StartDetached({"relative/program"}, &why));
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(plat::notify::StartDetached({"/nonexistent/daymire"}, &why));
  EXPECT_NE(why.find("/nonexistent/daymire"), std::string::npos) << why;
  EXPECT_FALSE(plat::notify::StartDetached({}, &why));
}

}  // namespace
