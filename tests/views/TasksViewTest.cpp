#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ListFixture.h"
#include "base/Message.h"
#include "pim/PimLists.h"
#include "platform/controls/Menu.h"
#include "platform/controls/MessageBox.h"
#include "platform/fs/DeviceFs.h"
#include "platform/store/ItemCollection.h"
#include "platform/store/Tags.h"
#include "platform/testkit/Driver.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"
#include "platform/window/Messages.h"
#include "platform/window/Window.h"
#include "support/TempDir.h"
#include "views/MessageBoxes.h"
#include "views/TasksView.h"

using namespace listtest;
namespace ui = plat::ui;

namespace {

// A few tasks around Monday 9 March 2026, 08:00: one at each day threshold of
// the date groups, with priorities, categories and one completed.
struct FixtureTask {
  const char16_t* subject;
  double start, due;
  bool complete;
  double completed;
  std::uint32_t importance;
  const char16_t* categories;
};
const FixtureTask kTasks[] = {
    {u"Overdue", NoDate, kMonday - 1, false, NoDate, 2, u"Work"},
    {u"Done", kMonday - 8, kMonday - 1, true, kMonday - 7, 1, u"Work, Home"},
    {u"Today", kMonday, kMonday, false, NoDate, 0, u""},
    {u"Tomorrow", kMonday - 3, kMonday + 1, false, NoDate, 1, u"Home"},
    {u"Week", kMonday + 1, kMonday + 7, false, NoDate, 1, u""},
    {u"Next week", kMonday + 8, kMonday + 8, false, NoDate, 2, u"Work"},
    {u"Later", kMonday + 31, kMonday + 31, false, NoDate, 1, u""},
    {u"Undated", NoDate, NoDate, false, NoDate, 0, u""},
};

void MakeMainWindow(ui::WindowId& main) {
  ui::MakeScreen(240, 320);
  ui::DefineClass(
      ui::WindowClass{u"Test.TasksMain", [](ui::WindowId w, std::uint32_t m, std::uintptr_t wp,
                                            std::intptr_t lp) { return ui::DefaultProc(w, m, wp, lp); }});
  ui::WindowParams p;
  p.className = u"Test.TasksMain";
  p.style = ui::style::Visible;
  p.rect = ui::Rect{0, 0, 240, 320};
  main = ui::MakeWindow(p);
  CView::SetMainWindow(main);
}

// The store with the fixture tasks, its lists, and the view's window on this
// thread; questions are boxes the test answers first.
class TasksViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::fs::SetRoot(dir.str());
    plat::LocalTime now{};
    now.year = 2026;
    now.month = 3;
    now.day = 9;
    now.hour = 8;
    plat::Clock::Fix(now);
    conn = std::make_unique<CPimConnection>();
    ASSERT_TRUE(conn->Logon(nullptr, false, nullptr, 0, nullptr)) << conn->LogonStatus().message;
    for (const FixtureTask& f : kTasks) {
      COutlookMobileTask t;
      t.subject = f.subject;
      t.SetDueDate(f.due);
      t.SetStartDate(f.start);
      t.importance = f.importance;
      t.SetCategoryText(f.categories);
      if (f.complete) {
        t.SetFlag(kItemComplete, true);
        t.SetDateCompleted(f.completed);
      }
      ASSERT_EQ(t.Save(conn.get(), nullptr, false), PimSaveResult::kSaved);
      ids[f.subject] = t.id;
    }
    savedResources = ViewResources();
    ViewResources() = r.res;
    SetCurrentSettings(&r.settings);
    r.categories.Register(u"Home", false);
    r.categories.SetColour(u"Home", 0x00A000);
    // Every fixed group open at the first load; Work and Home open by name.
    ASSERT_TRUE(r.settings.SetFromText(u"Tasks.GroupExp", u"4294967295"));
    ASSERT_TRUE(r.settings.SetFromText(u"Tasks.CategoriesExp", u"Work, Home"));
    lists = std::make_unique<CPimLists>(conn.get());
    lists->Tasks().SetPauses(false);
    ASSERT_GE(lists->Tasks().Load(false, nullptr, 0), 0);
    TasksServices services;
    services.lists = lists.get();
    services.connection = conn.get();
    services.categories = &r.categories;
    services.openItem = [this](plat::store::ItemKind kind, std::uint32_t id, double, double) {
      opened.emplace_back(kind, id);
    };
    CView_Tasks::SetServices(services);
    CView_Tasks::ResetFirstLoad();

    ui::ResetForTests();
    ui::SetInputThread();
    MakeMainWindow(main);
    view = std::make_unique<CView_Tasks>();
    ASSERT_TRUE(view->Activate(main));
    ui::ClearMessageBoxLog();
    SetMessagePresenter(WindowMessagePresenter);
  }

  void TearDown() override {
    SetMessagePresenter(nullptr);
    ui::ClearMessageBoxLog();
    view.reset();
    CView::SetMainWindow(ui::WindowId{});
    ui::ResetForTests();
    CView_Tasks::SetServices(TasksServices{});
    lists.reset();
    conn.reset();
    SetCurrentSettings(nullptr);
    ViewResources() = savedResources;
    plat::Clock::UseRealTime();
  }

  void Set(const char16_t* key, const char16_t* value) { ASSERT_TRUE(r.settings.SetFromText(key, value)); }

  // The store's changes reach the list as the program's would; then a load.
  void Load() {
    ui::PumpPending();
    view->LoadData();
  }

  // What the view shows: each group as "[Kind-name]" followed by its visible
  // tasks, e.g. "[Overdue] Overdue [None] Undated".
  std::string Shown() {
    static const std::map<TaskGroupKind, const char*> kNames = {
        {TaskGroupKind::kAll, "All"},
        {TaskGroupKind::kCompleteNo, "Open"},
        {TaskGroupKind::kCompleteYes, "Complete"},
        {TaskGroupKind::kPriorityLow, "Low"},
        {TaskGroupKind::kPriorityNormal, "Normal"},
        {TaskGroupKind::kPriorityHigh, "High"},
        {TaskGroupKind::kDateDueToday, "Today"},
        {TaskGroupKind::kDateDueOverdue, "Overdue"},
        {TaskGroupKind::kDateDueNone, "None"},
        {TaskGroupKind::kDateDueNext7Days, "Next7"},
        {TaskGroupKind::kDateDueNext30Days, "Next30"},
        {TaskGroupKind::kDateDueNext30PlusDays, "Later"},
        {TaskGroupKind::kDateStartToday, "Today"},
        {TaskGroupKind::kDateStartStarted, "Started"},
        {TaskGroupKind::kDateStartNone, "None"},
        {TaskGroupKind::kDateStartNext7Days, "Next7"},
        {TaskGroupKind::kDateStartNext30Days, "Next30"},
        {TaskGroupKind::kDateStartNext30PlusDays, "Later"},
        {TaskGroupKind::kDateCompletedToday, "Today"},
        {TaskGroupKind::kDateCompletedPast7Days, "Past7"},
        {TaskGroupKind::kDateCompletedPast30Days, "Past30"},
        {TaskGroupKind::kDateCompletedPast30PlusDays, "Older"},
        {TaskGroupKind::kDateCompletedNone, "None"},
    };
    plat::CriticalSectionGuard guard(view->DataLock());
    std::string out;
    int group = -1;
    for (int i = 0; i < view->Rows().Count(); ++i) {
      const ListRow* row = view->Rows().RowAt(i);
      if (!out.empty()) out += ' ';
      if (row->rowType == kRowHeader) {
        const CTaskList_GroupNode* node = view->Tree().Node(++group);
        EXPECT_NE(node, nullptr);
        if (!node) return out;
        const auto name = kNames.find(node->Kind());
        out += "[" + (name != kNames.end() ? std::string(name->second) : plat::ToUtf8(node->Name())) + "]";
      } else {
        out += plat::ToUtf8(row->Task()->subject.View());
      }
    }
    return out;
  }

  int RowOf(const char16_t* subject) {
    for (int i = 0; i < view->Rows().Count(); ++i)
      if (const auto* t = view->Rows().RowAt(i)->Task(); t && t->subject.View() == subject) return i;
    return -1;
  }

  void Select(int index) {
    plat::CriticalSectionGuard guard(view->DataLock());
    view->Painter().Select(index);
  }

  void Key(std::uint32_t key) {
    ui::Send(view->Handle(), ui::msg::KeyDown, key, 0);
    ui::PumpPending();
  }

  std::vector<ui::MessageBoxRecord> Command(int id, std::initializer_list<int> answers = {}) {
    ui::ClearMessageBoxLog();
    for (int a : answers) ui::AnswerMessageBox(a);
    ui::Send(view->Handle(), ui::msg::Command, ui::MakeParam(id, 0), 0);
    ui::PumpPending();
    return ui::MessageBoxLog();
  }

  // The stored task of a fixture subject (false when it is gone).
  bool Stored(const char16_t* subject, COutlookMobileTask& out) {
    return out.Open(conn.get(), nullptr, ids[subject], 0, 0, NoDate) == 1;
  }

  // The stored items of a folder with a subject.
  int StoredCount(std::uint32_t folder, std::u16string_view subject) {
    int n = 0;
    plat::store::ItemCollection items;
    EXPECT_TRUE(conn->GetFolderItems(folder, nullptr, false, items));
    plat::store::Item item;
    for (std::size_t i = 1; i <= items.Count(); ++i)
      if (items.GetItem(i, item).ok() && item.Text(plat::store::tag::kSubject) == subject) ++n;
    return n;
  }

  dmtest::TempDir dir;
  Resources r;
  CViewResources savedResources;
  std::unique_ptr<CPimConnection> conn;
  std::unique_ptr<CPimLists> lists;
  std::map<std::u16string, std::uint32_t> ids;
  std::vector<std::pair<plat::store::ItemKind, std::uint32_t>> opened;
  ui::WindowId main;
  std::unique_ptr<CView_Tasks> view;
};

}  // namespace

// Each grouping's groups, in order, with their members at the day thresholds
// (sorted by due date, earliest first).
TEST_F(TasksViewTest, EachGroupingShowsItsGroupsAndMembers) {
  Set(u"Tasks.Sort1", u"2");
  Set(u"Tasks.Order1", u"1");
  Set(u"Tasks.Sort2", u"1");
  struct Case {
    const char16_t* grouping;
    const char16_t* order;
    const char* shown;
  };
  const Case cases[] = {
      {u"2", u"0",
       "[Later] Later [Next30] Next week [Next7] Tomorrow Week [Today] Today [Overdue] Overdue [None] "
       "Undated"},
      {u"2", u"1",
       "[None] Undated [Overdue] Overdue [Today] Today [Next7] Tomorrow Week [Next30] Next week [Later] "
       "Later"},
      {u"3", u"0",
       "[Later] Later [Next30] Next week [Next7] Week [Today] Today [Started] Done Tomorrow [None] Undated "
       "Overdue"},
      {u"7", u"0",
       "[Today] [Past7] Done [Past30] [Older] [None] Undated Overdue Today Tomorrow Week Next week Later"},
      {u"4", u"0", "[Complete] Done [Open] Undated Overdue Today Tomorrow Week Next week Later"},
      {u"5", u"0", "[High] Overdue Next week [Normal] Done Tomorrow Week Later [Low] Undated Today"},
      {u"5", u"1", "[Low] Undated Today [Normal] Done Tomorrow Week Later [High] Overdue Next week"},
      // Equal due dates fall back on the subject: Done before Overdue.
      {u"10", u"0", "[Work] Done Overdue Next week [Home] Done Tomorrow []"},
      {u"10", u"1", "[] [Home] Done Tomorrow [Work] Done Overdue Next week"},
      {u"11", u"0", "[All] Undated Done Overdue Today Tomorrow Week Next week Later"},
      // Values above the last grouping group by category; the gaps show every task.
      {u"12", u"0", "[Work] Done Overdue Next week [Home] Done Tomorrow []"},
      {u"0", u"0", "[All] Undated Done Overdue Today Tomorrow Week Next week Later"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.grouping) + " order " + plat::ToUtf8(c.order));
    Set(u"Tasks.Grouping", c.grouping);
    Set(u"Tasks.GroupOrder", c.order);
    CView_Tasks::ResetFirstLoad();
    Load();
    EXPECT_EQ(Shown(), c.shown);
  }
}

TEST_F(TasksViewTest, SortKeysAndDirections) {
  struct Case {
    const char16_t* sort1;
    const char16_t* order1;
    const char* shown;
  };
  const Case cases[] = {
      {u"1", u"1", "[All] Done Later Next week Overdue Today Tomorrow Undated Week"},
      {u"1", u"0", "[All] Week Undated Tomorrow Today Overdue Next week Later Done"},
      // Without the date a task sorts before one with it; equal dates go by subject.
      {u"2", u"1", "[All] Undated Done Overdue Today Tomorrow Week Next week Later"},
      {u"2", u"0", "[All] Later Next week Week Tomorrow Today Done Overdue Undated"},
      {u"3", u"1", "[All] Overdue Undated Done Tomorrow Today Week Next week Later"},
  };
  Set(u"Tasks.Sort2", u"1");
  Set(u"Tasks.Order2", u"1");
  Set(u"Tasks.Sort3", u"0");
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.sort1) + " " + plat::ToUtf8(c.order1));
    Set(u"Tasks.Sort1", c.sort1);
    Set(u"Tasks.Order1", c.order1);
    Load();
    EXPECT_EQ(Shown(), c.shown);
  }
}

TEST_F(TasksViewTest, CategoryFiltersAndCompletedTasks) {
  Set(u"Tasks.Sort1", u"1");
  Set(u"Tasks.Order1", u"1");
  Load();
  // The filter menu offers the categories in use; choosing one keeps only its tasks.
  auto menu = view->BuildFullMenu();
  const ui::MenuItem* filter = nullptr;
  for (std::size_t i = 0; i < menu->Count(); ++i)
    if (menu->At(i).submenu && menu->At(i).submenu->FindById(14024)) filter = &menu->At(i);
  ASSERT_NE(filter, nullptr);
  ASSERT_NE(filter->submenu->FindById(11200), nullptr);
  ASSERT_NE(filter->submenu->FindById(11201), nullptr);
  EXPECT_EQ(filter->submenu->FindById(11201)->text, u"Work");
  EXPECT_TRUE(filter->submenu->FindById(14024)->flags & ui::menuflag::Checked);
  EXPECT_TRUE(filter->submenu->FindById(14029)->flags & ui::menuflag::Checked);

  Command(11201);
  EXPECT_EQ(r.settings.TextValue(u"Tasks.Categories"), u"Work");
  Load();
  EXPECT_EQ(Shown(), "[All] Done Next week Overdue");
  // The chosen category is offered first from now on, and checked.
  menu = view->BuildFullMenu();
  for (std::size_t i = 0; i < menu->Count(); ++i)
    if (menu->At(i).submenu && menu->At(i).submenu->FindById(14024)) filter = &menu->At(i);
  EXPECT_EQ(filter->text, u"Filtered");
  EXPECT_EQ(filter->submenu->FindById(11200)->text, u"Work");
  EXPECT_TRUE(filter->submenu->FindById(11200)->flags & ui::menuflag::Checked);

  // Only the tasks without a category; then all again without the completed ones.
  Command(14026);
  Load();
  EXPECT_EQ(Shown(), "[All] Later Today Undated Week");
  Command(14024);
  Command(14029);
  EXPECT_FALSE(r.res.YesNo(u"Tasks.ShowDone", true));
  Load();
  EXPECT_EQ(Shown(), "[All] Later Next week Overdue Today Tomorrow Undated Week");
}

TEST_F(TasksViewTest, CompletionByTapAndByRightIsStored) {
  Load();
  COutlookMobileTask stored;
  // A tap on the check box of "Today".
  int index = RowOf(u"Today");
  ASSERT_GE(index, 0);
  {
    auto dc = ui::WindowDc(view->Handle());
    ASSERT_TRUE(view->Paint(*dc));
  }
  const RowGeometry g = view->Painter().Geometry(index);
  ASSERT_FALSE(g.checkbox.IsEmpty());
  const int x = (g.checkbox.left + g.checkbox.right) / 2, y = (g.checkbox.top + g.checkbox.bottom) / 2;
  ui::Post(view->Handle(), ui::msg::LButtonUp, 0, ui::MakeParam(x, y));
  ui::Send(view->Handle(), ui::msg::LButtonDown, ui::kStylusDown, ui::MakeParam(x, y));
  ui::PumpPending();
  EXPECT_TRUE(view->Rows().RowAt(index)->Task()->IsComplete());
  ASSERT_TRUE(Stored(u"Today", stored));
  EXPECT_TRUE(stored.IsComplete());
  EXPECT_TRUE(opened.empty());

  // Right on "Done" (complete): not complete any more, no completion date.
  Load();
  Select(RowOf(u"Done"));
  Key(ui::key::Right);
  ASSERT_TRUE(Stored(u"Done", stored));
  EXPECT_FALSE(stored.IsComplete());
  Load();
  ASSERT_GE(RowOf(u"Done"), 0);
  EXPECT_TRUE(IsNoDate(view->Rows().RowAt(RowOf(u"Done"))->Task()->dateCompleted));
  // Right on an open task completes it today; the state travels with the
  // message, so the same message again leaves it complete.
  Select(RowOf(u"Week"));
  Key(ui::key::Right);
  ASSERT_TRUE(Stored(u"Week", stored));
  EXPECT_TRUE(stored.IsComplete());
  ui::Send(view->Handle(), kMsgTaskCompletion, ids[u"Week"], 1);
  ASSERT_TRUE(Stored(u"Week", stored));
  EXPECT_TRUE(stored.IsComplete());
  EXPECT_EQ(std::floor(stored.dateCompleted), kMonday);

  // With "Tasks.ShowDone" off a task completed now stays until the next load.
  Set(u"Tasks.ShowDone", u"0");
  Load();
  Select(RowOf(u"Later"));
  ui::Send(view->Handle(), ui::msg::KeyDown, ui::key::Right, 0);
  EXPECT_GE(RowOf(u"Later"), 0);
  ui::PumpPending();
  Load();
  EXPECT_EQ(RowOf(u"Later"), -1);
}

TEST_F(TasksViewTest, RefusedCompletionShowsTheStoredStateAgain) {
  Load();
  const std::uint32_t id = ids[u"Undated"];
  Select(RowOf(u"Undated"));
  ASSERT_TRUE(conn->DeleteItem(id));  // the write will fail
  ui::Send(view->Handle(), ui::msg::KeyDown, ui::key::Right, 0);
  EXPECT_TRUE(view->Rows().RowAt(RowOf(u"Undated"))->Task()->IsComplete());
  ui::PumpPending();  // the store refuses: the view loads again
  view->LoadData();
  const int index = RowOf(u"Undated");
  if (index >= 0) {
    EXPECT_FALSE(view->Rows().RowAt(index)->Task()->IsComplete());
  }
  if (const TaskPtr listed = lists->Tasks().Find(id)) {
    EXPECT_FALSE(listed->IsComplete());
  }
}

TEST_F(TasksViewTest, PriorityByLeftAndByTheMenu) {
  Load();
  COutlookMobileTask stored;
  struct Case {
    const char16_t* subject;
    std::uint32_t after;
  };
  // Left cycles low, normal, high, low.
  for (const Case& c : {Case{u"Overdue", 0}, Case{u"Today", 1}, Case{u"Week", 2}}) {
    Select(RowOf(c.subject));
    Key(ui::key::Left);
    EXPECT_EQ(view->Rows().RowAt(RowOf(c.subject))->Task()->importance, c.after);  // shown at once
    ASSERT_TRUE(Stored(c.subject, stored));
    EXPECT_EQ(stored.importance, c.after);
  }
  Select(RowOf(u"Later"));
  Command(14041);
  ASSERT_TRUE(Stored(u"Later", stored));
  EXPECT_EQ(stored.importance, 2u);
  Command(14043);
  ASSERT_TRUE(Stored(u"Later", stored));
  EXPECT_EQ(stored.importance, 0u);
}

TEST_F(TasksViewTest, TheTaskPopupOfTheFullMenuAndTheContextMenuOfferTheAddIns) {
  SetAddInMenuSource([](ui::Menu& menu, std::uint32_t, int first, int set) {
    if (set != 3) return 0;
    menu.Append(first, u"Send to add-in");
    return 1;
  });
  Load();
  Select(RowOf(u"Later"));
  auto full = view->BuildFullMenu();
  const ui::MenuItem* popup = nullptr;
  for (std::size_t i = 0; i < full->Count(); ++i)
    if (full->At(i).submenu && full->At(i).submenu->FindById(14010)) popup = &full->At(i);
  ASSERT_NE(popup, nullptr);
  ASSERT_NE(popup->submenu->FindById(25000), nullptr);
  EXPECT_EQ(popup->submenu->At(popup->submenu->Count() - 1).id, 25000u);  // last, after the actions
  EXPECT_NE(view->BuildContextMenu()->FindById(25000), nullptr);
  SetAddInMenuSource(nullptr);
}

TEST_F(TasksViewTest, GroupsOpenAndCloseByKeysAndTaps) {
  Set(u"Tasks.Grouping", u"5");
  Set(u"Tasks.Sort1", u"1");
  Set(u"Tasks.Order1", u"1");
  Load();
  EXPECT_EQ(Shown(), "[High] Next week Overdue [Normal] Done Later Tomorrow Week [Low] Today Undated");
  // Enter on a header closes its group, and the state outlives a load.
  Select(0);
  Key(ui::key::Return);
  EXPECT_EQ(Shown(), "[High] [Normal] Done Later Tomorrow Week [Low] Today Undated");
  EXPECT_EQ(r.res.Number(u"Tasks.GroupExp") & 0x40, 0u);
  Load();
  EXPECT_EQ(Shown(), "[High] [Normal] Done Later Tomorrow Week [Low] Today Undated");
  // "*": some group is open, so all close; again: all open.
  Key(ui::key::Star);
  EXPECT_EQ(Shown(), "[High] [Normal] [Low]");
  Key('W');
  EXPECT_EQ(Shown(), "[High] Next week Overdue [Normal] Done Later Tomorrow Week [Low] Today Undated");
  // A tap on the High header closes it.
  {
    auto dc = ui::WindowDc(view->Handle());
    ASSERT_TRUE(view->Paint(*dc));
  }
  const RowGeometry g = view->Painter().Geometry(0);
  const int x = (g.row.left + g.row.right) / 2, y = (g.row.top + g.row.bottom) / 2;
  ui::Post(view->Handle(), ui::msg::LButtonUp, 0, ui::MakeParam(x, y));
  ui::Send(view->Handle(), ui::msg::LButtonDown, ui::kStylusDown, ui::MakeParam(x, y));
  ui::PumpPending();
  EXPECT_EQ(Shown(), "[High] [Normal] Done Later Tomorrow Week [Low] Today Undated");
  // Enter on a task opens it.
  Select(RowOf(u"Tomorrow"));
  Key(ui::key::Return);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].second, ids[u"Tomorrow"]);
  // With grouping 11 every group is open whatever was saved.
  Set(u"Tasks.GroupExp", u"0");
  Set(u"Tasks.Grouping", u"11");
  CView_Tasks::ResetFirstLoad();
  Load();
  EXPECT_EQ(Shown(), "[All] Done Later Next week Overdue Today Tomorrow Undated Week");
}

TEST_F(TasksViewTest, GroupByMenuChecksTheGroupingAndSetsIt) {
  Load();
  auto menu = view->BuildFullMenu();
  const ui::MenuItem* groupBy = nullptr;
  for (std::size_t i = 0; i < menu->Count(); ++i)
    if (menu->At(i).submenu && menu->At(i).submenu->FindById(13000)) groupBy = &menu->At(i);
  ASSERT_NE(groupBy, nullptr);
  EXPECT_TRUE(groupBy->submenu->FindById(13008)->flags & ui::menuflag::Checked);
  EXPECT_TRUE(groupBy->submenu->FindById(13009)->flags & ui::menuflag::Grayed);
  // No task selected: the task entries are disabled.
  EXPECT_TRUE(menu->FindById(14040)->flags & ui::menuflag::Grayed);

  Command(13003);
  EXPECT_EQ(r.res.Number(u"Tasks.Grouping"), 2u);
  menu = view->BuildFullMenu();
  for (std::size_t i = 0; i < menu->Count(); ++i)
    if (menu->At(i).submenu && menu->At(i).submenu->FindById(13000)) groupBy = &menu->At(i);
  EXPECT_TRUE(groupBy->submenu->FindById(13003)->flags & ui::menuflag::Checked);
  EXPECT_FALSE(groupBy->submenu->FindById(13009)->flags & ui::menuflag::Grayed);
  Command(13009);
  EXPECT_EQ(r.res.Number(u"Tasks.GroupOrder"), 1u);
}

TEST_F(TasksViewTest, DuplicateDeleteAndAppointmentFromATask) {
  Load();
  Select(RowOf(u"Tomorrow"));
  Command(14044);
  EXPECT_EQ(StoredCount(13, u"Tomorrow"), 2);

  // An appointment of the task, and the box that tells so.
  auto boxes = Command(11301, {ui::answer::Ok});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(StoredCount(9, u"Tomorrow"), 1);

  // Deleting asks first when "App.ConfirmOnDelete" is on; No keeps the task.
  Set(u"App.ConfirmOnDelete", u"1");
  Select(RowOf(u"Tomorrow"));
  boxes = Command(14010, {ui::answer::No});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(StoredCount(13, u"Tomorrow"), 2);
  Command(14010, {ui::answer::Yes});
  EXPECT_EQ(StoredCount(13, u"Tomorrow"), 1);
}

// The load thread rebuilds while the window thread moves, opens and closes
// groups and marks tasks: every walk happens under the view's lock.
TEST_F(TasksViewTest, LoadsRunBesideInput) {
  Set(u"Tasks.Grouping", u"5");
  Load();
  std::atomic<bool> stop{false};
  std::thread loader([&] {
    while (!stop) view->LoadData();
  });
  for (int i = 0; i < 200; ++i) {
    ui::Send(view->Handle(), ui::msg::KeyDown, i % 3 == 0 ? ui::key::Down : ui::key::Star, 0);
    ui::PumpPending();
  }
  stop = true;
  loader.join();
  Load();
  EXPECT_EQ(view->Tree().NodeCount(), 3);
}

// A load that comes before the task list has loaded leaves the open groups of
// the settings to the first load that finds the tasks.
TEST_F(TasksViewTest, OpenGroupsOfTheSettingsWaitForTheTasks) {
  Set(u"Tasks.Grouping", u"10");
  Set(u"Tasks.Sort1", u"1");
  Set(u"Tasks.Order1", u"1");
  CPimLists unloaded(conn.get());
  unloaded.Tasks().SetPauses(false);
  TasksServices services;
  services.lists = &unloaded;
  services.connection = conn.get();
  CView_Tasks::SetServices(services);
  view->LoadData();
  EXPECT_EQ(Shown(), "");
  ASSERT_GE(unloaded.Tasks().Load(false, nullptr, 0), 0);
  view->LoadData();
  EXPECT_EQ(Shown(), "[Work] Done Next week Overdue [Home] Done Tomorrow []");
}

TEST_F(TasksViewTest, TheSelectionStaysOnAGroupAndGoesToANewTask) {
  Set(u"Tasks.Grouping", u"5");
  Set(u"Tasks.Sort1", u"1");
  Set(u"Tasks.Order1", u"1");
  Load();
  ASSERT_EQ(Shown(), "[High] Next week Overdue [Normal] Done Later Tomorrow Week [Low] Today Undated");
  // Enter on the Normal header closes and opens its group; the header stays selected.
  Select(3);
  Key(ui::key::Return);
  EXPECT_EQ(Shown(), "[High] Next week Overdue [Normal] [Low] Today Undated");
  EXPECT_EQ(view->Painter().SelectedIndex(), 3);
  Key(ui::key::Return);
  EXPECT_EQ(Shown(), "[High] Next week Overdue [Normal] Done Later Tomorrow Week [Low] Today Undated");
  EXPECT_EQ(view->Painter().SelectedIndex(), 3);

  // A task the user just saved is selected when the list has it.
  COutlookMobileTask made;
  made.subject = u"Brand new";
  ASSERT_EQ(made.Save(conn.get(), nullptr, false), PimSaveResult::kSaved);
  ASSERT_GE(lists->Tasks().Load(false, nullptr, 0), 0);  // the list takes it in
  view->OnItemChanged(0, made.id, plat::store::kMsgCreatedLocal);
  Load();
  const int row = RowOf(u"Brand new");
  ASSERT_GE(row, 0);
  EXPECT_EQ(view->Painter().SelectedIndex(), row);
  // Another change keeps it.
  view->OnItemChanged(0, ids[u"Today"], plat::store::kMsgChangedLocal);
  Load();
  EXPECT_EQ(view->Painter().SelectedIndex(), RowOf(u"Brand new"));

  // A task made into a closed group opens the group; the others stay closed.
  Select(RowOf(u"Today") - 1);  // the Low header
  Key(ui::key::Return);
  Select(3);                    // the Normal header
  Key(ui::key::Return);
  ASSERT_EQ(Shown(), "[High] Next week Overdue [Normal] [Low]");
  COutlookMobileTask another;
  another.subject = u"Made while closed";
  ASSERT_EQ(another.Save(conn.get(), nullptr, false), PimSaveResult::kSaved);
  ASSERT_GE(lists->Tasks().Load(false, nullptr, 0), 0);
  view->OnItemChanged(0, another.id, plat::store::kMsgCreatedLocal);
  Load();
  EXPECT_EQ(Shown(), "[High] Next week Overdue [Normal] Brand new Done Later Made while closed Tomorrow Week [Low]");
  EXPECT_EQ(view->Painter().SelectedIndex(), RowOf(u"Made while closed"));
}
