/*
 * Exercises the PIM connection: logon with or without the single notification receiver, folder and
 * item-type lookups, and the change queue that store notifications feed. MakeMain sets up the main
 * connection with recording sinks for announcements, category names and per-folder change
 * callbacks. WaitFor polls the store's change log so that saves from this or another process reach
 * the queue. One test runs this same binary again as a child process that saves a task, and the
 * last test opens a damaged store file.
 */
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PimTestSupport.h"
#include "platform/fs/DeviceFs.h"
#include "platform/store/Tags.h"

extern char** environ;

namespace {

namespace store = plat::store;
namespace tag = plat::store::tag;
using pimtest::PimTest;

// Records every message posted to the announcement target; each post must carry zero in both w and
// l.
struct RecordingTarget : CPimNotifyTarget {
  void Post(std::uint32_t message, std::uintptr_t w, std::intptr_t l) override {
    std::lock_guard<std::mutex> lock(mutex);
    posts.push_back(message);
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(l, 0);
  }
  std::size_t Count() {
    std::lock_guard<std::mutex> lock(mutex);
    return posts.size();
  }
  // Each recording sink guards its vector with its own mutex, which the test also takes before
  // reading the vector.
  std::mutex mutex;
  std::vector<std::uint32_t> posts;
};

struct RecordingRegistry : CPimCategorySink {
  void RegisterCategory(std::u16string_view name) override {
    std::lock_guard<std::mutex> lock(mutex);
    names.emplace_back(name);
  }
  std::mutex mutex;
  std::vector<std::u16string> names;
};

struct RecordingList : CPimChangeObserver {
  void OnStoreChange(std::uint32_t id, std::uint32_t message) override {
    std::lock_guard<std::mutex> lock(mutex);
    seen.emplace_back(id, message);
  }
  std::mutex mutex;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;
};

// Only its address is passed to Logon, as the module handle.
const int kModule = 0;  // any module handle will do

class Connection : public PimTest {
 protected:
  // The application's connection: a receiver, notifications on, a target.
  void MakeMain() {
    main = std::make_unique<CPimConnection>();
    // Logs on asking for the receiver, with title prefix "DM ". Notifications, the target, the
    // registry and the task-folder observer are attached only after the logon succeeds.
    ASSERT_TRUE(main->Logon(nullptr, true, &kModule, 0, u"DM "));
    ASSERT_TRUE(main->SetAllNotifications(3));
    main->SetChangeTarget(&target, kMsgStoreChangesQueued, &registry);
    main->SetChangeObserver(store::kFolderTasks, &taskList);
  }
  // Polls the change log until the queue holds `count` records of a message.
  bool WaitFor(std::uint32_t message, int count) {
    // Up to 400 polls 10 ms apart, about four seconds in all. Each poll pulls pending store
    // changes into the queue before counting.
    for (int i = 0; i < 400; ++i) {
      main->GetStore()->PollChanges();
      if (main->ChangeCount(message) >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void TearDown() override {
    main.reset();
    PimTest::TearDown();
  }

  RecordingTarget target;
  RecordingRegistry registry;
  RecordingList taskList;
  std::unique_ptr<CPimConnection> main;
};

// Only one connection per process may hold the receiver. A second logon asking for it fails, one
// without it succeeds, and after Logoff a new connection can take it.
TEST_F(Connection, OneReceiverPerProcess) {
  MakeMain();
  EXPECT_TRUE(main->MadeNotifyWindow());
  EXPECT_EQ(main->NotifyWindowTitle().View().substr(0, 3), u"DM ");
  // The title is the prefix followed by the fixture's current time.
  EXPECT_EQ(main->NotifyWindowTitle().View().substr(3), u"2026.03.10 09:00:00");
  CPimConnection second;
  EXPECT_FALSE(second.Logon(nullptr, true, &kModule, 0, nullptr));
  EXPECT_TRUE(second.Logon(nullptr, false, nullptr, 0, nullptr));  // no receiver: fine
  main->Logoff();
  CPimConnection third;
  EXPECT_TRUE(third.Logon(nullptr, true, &kModule, 0, nullptr));
  // A connection that never called SetAllNotifications reports state 0 for the tasks folder.
  EXPECT_EQ(third.NotifyState(store::kFolderTasks), 0u);
}

TEST_F(Connection, FoldersAndItemTypes) {
  // Folders 9 and 102 exist and folder 11 does not. Asking twice gives the same folder pointer.
  EXPECT_NE(conn->GetFolder(9), nullptr);
  EXPECT_NE(conn->GetFolder(102), nullptr);
  EXPECT_EQ(conn->GetFolder(11), nullptr);
  EXPECT_EQ(conn->GetFolder(9), conn->GetFolder(9));

  COutlookMobileTask t;
  t.subject = u"Typed";
  t.SetCategoryText(u"Work, Home");
  ASSERT_EQ(t.Save(conn.get(), nullptr, false), PimSaveResult::kSaved);
  EXPECT_EQ(conn->GetItemType(t.id), store::ItemKind::kTask);
  EXPECT_EQ(conn->GetItemType(0x40FFFFF0), store::ItemKind::kNone);
  CCategoryItemsVariable cats;
  std::uint32_t mode = 99;
  // GetFolderInfo returns 1 and fills in the folder's category names and a mode, here 0; it
  // returns 0 for an unknown folder.
  EXPECT_EQ(conn->GetFolderInfo(store::kFolderTasks, &cats, &mode), 1);
  EXPECT_TRUE(cats.Contains(u"work"));
  EXPECT_EQ(mode, 0u);
  EXPECT_EQ(conn->GetFolderInfo(11, &cats, &mode), 0);

  store::ItemCollection items;
  ASSERT_TRUE(conn->GetFolderItems(store::kFolderTasks, u"[Subject]", false, items));
  EXPECT_EQ(items.Count(), 1u);
  // An unknown field name in the bracketed text makes GetFolderItems fail.
  EXPECT_FALSE(conn->GetFolderItems(store::kFolderTasks, u"[NoSuchField]", false, items));
}

// Changes made by this process arrive as "local" messages, are handed to the
// folder's list, queued and announced; a new item's categories reach the registry.
TEST_F(Connection, LocalChangesAreQueuedAndAnnounced) {
  MakeMain();
  COutlookMobileTask t;
  t.subject = u"Local";
  t.SetCategoryText(u"Errands, Home");
  ASSERT_EQ(t.Save(nullptr, nullptr, false), PimSaveResult::kSaved);  // a temporary connection
  // Both saves happen in this process, so both arrive as local messages whichever connection
  // saved.
  ASSERT_TRUE(WaitFor(store::kMsgCreatedLocal, 1));
  t.subject = u"Local 2";
  ASSERT_EQ(t.Save(conn.get(), nullptr, false), PimSaveResult::kSaved);
  ASSERT_TRUE(WaitFor(store::kMsgChangedLocal, 1));

  ChangeRecord r;
  ASSERT_TRUE(main->GetChange(0, r));
  EXPECT_EQ(r.message, store::kMsgCreatedLocal);
  EXPECT_EQ(r.itemId, t.id);
  EXPECT_EQ(r.folder, store::kFolderTasks);
  // Index ChangeCount() is one past the end, so GetChange fails there.
  EXPECT_FALSE(main->GetChange(main->ChangeCount(), r));
  EXPECT_EQ(main->ChangeCount(store::kMsgCreatedRemote), 0);
  EXPECT_GE(target.Count(), 2u);
  {
    std::lock_guard<std::mutex> lock(registry.mutex);
    // The registry gets the new item's category names in list order.
    EXPECT_EQ(registry.names, (std::vector<std::u16string>{u"Errands", u"Home"}));
  }
  {
    std::lock_guard<std::mutex> lock(taskList.mutex);
    ASSERT_FALSE(taskList.seen.empty());
    EXPECT_EQ(taskList.seen[0], std::make_pair(t.id, store::kMsgCreatedLocal));
  }
  main->ClearChanges();
  EXPECT_EQ(main->ChangeCount(), 0);
}

// Skipping, suspending and resuming, by the handler itself.
TEST_F(Connection, QueueSemantics) {
  MakeMain();
  // SkipNotifications(1) drops the next notification entirely: it is neither queued nor announced.
  main->SkipNotifications(1);
  main->OnNotification(store::kMsgChangedRemote, 0xC0000001, store::kFolderTasks);  // skipped
  EXPECT_EQ(main->ChangeCount(), 0);
  EXPECT_EQ(target.Count(), 0u);

  // While suspended, notifications are queued but not posted. Resume posts once for the whole
  // queue, and nothing when the queue is empty.
  main->Suspend();
  main->OnNotification(store::kMsgChangedRemote, 0xC0000001, store::kFolderTasks);
  main->OnNotification(store::kMsgDeletedRemote, 0xC0000002, store::kFolderTasks);
  EXPECT_EQ(main->ChangeCount(), 2);
  EXPECT_EQ(main->ChangeCount(store::kMsgDeletedRemote), 1);
  EXPECT_EQ(target.Count(), 0u);  // only queued while synchronising
  main->Resume();
  EXPECT_EQ(target.Count(), 1u);  // one announcement for the queue
  main->ClearChanges();
  main->Resume();
  EXPECT_EQ(target.Count(), 1u);  // nothing queued: nothing announced

  main->OnNotification(0x1234, 1, store::kFolderTasks);  // not a store message
  EXPECT_EQ(main->ChangeCount(), 0);
  // When not suspended, a notification is posted at once, raising the count to 2.
  main->OnNotification(store::kMsgDeletedRemote, 0x40000005, store::kFolderCalendar);
  EXPECT_EQ(target.Count(), 2u);
}

// A second process that saves an item reaches this process as a "remote" change.
TEST_F(Connection, AnotherProcessSaveArrivesAsRemote) {
  MakeMain();
  // Runs this test binary again, filtered to the child test below. The fixture's directory is
  // passed through DM_PIM_CHILD_ROOT so that both processes share one store.
  const std::string self = "/proc/self/exe";
  std::vector<std::string> args = {self, "--gtest_filter=PimChildProcess.SaveTask"};
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back("DM_PIM_CHILD_ROOT=" + dir.str());
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
  int status = 0;
  // The child must have exited normally with status 0 before the remote change is awaited.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  ASSERT_TRUE(WaitFor(store::kMsgCreatedRemote, 1));
  // A save by another process never shows up as a local change.
  EXPECT_EQ(main->ChangeCount(store::kMsgCreatedLocal), 0);
  ChangeRecord r;
  ASSERT_TRUE(main->GetChange(0, r));
  EXPECT_EQ(r.folder, store::kFolderTasks);
  COutlookMobileTask t;
  ASSERT_EQ(t.Open(main.get(), nullptr, r.itemId, 0, 0, NoDate), 1);
  EXPECT_EQ(t.subject, u"From the other process");
  EXPECT_GE(target.Count(), 1u);
}

// Runs only as the child of the test above.
TEST(PimChildProcess, SaveTask) {
  // Without the variable, as in a normal run, the test is skipped.
  const char* root = std::getenv("DM_PIM_CHILD_ROOT");
  if (!root) GTEST_SKIP() << "runs as a child process only";
  // Points the file system at the parent's directory so the save lands in the parent's store.
  plat::fs::SetRoot(root);
  CPimConnection c;
  ASSERT_TRUE(c.Logon(nullptr, false, nullptr, 0, nullptr));
  COutlookMobileTask t;
  t.subject = u"From the other process";
  ASSERT_EQ(t.Save(&c, nullptr, false), PimSaveResult::kSaved);
}

}  // namespace

namespace {

// A damaged store file: the logon fails with the reason, the file is kept as it was.
TEST(ConnectionStoreFile, DamagedStoreIsReportedAndKept) {
  dmtest::TempDir dir;
  plat::fs::SetRoot(dir.str());
  // 5000 bytes of 'x' take the place of the store file.
  const std::string garbage(5000, 'x');
  dir.Write("pim.vol", garbage);
  CPimConnection c;
  EXPECT_FALSE(c.Logon(nullptr, false, nullptr, 0, nullptr));
  EXPECT_EQ(c.LogonStatus().error, plat::store::StoreError::kCorrupt);
  EXPECT_FALSE(c.LogonStatus().message.empty());
  // Every later use of the connection fails too: the logon retry, the save and the duplicate.
  EXPECT_FALSE(c.EnsureLoggedOn(false));
  COutlookMobileTask t;
  t.subject = u"Nowhere";
  EXPECT_EQ(t.Save(&c, nullptr, false), PimSaveResult::kFailed);
  EXPECT_EQ(c.DuplicateItem(0xC0000001), 0u);
  // The damaged file is still byte for byte what was written.
  EXPECT_EQ(dir.Read("pim.vol"), garbage);
}

}  // namespace
