#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/store/ItemCollection.h"
#include "platform/store/Store.h"
#include "platform/store/Tags.h"
#include "StoreTestUtil.h"
#include "support/TempDir.h"

using namespace plat::store;
using storetest::D;

namespace {

struct Sink : ChangeSink {
  std::mutex lock;
  std::vector<std::pair<std::uint32_t, ItemId>> got;
  void OnStoreChange(std::uint32_t message, ItemId id, FolderId) override {
    std::lock_guard<std::mutex> g(lock);
    got.emplace_back(message, id);
  }
  std::size_t Size() {
    std::lock_guard<std::mutex> g(lock);
    return got.size();
  }
  std::vector<std::pair<std::uint32_t, ItemId>> WaitFor(std::size_t n) {
    for (int i = 0; i < 500 && Size() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::lock_guard<std::mutex> g(lock);
    return got;
  }
};

// Makes every save of a recipient named "FAIL" fail, after the item's record,
// properties, categories and exceptions are written: a failure in the middle
// of a save.
void InstallFailingRecipient(const std::string& path) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  int rc = sqlite3_exec(db,
                        "CREATE TRIGGER fail_recipient BEFORE INSERT ON recipients WHEN NEW.name = 'FAIL' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                        nullptr, nullptr, &err);
  std::string message = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

Item Appointment(Store& store, int n, bool fail) {
  Item a;
  store.CreateItem(ItemKind::kAppointment, a);
  a.SetText(tag::kSubject, u"Item " + std::u16string(1, static_cast<char16_t>(u'A' + n)));
  a.SetDate(tag::kStart, D("2024-03-04T09:00") + n);
  a.SetDate(tag::kEnd, D("2024-03-04T10:00") + n);
  a.SetCategories({fail ? u"OnlyTheFailedOne" : u"Kept"});
  RecurrencePattern p;
  p.type = RecurrenceType::kDaily;
  p.interval = 1;
  p.patternStart = D("2024-03-04") + n;
  p.occurrences = 3;
  p.noEndDate = false;
  a.SetPattern(p);
  RecurrenceException ex;
  ex.originalStart = D("2024-03-05T09:00") + n;
  ex.deleted = true;
  a.MutableExceptions().push_back(ex);
  a.MutableRecipients().push_back({fail ? u"FAIL" : u"Someone", u"someone@example.com"});
  return a;
}

std::uint32_t Count(Store& store) {
  std::uint32_t n = 0;
  EXPECT_TRUE(store.GetFolderItemCount(kFolderCalendar, n).ok());
  return n;
}

}  // namespace

TEST(StoreBatch, FailedSaveRollsBackAloneAndOthersArriveAsOneNotificationEach) {
  dmtest::TempDir dir;
  const std::string path = dir.str() + "/pim.vol";
  Status s;
  StoreOptions quiet;
  quiet.startWatcher = false;
  auto store = Store::Open(path, &s, quiet);
  ASSERT_TRUE(store) << s.message;
  InstallFailingRecipient(path);

  // Another connection (its own Store): one polled on this thread, one watched
  // by its own thread.
  auto other = Store::Open(path, &s, quiet);
  ASSERT_TRUE(other) << s.message;
  Sink polled, watched;
  other->SetChangeSink(&polled);
  other->SetFolderProp(kFolderCalendar, PropValue::U32(tag::kFolderNotifications, kNotifyAll));
  StoreOptions watching;
  watching.watchIntervalMs = 10;
  auto watcher = Store::Open(path, &s, watching);
  ASSERT_TRUE(watcher) << s.message;
  watcher->SetChangeSink(&watched);
  watcher->SetFolderProp(kFolderCalendar, PropValue::U32(tag::kFolderNotifications, kNotifyAll));

  constexpr int kItems = 9, kFailing = 4;
  std::vector<ItemId> saved;
  {
    Store::WriteBatch batch(*store);
    ASSERT_TRUE(batch.status().ok()) << batch.status().message;
    for (int i = 0; i < kItems; ++i) {
      Item a = Appointment(*store, i, i == kFailing);
      Status r = store->SaveItem(a);
      if (i == kFailing) {
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(a.Id(), 0u);  // no id for an item that is not stored
        continue;
      }
      ASSERT_TRUE(r.ok()) << r.message;
      saved.push_back(a.Id());
    }
    // An update of an item of this batch that fails keeps the batch's version.
    Item first;
    ASSERT_TRUE(store->GetItem(saved[0], first).ok());  // reads see the batch
    first.SetText(tag::kSubject, u"Changed");
    first.MutableRecipients() = {{u"FAIL", u""}};
    EXPECT_FALSE(store->SaveItem(first).ok());

    // Nothing is visible elsewhere before the commit, nor delivered here.
    EXPECT_EQ(Count(*other), 0u);
    EXPECT_EQ(store->PollChanges(), 0);
    EXPECT_EQ(other->PollChanges(), 0);
    ASSERT_TRUE(batch.Commit().ok());
  }

  EXPECT_EQ(Count(*store), static_cast<std::uint32_t>(kItems - 1));
  EXPECT_EQ(Count(*other), static_cast<std::uint32_t>(kItems - 1));
  Item first;
  ASSERT_TRUE(other->GetItem(saved[0], first).ok());
  EXPECT_EQ(first.Text(tag::kSubject), u"Item A");
  ASSERT_EQ(first.Recipients().size(), 1u);
  EXPECT_EQ(first.Recipients()[0].name, u"Someone");
  ASSERT_EQ(first.Exceptions().size(), 1u);
  EXPECT_EQ(first.Categories(), std::vector<std::u16string>{u"Kept"});
  // The failed item's new category association went with it.
  PropValue used;
  ASSERT_TRUE(other->GetFolderProp(kFolderCalendar, tag::kFolderCategories, used).ok());
  EXPECT_EQ(used.text, u"Kept");
  // No half-written record of it is left.
  ItemCollection all(*other, kFolderCalendar);
  EXPECT_EQ(all.Count(), static_cast<std::size_t>(kItems - 1));

  EXPECT_EQ(other->PollChanges(), kItems - 1);
  std::vector<std::pair<std::uint32_t, ItemId>> want;
  for (ItemId id : saved) want.emplace_back(kMsgCreatedLocal, id);
  EXPECT_EQ(polled.got, want);
  EXPECT_EQ(watched.WaitFor(want.size()), want);
  watcher->SetChangeSink(nullptr);
  other->SetChangeSink(nullptr);
}

TEST(StoreBatch, NestingSnapshotsAndTheEndOfTheBatch) {
  dmtest::TempDir dir;
  const std::string path = dir.str() + "/pim.vol";
  Status s;
  StoreOptions quiet;
  quiet.startWatcher = false;
  auto store = Store::Open(path, &s, quiet);
  ASSERT_TRUE(store) << s.message;
  auto other = Store::Open(path, &s, quiet);
  ASSERT_TRUE(other) << s.message;

  {
    Store::ReadSnapshot snap(*store);
    Store::WriteBatch refused(*store);
    EXPECT_EQ(refused.status().error, StoreError::kBusy);
    Item a = Appointment(*store, 0, false);
    EXPECT_EQ(store->SaveItem(a).error, StoreError::kBusy);  // still the snapshot's rule
  }

  {
    Store::WriteBatch outer(*store);
    ASSERT_TRUE(outer.status().ok());
    {
      Store::WriteBatch inner(*store);
      Item a = Appointment(*store, 0, false);
      ASSERT_TRUE(store->SaveItem(a).ok());
      EXPECT_TRUE(inner.Commit().ok());  // joins the outer: nothing committed yet
    }
    EXPECT_EQ(Count(*other), 0u);
    {
      Store::ReadSnapshot snap(*store);  // joins the batch, ends without committing it
      EXPECT_TRUE(snap.status().ok());
      EXPECT_EQ(Count(*store), 1u);
    }
    Item b = Appointment(*store, 1, false);
    ASSERT_TRUE(store->SaveItem(b).ok());
    EXPECT_EQ(Count(*other), 0u);
    ASSERT_TRUE(store->DeleteItem(b.Id()).ok());
    // No Commit: the end of the batch commits.
  }
  EXPECT_EQ(Count(*other), 1u);

  // After the batch, writes are single transactions again.
  Item c = Appointment(*store, 2, false);
  ASSERT_TRUE(store->SaveItem(c).ok());
  EXPECT_EQ(Count(*other), 2u);
}
