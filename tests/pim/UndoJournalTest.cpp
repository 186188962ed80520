/*
 * Tests the undo journal against a real store volume in a temporary directory. The fixture
 * attaches the journal in SetUp and detaches it in TearDown, so changes the test thread makes in
 * between are recorded. The first test makes four changes to one task and undoes them newest
 * first, with later undos following the new id the restored task gets. The second test checks that
 * changes from another thread, and changes after Detach, are not recorded, and that the journal
 * never grows past kDepth.
 */
#include "pim/UndoJournal.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/store/Tags.h"
#include "support/TempDir.h"

namespace store = plat::store;
namespace tag = plat::store::tag;

namespace {

class UndoJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store::StoreOptions quiet;
    quiet.startWatcher = false;
    store::Status s;
    db_ = store::Store::Open(dir_.str() + "/pim.vol", &s, quiet);
    ASSERT_TRUE(db_) << s.message;
    // Attaching here, on the test thread, makes this the thread whose changes are recorded (see
    // the second test).
    journal_.Attach(db_.get());
  }
  void TearDown() override { journal_.Detach(); }

  store::ItemId NewTask(const std::u16string& subject) {
    store::Item item;
    // EXPECT and not ASSERT, because a helper that returns a value cannot use gtest's ASSERT
    // macros.
    EXPECT_TRUE(db_->CreateItem(store::ItemKind::kTask, item).ok());
    item.SetText(tag::kSubject, subject);
    EXPECT_TRUE(db_->SaveItem(item).ok());
    return item.Id();
  }
  std::u16string Subject(store::ItemId id) {
    store::Item item;
    // A missing item reads as "(gone)", so a test can compare subjects without checking first that
    // the item exists.
    return db_->GetItem(id, item).ok() ? item.Text(tag::kSubject) : u"(gone)";
  }
  std::uint32_t TaskCount() {
    std::uint32_t n = 0;
    EXPECT_TRUE(db_->GetFolderItemCount(store::kFolderTasks, n).ok());
    return n;
  }

  dmtest::TempDir dir_;
  std::shared_ptr<store::Store> db_;
  CUndoJournal journal_;
};

TEST_F(UndoJournalTest, UndoesCreateEditCompleteAndDeleteNewestFirst) {
  const store::ItemId id = NewTask(u"Pay the rent");
  store::Item item;
  ASSERT_TRUE(db_->GetItem(id, item).ok());
  item.SetText(tag::kSubject, u"Pay the rent today");
  ASSERT_TRUE(db_->SaveItem(item).ok());
  ASSERT_TRUE(db_->SetProps(id, {store::PropValue::Bool(tag::kComplete, true)}).ok());
  ASSERT_TRUE(db_->DeleteItem(id).ok());
  // Create, save, SetProps and delete make four recorded changes.
  EXPECT_EQ(journal_.Size(), 4u);
  EXPECT_EQ(TaskCount(), 0u);

  // The deleted task comes back (under a new id), completed as it was.
  ASSERT_TRUE(journal_.Undo().ok());
  ASSERT_EQ(TaskCount(), 1u);
  std::vector<store::FolderEntry> tasks;
  ASSERT_TRUE(db_->ScanFolder(store::kFolderTasks, {tag::kSubject, tag::kComplete}, tasks).ok());
  ASSERT_EQ(tasks.size(), 1u);
  // The id comes from the folder scan, because undoing the delete gives the task a new id.
  const store::ItemId back = tasks[0].id;
  EXPECT_EQ(Subject(back), u"Pay the rent today");
  ASSERT_TRUE(db_->GetItem(back, item).ok());
  EXPECT_TRUE(item.BoolProp(tag::kComplete));

  // The older changes follow the new id: not complete, the first subject, gone.
  ASSERT_TRUE(journal_.Undo().ok());
  ASSERT_TRUE(db_->GetItem(back, item).ok());
  EXPECT_FALSE(item.BoolProp(tag::kComplete));
  ASSERT_TRUE(journal_.Undo().ok());
  EXPECT_EQ(Subject(back), u"Pay the rent");
  ASSERT_TRUE(journal_.Undo().ok());
  // The last undo reverses the creation, so the folder is empty again.
  EXPECT_EQ(TaskCount(), 0u);
  // Undoing records nothing, and an empty journal says so.
  EXPECT_FALSE(journal_.CanUndo());
  EXPECT_EQ(journal_.Undo().error, store::StoreError::kNotFound);
}

TEST_F(UndoJournalTest, RecordsOnlyTheAttachingThreadAndKeepsTheNewestChanges) {
  std::thread other([&] { NewTask(u"From the sync"); });
  other.join();
  EXPECT_EQ(journal_.Size(), 0u);
  // Five changes more than the journal holds, while Size stays capped at kDepth.
  for (std::size_t i = 0; i < CUndoJournal::kDepth + 5; ++i) NewTask(u"Task");
  EXPECT_EQ(journal_.Size(), CUndoJournal::kDepth);
  // Detached: nothing more is recorded, nothing is left to undo.
  journal_.Detach();
  NewTask(u"After");
  EXPECT_FALSE(journal_.CanUndo());
}

}  // namespace
