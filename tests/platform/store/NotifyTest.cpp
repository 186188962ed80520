/*
 * Tests the store's change notifications. For a folder whose notification property is kNotifyAll,
 * creations, changes and deletions of its items are reported to the ChangeSink. Changes made by
 * this process arrive when PollChanges is called; changes written by another process arrive
 * through the watcher thread. Recorder guards its list with a lock because the watcher calls it
 * from its own thread. The remote case reruns this test binary, filtered to the writer case and
 * given the file path in an environment variable, and then waits for three remote reports.
 */
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/store/PropertyDatabase.h"
#include "platform/store/Store.h"
#include "platform/store/Tags.h"
#include "StoreTestUtil.h"
#include "support/TempDir.h"

// Declared here so the current environment can be copied into the child's.
extern char** environ;

using namespace plat::store;
using storetest::D;

namespace {

struct Recorder : ChangeSink {
  struct Change {
    std::uint32_t message;
    ItemId id;
    std::uint32_t folder;
    // The defaulted comparison lets vectors of changes be compared directly with EXPECT_EQ.
    friend bool operator==(const Change&, const Change&) = default;
  };
  std::mutex lock;
  std::vector<Change> changes;
  void OnStoreChange(std::uint32_t message, ItemId id, FolderId folder) override {
    std::lock_guard<std::mutex> g(lock);
    changes.push_back({message, id, folder});
  }
  std::vector<Change> Take() {
    std::lock_guard<std::mutex> g(lock);
    return std::move(changes);
  }
  // Waits (real time, bounded) until n changes arrived.
  std::vector<Change> WaitFor(std::size_t n) {
    // The wait is at most 500 sleeps of 10 ms, about five seconds. It returns whatever arrived,
    // possibly fewer than n, so callers check the size.
    for (int i = 0; i < 500; ++i) {
      {
        std::lock_guard<std::mutex> g(lock);
        // The lock is released before sleeping so the watcher thread can add changes meanwhile.
        if (changes.size() >= n) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Take();
  }
};

using C = Recorder::Change;

}  // namespace

TEST(StoreNotify, LocalChangesReachTheSinkForFoldersInMode3) {
  dmtest::TempDir dir;
  StoreOptions o;
  // With no watcher thread, changes reach the sink only through PollChanges on this thread.
  o.startWatcher = false;
  Status s;
  auto store = Store::Open(dir.str() + "/pim.vol", &s, o);
  ASSERT_TRUE(store) << s.message;
  Recorder rec;
  store->SetChangeSink(&rec);
  ASSERT_TRUE(store->SetFolderProp(kFolderCalendar, PropValue::U32(tag::kFolderNotifications, kNotifyAll)).ok());
  PropValue mode;
  ASSERT_TRUE(store->GetFolderProp(kFolderCalendar, tag::kFolderNotifications, mode).ok());
  // kNotifyAll is stored as the value 3.
  EXPECT_EQ(mode.u32, 3u);

  Item a, t;
  store->CreateItem(ItemKind::kAppointment, a);
  a.SetText(tag::kSubject, u"x");
  ASSERT_TRUE(store->SaveItem(a).ok());
  a.SetText(tag::kSubject, u"y");
  ASSERT_TRUE(store->SaveItem(a).ok());
  store->CreateItem(ItemKind::kTask, t);  // tasks folder is in mode 0: not reported
  ASSERT_TRUE(store->SaveItem(t).ok());
  ASSERT_TRUE(store->DeleteItem(a.Id()).ok());
  // Before the poll, undelivered changes are pending.
  EXPECT_FALSE(store->ChangesDelivered());
  // Three reports for a: its creation, its second save as a change, and its deletion.
  EXPECT_EQ(store->PollChanges(), 3);
  EXPECT_TRUE(store->ChangesDelivered());  // the task's change, not reported, counts as read
  EXPECT_EQ(rec.Take(), (std::vector<C>{{kMsgCreatedLocal, a.Id(), 9}, {kMsgChangedLocal, a.Id(), 9},
                                        {kMsgDeletedLocal, a.Id(), 9}}));
  EXPECT_EQ(store->PollChanges(), 0);  // nothing twice

  // A category association written through the property databases changes its item.
  Item b;
  store->CreateItem(ItemKind::kAppointment, b);
  ASSERT_TRUE(store->SaveItem(b).ok());
  PropertyDatabase assoc;
  ASSERT_TRUE(assoc.Open(*store, u"CategoryAssocDB").ok());
  std::uint32_t record = 0;
  // The association's write and its deletion each count as a change of item b, so b gets one
  // creation report and two change reports.
  ASSERT_TRUE(assoc.Write(record, {PropValue::U32(tag::kAssocItemId, b.Id()), PropValue::I32(tag::kAssocCategoryId, 1)}).ok());
  ASSERT_TRUE(assoc.Delete(record).ok());
  EXPECT_EQ(store->PollChanges(), 3);
  EXPECT_EQ(rec.Take(), (std::vector<C>{{kMsgCreatedLocal, b.Id(), 9}, {kMsgChangedLocal, b.Id(), 9},
                                        {kMsgChangedLocal, b.Id(), 9}}));
  // ... and its record keeps the number of that last change.
  std::vector<FolderEntry> scan;
  ASSERT_TRUE(store->ScanFolder(kFolderCalendar, {}, scan).ok());
  std::int64_t last = 0;
  ASSERT_TRUE(store->LastChangeId(last).ok());
  ASSERT_EQ(scan.size(), 1u);
  EXPECT_EQ(scan[0].id, b.Id());
  // The item's record carries the store's latest change id, so the association's deletion updated
  // it.
  EXPECT_EQ(scan[0].lastChange, last);
  // The folder's categories property cannot be set directly: the call gives kReadOnly.
  EXPECT_EQ(store->SetFolderProp(kFolderCalendar, PropValue::U32(tag::kFolderCategories, 3)).error, StoreError::kReadOnly);
}

// Run only as the second process of the test below (it sets the variable).
TEST(StoreNotify, ChildProcessWriter) {
  const char* path = std::getenv("DM_STORE_CHILD_PATH");
  // Only the parent test sets the variable, so in an ordinary run this case skips.
  if (!path) GTEST_SKIP() << "helper of RemoteChangesReachTheFirstProcess";
  StoreOptions o;
  o.startWatcher = false;
  Status s;
  auto store = Store::Open(path, &s, o);
  ASSERT_TRUE(store) << s.message;
  Item c;
  store->CreateItem(ItemKind::kContact, c);
  c.SetText(tag::kFileAs, u"From the other process");
  ASSERT_TRUE(store->SaveItem(c).ok());
  c.SetText(tag::kFileAs, u"Changed by the other process");
  ASSERT_TRUE(store->SaveItem(c).ok());
  // Three writes here become three remote reports in the parent.
  ASSERT_TRUE(store->DeleteItem(c.Id()).ok());
}

TEST(StoreNotify, RemoteChangesReachTheFirstProcess) {
  dmtest::TempDir dir;
  const std::string path = dir.str() + "/pim.vol";
  StoreOptions o;
  // The watcher is left on and checks every 10 ms, so remote changes arrive without polling.
  o.watchIntervalMs = 10;
  Status s;
  auto store = Store::Open(path, &s, o);
  ASSERT_TRUE(store) << s.message;
  Recorder rec;
  store->SetChangeSink(&rec);
  store->SetFolderProp(kFolderContacts, PropValue::U32(tag::kFolderNotifications, kNotifyAll));

  std::string filter = "--gtest_filter=StoreNotify.ChildProcessWriter";
  std::string env = "DM_STORE_CHILD_PATH=" + path;
  // /proc/self/exe runs this same test binary again, and the filter keeps only the writer case.
  std::vector<char*> argv = {const_cast<char*>("/proc/self/exe"), filter.data(), nullptr};
  std::vector<char*> envp;
  // The child gets the parent's environment plus the variable naming the file.
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  envp.push_back(env.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), envp.data()), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // A non-zero exit means an assertion in the child failed; the wait also ensures all three writes
  // have finished before the parent counts reports.
  ASSERT_EQ(WEXITSTATUS(status), 0);

  auto got = rec.WaitFor(3);  // delivered by the watcher thread
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].message, kMsgCreatedRemote);
  EXPECT_EQ(got[1].message, kMsgChangedRemote);
  EXPECT_EQ(got[2].message, kMsgDeletedRemote);
  for (const auto& c : got) {
    EXPECT_EQ(c.folder, 10u);
    // All three reports concern the same contact, whose kind shows in the masked bits of its id.
    EXPECT_EQ(c.id & kIdBitsMask, kIdBitsContact);
    EXPECT_EQ(c.id, got[0].id);
  }
  // The sink is detached before rec goes out of scope, since the watcher thread could still call
  // it.
  store->SetChangeSink(nullptr);
}
