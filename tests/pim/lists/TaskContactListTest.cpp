// The task and contact lists: both loaders give the same lists, tasks of a
// day, sorting, explicit completion, loads that fail or are cancelled, and
// change handling.
#include <gtest/gtest.h>

#include <thread>

#include "pim/PimLists.h"
#include "pim/PimTestSupport.h"
#include "pim/lists/ListsTestSupport.h"
#include "platform/fs/DeviceFs.h"
#include "platform/storegen/Generator.h"

namespace {

using liststest::AddContact;
using liststest::AddTask;
using liststest::RecordingTarget;
namespace tag = plat::store::tag;

class ListsTest : public pimtest::PimTest {
 protected:
  plat::store::Store& S() { return *conn->GetStore(); }
  // Gives the subjects in list order, so tests can compare order as well as membership.
  static std::vector<std::u16string> Subjects(const std::vector<TaskPtr>& tasks) {
    std::vector<std::u16string> out;
    for (const auto& t : tasks) out.emplace_back(t->subject.View());
    return out;
  }
};

// Compares each field both task readers fill. Categories are compared by names through SameNames,
// alongside their text form.
void ExpectSameTask(const COutlookMobileTask& a, const COutlookMobileTask& b) {
  EXPECT_EQ(a.id, b.id);
  EXPECT_EQ(a.recordId, b.recordId);
  EXPECT_EQ(a.subject.View(), b.subject.View());
  EXPECT_EQ(a.categoryText.View(), b.categoryText.View());
  EXPECT_TRUE(a.categories.SameNames(b.categories));
  EXPECT_EQ(a.startDate, b.startDate);
  EXPECT_EQ(a.dueDate, b.dueDate);
  EXPECT_EQ(a.dateCompleted, b.dateCompleted);
  EXPECT_EQ(a.flags, b.flags);
  EXPECT_EQ(a.importance, b.importance);
  EXPECT_EQ(a.sensitivity, b.sensitivity);
  EXPECT_EQ(a.hasNotes, b.hasNotes);
  EXPECT_EQ(a.deleted, b.deleted);
}

// 300 generated tasks plus the two added here make the 302 both loads must return.
TEST_F(ListsTest, TasksLoadedDirectlyAndThroughTheObjectModelAreIdentical) {
  plat::store::GenerateOptions gen;
  gen.tasks = 300;
  gen.contacts = 150;
  ASSERT_TRUE(plat::store::GenerateStore(S(), gen).ok());
  AddTask(S(), u"With notes", Date(2026, 3, 1), Date(2026, 3, 2), false, u"Work, Home",
          u"A note that is long enough to count as notes.");
  AddTask(S(), u"Short note", NoDate, NoDate, true, u"", u"hi");

  // The list built with 1 and the list built with 0 must give equal snapshots.
  COutlookMobileTaskList direct(conn.get(), 1), model(conn.get(), 0);
  direct.SetPauses(false);
  model.SetPauses(false);
  ASSERT_EQ(direct.Load(false, nullptr, 0), 302);
  ASSERT_EQ(model.Load(false, nullptr, 0), 302);
  // The snapshots are compared index by index, so both loaders must also produce the same order.
  const auto a = direct.Snapshot(), b = model.Snapshot();
  ASSERT_EQ(a.size(), b.size());
  int withCategories = 0, withNotes = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectSameTask(static_cast<const COutlookMobileTask&>(*a[i]), static_cast<const COutlookMobileTask&>(*b[i]));
    withCategories += a[i]->categories.Count() > 0 ? 1 : 0;
    withNotes += a[i]->hasNotes ? 1 : 0;
  }
  EXPECT_GT(withCategories, 0);
  EXPECT_GE(withNotes, 1);
  // Index 300 is the first task added after the generated ones, the one with the long note.
  const auto noted = direct.Find(static_cast<std::uint32_t>(a[300]->id));
  ASSERT_NE(noted, nullptr);
  EXPECT_TRUE(noted->hasNotes);
  EXPECT_FALSE(direct.Find(a[301]->id)->hasNotes);  // 30 bytes or fewer: no notes

  // The contacts too.
  COutlookMobileContactList directC(conn.get()), modelC(conn.get());
  directC.SetPauses(false);
  modelC.SetPauses(false);
  // The second contact list stops reading directly and also asks for categories, so its category
  // text can be compared with the first list's.
  modelC.SetUseDirect(false);
  modelC.SetContactFlags(directC.ContactFlags() | kContactCategories);
  ASSERT_EQ(directC.Load(false, nullptr, 0), 150);
  ASSERT_EQ(modelC.Load(false, nullptr, 0), 150);
  const auto c = directC.Snapshot(), d = modelC.Snapshot();
  for (std::size_t i = 0; i < c.size(); ++i) {
    EXPECT_EQ(c[i]->id, d[i]->id) << i;
    EXPECT_EQ(c[i]->categoryText.View(), d[i]->categoryText.View()) << i;
  }
}

TEST_F(ListsTest, ContactsComeInFileAsOrderAndMoveWhenRenamed) {
  AddContact(S(), u"delta");
  const auto bravo = AddContact(S(), u"Bravo", Date(1980, 3, 12));
  AddContact(S(), u"alpha");
  COutlookMobileContactList list(conn.get(), ContactListOptions{false, true, {}});
  list.SetPauses(false);
  ASSERT_EQ(list.Load(false, nullptr, 0), 3);
  auto names = [&] {
    std::vector<std::u16string> out;
    for (const auto& w : list.Snapshot())
      if (!w->deleted) out.emplace_back(static_cast<const COutlookMobileContact&>(*w).Text(tag::kFileAs).View());
    return out;
  };
  // Ordering by file-as ignores case: "Bravo" sorts between "alpha" and "delta".
  EXPECT_EQ(names(), (std::vector<std::u16string>{u"alpha", u"Bravo", u"delta"}));
  std::vector<ContactPtr> events;
  // The contact's birthday is the 12th of the same month in 1980, and it still appears on the 12th
  // in 2026.
  list.EventsOn(Date(2026, 3, 12), events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]->id, bravo);

  plat::store::Item item;
  ASSERT_TRUE(S().GetItem(bravo, item).ok());
  item.SetText(tag::kFileAs, u"Echo");
  ASSERT_TRUE(S().SaveItem(item).ok());
  // Changes are handed to the list directly here, not through the connection. After the rename to
  // "Echo", the contact moves behind "delta".
  list.OnStoreChange(bravo, plat::store::kMsgChangedLocal);
  const auto charlie = AddContact(S(), u"Charlie");
  list.OnStoreChange(charlie, plat::store::kMsgCreatedRemote);
  EXPECT_EQ(names(), (std::vector<std::u16string>{u"alpha", u"Charlie", u"delta", u"Echo"}));
  ASSERT_TRUE(S().DeleteItem(charlie).ok());
  list.OnStoreChange(charlie, plat::store::kMsgDeletedLocal);
  // The deleted contact still counts in Count but not in ActiveCount, and Find no longer returns
  // it.
  EXPECT_EQ(list.Count(), 4);  // stays linked, marked deleted
  EXPECT_EQ(list.ActiveCount(), 3);
  EXPECT_EQ(list.Find(charlie), nullptr);
}

TEST_F(ListsTest, TasksOfADay) {
  // Today is 10 March 2026.
  AddTask(S(), u"overdue", NoDate, Date(2026, 3, 5));
  AddTask(S(), u"undated", NoDate, NoDate);
  AddTask(S(), u"due today", NoDate, Date(2026, 3, 10));
  AddTask(S(), u"span", Date(2026, 3, 8), Date(2026, 3, 12));
  AddTask(S(), u"done", NoDate, Date(2026, 3, 12), true);
  COutlookMobileTaskList list(conn.get(), 1);
  list.SetPauses(false);
  ASSERT_EQ(list.Load(false, nullptr, 0), 5);
  // The flags follow GatherTasksForDay's argument order. For example, on day 12 only "span" is
  // due, and "done" is added only when completed tasks are asked for.
  struct Case {
    int day;
    bool completed, undated, overdue, spanning;
    std::vector<std::u16string> expected;
  } cases[] = {
      {10, false, false, false, false, {u"due today"}},
      {10, false, false, true, false, {u"overdue", u"due today"}},
      {10, false, true, false, true, {u"undated", u"due today", u"span"}},
      {5, false, false, true, false, {u"overdue"}},
      {11, false, false, false, false, {}},
      {11, false, false, false, true, {u"span"}},
      {12, false, false, false, false, {u"span"}},
      {12, true, false, false, false, {u"span", u"done"}},
  };
  for (const Case& c : cases) {
    std::vector<TaskPtr> out;
    list.GatherTasksForDay(Date(2026, 3, c.day), out, c.completed, c.undated, c.overdue, c.spanning, nullptr, 0);
    EXPECT_EQ(Subjects(out), c.expected) << "day " << c.day;
  }
  // Key 4 with direction 0: complete tasks first; then subject low to high.
  std::vector<TaskPtr> all;
  list.FilterTasks(all, true, nullptr, 0);
  // Only key 4 and direction 0 are described by the comment above; the other arguments are passed
  // as they stand.
  COutlookMobileTaskList::SortTasks(all, 4, false, 1, true, 0, false);
  EXPECT_EQ(Subjects(all), (std::vector<std::u16string>{u"done", u"due today", u"overdue", u"span", u"undated"}));
  std::vector<TaskPtr> open;
  // Leaving out completed tasks leaves 4 of the 5.
  list.FilterTasks(open, false, nullptr, 0);
  EXPECT_EQ(open.size(), 4u);
}

TEST_F(ListsTest, DayWalksDoNotWaitForALoadAndSeeItsResultAfterwards) {
  AddTask(S(), u"due today", NoDate, Date(2026, 3, 10));
  COutlookMobileTaskList list(conn.get(), 1);
  RecordingTarget target;
  // With its pauses the loader holds the list for most of a second.
  ASSERT_EQ(list.Load(true, &target, kMsgTasksLoaded), 0);
  std::vector<TaskPtr> out;
  int returnedDuringLoad = 0;
  // The loop ends when the load finishes or a walk returns the task.
  while (list.IsLoading() && out.empty()) {
    list.GatherTasksForDay(Date(2026, 3, 10), out, false, false, false, false, nullptr, 0);
    // IsLoading is read after the walk, so a walk counted here returned while the load was still
    // running.
    if (list.IsLoading()) {
      // Returned while the load still holds the list: it found nothing.
      ++returnedDuringLoad;
      EXPECT_TRUE(out.empty());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // At least one walk must have returned during the load instead of waiting for it.
  EXPECT_GT(returnedDuringLoad, 0);
  ASSERT_TRUE(target.WaitFor(1));
  out.clear();
  list.GatherTasksForDay(Date(2026, 3, 10), out, false, false, false, false, nullptr, 0);
  EXPECT_EQ(Subjects(out), std::vector<std::u16string>{u"due today"});
}

TEST_F(ListsTest, CompletionIsWrittenAsTheNewStateAndPutBackOnFailure) {
  const auto id = AddTask(S(), u"task", NoDate, Date(2026, 3, 10));
  COutlookMobileTaskList list(conn.get(), 1);
  list.SetPauses(false);
  ASSERT_EQ(list.Load(false, nullptr, 0), 1);
  // Each call writes the given state, so two calls with true leave the task complete, and the
  // store agrees each time.
  for (int i = 0; i < 2; ++i) {  // setting the same state twice keeps it (no toggle)
    EXPECT_EQ(list.SetTaskComplete(id, true), PimSaveResult::kSaved);
    EXPECT_TRUE(list.Find(id)->IsComplete());
    plat::store::Item item;
    ASSERT_TRUE(S().GetItem(id, item).ok());
    EXPECT_TRUE(item.BoolProp(tag::kComplete));
  }
  const TaskPtr held = list.Find(id);
  // With the item deleted in the store, the next write cannot succeed.
  ASSERT_TRUE(S().DeleteItem(id).ok());  // the write will fail
  EXPECT_NE(list.SetTaskComplete(id, false), PimSaveResult::kSaved);
  ASSERT_NE(list.Find(id), nullptr);
  EXPECT_TRUE(list.Find(id)->IsComplete());  // the wrapper was put back
  // The failed write leaves the same wrapper object in the list.
  EXPECT_EQ(list.Find(id), held);
  list.OnStoreChange(id, plat::store::kMsgDeletedLocal);
  EXPECT_EQ(list.Find(id), nullptr);
  // The list drops the task on the delete notice, but the held pointer keeps the wrapper alive.
  EXPECT_TRUE(held->IsComplete());  // a holder keeps its wrapper
}

TEST_F(ListsTest, FailedLoadIsReportedAndCanBeRetried) {
  AddTask(S(), u"task", NoDate, NoDate);
  RecordingTarget target;
  // A list without a connection fails at once: a synchronous load returns -1, and a threaded one
  // posts kListLoadFailed in wParam.
  COutlookMobileTaskList orphan(nullptr, 1);
  EXPECT_EQ(orphan.Load(false, nullptr, 0), -1);
  EXPECT_TRUE(orphan.LastLoadFailed());
  EXPECT_FALSE(orphan.IsLoaded());
  orphan.Load(true, &target, kMsgTasksLoaded);
  ASSERT_TRUE(target.WaitFor(1));
  EXPECT_EQ(target.All()[0].wParam, kListLoadFailed);

  COutlookMobileTaskList list(conn.get(), 1);
  list.SetPauses(false);
  list.Load(true, &target, kMsgTasksLoaded);
  ASSERT_TRUE(target.WaitFor(2));
  // Cancelling after the load has posted does not undo it; the list stays loaded.
  list.Cancel(true);
  EXPECT_EQ(target.All()[1].wParam, 0u);
  EXPECT_EQ(target.All()[1].lParam, 1);
  EXPECT_TRUE(list.IsLoaded());
  EXPECT_FALSE(list.LastLoadFailed());
}

TEST_F(ListsTest, AnEarlyCancelStopsTheLoadAndPostsNothing) {
  plat::store::GenerateOptions gen;
  gen.tasks = 200;
  ASSERT_TRUE(plat::store::GenerateStore(S(), gen).ok());
  RecordingTarget target;
  COutlookMobileTaskList list(conn.get(), 1);  // with its pauses: the load takes a while
  for (int i = 0; i < 3; ++i) {
    list.Load(true, &target, kMsgTasksLoaded);
    // Cancelling before the load posts means nothing reaches the target, and fewer than all 200
    // tasks were read.
    list.Cancel(true);  // returns only once the loader has ended
    EXPECT_FALSE(list.IsLoading());
    EXPECT_LT(list.Count(), 200);
  }
  EXPECT_TRUE(target.All().empty());
  // Store changes wait for a running load and are not lost.
  list.SetPauses(false);
  list.Load(true, &target, kMsgTasksLoaded);
  const auto added = AddTask(S(), u"added", NoDate, NoDate);
  // This change arrives while the load runs; it is applied after the load, and the task is found
  // once the load is done.
  list.OnStoreChange(added, plat::store::kMsgCreatedLocal);
  ASSERT_TRUE(target.WaitFor(1));
  list.Cancel(true);
  EXPECT_NE(list.Find(added), nullptr);
}

TEST_F(ListsTest, TheSwitchFileChoosesTheObjectModelForTasks) {
  // Without the switch file, tasks use the direct reader.
  EXPECT_TRUE(COutlookMobileTaskList(conn.get()).UsesDirectReader());
  ASSERT_TRUE(plat::fs::CreateDirectories(u"\\Program Files\\Daymire"));
  ASSERT_TRUE(plat::fs::WriteFileAtomic(u"\\Program Files\\Daymire\\dmtapi.txt", ""));
  EXPECT_FALSE(COutlookMobileTaskList(conn.get()).UsesDirectReader());
  // The same file does not change the contact list, whose load still succeeds.
  EXPECT_FALSE(COutlookMobileContactList(conn.get()).Load(false, nullptr, 0) < 0);  // contacts: always direct
}

TEST_F(ListsTest, GatherDayCollectsAllThreeKinds) {
  liststest::AddAppointment(S(), u"Meeting", Date(2026, 3, 12, 9), Date(2026, 3, 12, 10), false, 1, u"Work");
  AddTask(S(), u"Report", NoDate, Date(2026, 3, 12), false, u"Home", u"Notes that are long enough to count.");
  AddContact(S(), u"Birthday person", Date(1990, 3, 12));
  RecordingTarget target;
  CPimLists lists(conn.get(), 1, ContactListOptions{false, true, {}});
  lists.Appointments().SetPropertyFlags(211);
  lists.Appointments().RequestRange(Date(2026, 3, 12), Date(2026, 3, 12), &target, kMsgAppointmentsLoaded, 0);
  ASSERT_TRUE(target.WaitFor(1));
  lists.Tasks().SetPauses(false);
  lists.Contacts().SetPauses(false);
  ASSERT_EQ(lists.Tasks().Load(false, nullptr, 0), 1);
  ASSERT_EQ(lists.Contacts().Load(false, nullptr, 0), 1);
  CDayItems day;
  DayGatherOptions o;
  // The three kinds checked below are one appointment, one task and one birthday event.
  o.kinds = kGatherAppointments | kGatherTasks | kGatherEvents;
  o.markNotes = true;
  // The call is made at 15:00 on the 12th, but FirstDay still gives the start of that day.
  EXPECT_EQ(lists.GatherDay(Date(2026, 3, 12, 15), day, o), 3);
  EXPECT_EQ(day.TotalCount(true), 4);
  EXPECT_EQ(day.FirstDay(), static_cast<int>(Date(2026, 3, 12)));
  EXPECT_TRUE(day.TaskHasNotes(0));
  EXPECT_FALSE(day.AppointmentHasNotes(0));
  EXPECT_EQ(day.Event(0)->Text(tag::kFileAs).View(), u"Birthday person");
  // The day has only one task, so index 1 gives nullptr.
  EXPECT_EQ(day.Task(1), nullptr);
  CCategoryItemsVariable cats;
  bool uncategorised = true;
  day.CollectCategories(cats, false, kGatherAppointments | kGatherTasks, &uncategorised);
  // "Work" from the appointment and "Home" from the task make two categories.
  EXPECT_EQ(cats.Count(), 2);
  EXPECT_FALSE(uncategorised);
  day.CollectCategories(cats, true, kGatherEvents, &uncategorised);
  // The birthday contact has no categories, so the events-only pass reports it as uncategorised.
  EXPECT_TRUE(uncategorised);
  int status = 0;
  EXPECT_TRUE(day.HourStatus(9, status));
  // The status at 9 o'clock is the busy value 1 the appointment was saved with.
  EXPECT_EQ(status, 1);
}

}  // namespace
