/*
 * Tests the calendar list window as a child of an owner view that records what the list passes up:
 * task completion messages, keys and menu resets. Each test merges one day of tasks into a row
 * list, hands it to the list's painter and lays it out. It then presses and releases on the
 * checkbox cells and checks what reached the owner and the rows. The second test holds the owner's
 * data lock on another thread to show that a tap made meanwhile is dropped.
 */
#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "ListFixture.h"
#include "platform/threads/CriticalSection.h"
#include "platform/window/Messages.h"
#include "platform/window/Window.h"
#include "views/CalendarListWnd.h"

using namespace listtest;
namespace ui = plat::ui;

namespace {

// An owner view that records what the list hands on.
class OwnerView : public CView {
 public:
  // Each pair is (wparam, lparam) of a completion message: the task id and its new state, for
  // example {21, 1}.
  std::vector<std::pair<std::uintptr_t, std::intptr_t>> completions;
  std::vector<std::uint32_t> keys;
  int menuResets = 0;
  // Counted because pressing a row is expected to reset the owner's menu at least once.
  void ResetMenu(bool) override { ++menuResets; }

 protected:
  // Records only kMsgTaskCompletion. Any other message falls through and returns 0 without being
  // marked handled.
  std::intptr_t OnMessage(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) override {
    if (message == kMsgTaskCompletion) {
      completions.emplace_back(wparam, lparam);
      SetHandled(0);
    }
    return 0;
  }
  // Records each key the list forwards; the first test expects Down to arrive here.
  void OnKeyDown(std::uint32_t key, std::intptr_t) override {
    keys.push_back(key);
    SetHandled(0);
  }
};

class CalendarListWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::ResetForTests();
    ui::SetInputThread();
    ui::MakeScreen(240, 320);
    ui::DefineClass(ui::WindowClass{u"Test.ListMain", [](ui::WindowId w, std::uint32_t m, std::uintptr_t wp,
                                                         std::intptr_t lp) { return ui::DefaultProc(w, m, wp, lp); }});
    ui::WindowParams p;
    p.className = u"Test.ListMain";
    p.style = ui::style::Visible;
    p.rect = ui::Rect{0, 0, 240, 320};
    main = ui::MakeWindow(p);
    ViewIdentity id;
    id.className = u"Test.Owner";
    ASSERT_TRUE(owner.Create(u"Test.Owner", u"", ui::style::Child | ui::style::Visible, 0, ui::Rect{0, 0, 240, 320},
                             main));
  }
  void TearDown() override { ui::ResetForTests(); }

  ui::WindowId main;
  // A fixture member, so it outlives the list each test declares locally and destroys first.
  OwnerView owner;
  Resources r;
};

}  // namespace

TEST_F(CalendarListWndTest, TapOnTheCheckboxReportsTheNewStateAndKeysGoToTheOwner) {
  CCalendarListWnd list(&r.res);
  ASSERT_TRUE(list.Create(&owner, ui::style::Child | ui::style::Visible, 0, 0, 0, 240, 200, owner.Handle(), 7));
  EXPECT_EQ(ui::ClassName(list.Handle()), u"QV.MobileCalendarList");

  CDayItems day;
  day.Reset(kMonday);
  // Kept so the test can show that completing the row leaves this object untouched.
  auto shared = MakeTask(21, u"Send report", kMonday);
  day.AddTask(shared);
  day.AddTask(MakeTask(22, u"Done already", kMonday, true));
  RowList rows;
  rows.MergeDay(day, false, true);
  ListDisplayOptions options = Options(r.res);
  list.Painter().SetRows(&rows, &options);
  // Puts the selection on the second task, so the press on row 0 can be seen to move it.
  list.Painter().Layout(kLayoutRow, 1, 0);  // the second task selected
  ui::UpdateNow(list.Handle());

  const RowGeometry row = list.Painter().Geometry(0);
  ASSERT_FALSE(row.checkbox.IsEmpty());
  const int x = (row.checkbox.left + row.checkbox.right) / 2;
  const int y = (row.checkbox.top + row.checkbox.bottom) / 2;
  // The press alone selects row 0 and resets the owner's menu. The completion only comes after the
  // release and after the pending messages are pumped.
  ui::Send(list.Handle(), ui::msg::LButtonDown, ui::kStylusDown, ui::MakeParam(x, y));
  EXPECT_EQ(list.Painter().SelectedIndex(), 0);
  EXPECT_GE(owner.menuResets, 1);
  ui::Send(list.Handle(), ui::msg::LButtonUp, 0, ui::MakeParam(x, y));
  ui::PumpPending();
  ASSERT_EQ(owner.completions.size(), 1u);
  // Task 21 was open, so the state sent is 1; the row's copy becomes complete at once.
  EXPECT_EQ(owner.completions[0], (std::pair<std::uintptr_t, std::intptr_t>{21, 1}));
  EXPECT_TRUE(rows.RowAt(0)->Task()->IsComplete());
  EXPECT_FALSE(shared->IsComplete());  // the list's shared wrapper is left alone

  // The completed one: a tap reopens it (state 0).
  ui::UpdateNow(list.Handle());
  // Read after a fresh paint, because the first row now shows its new state.
  const RowGeometry done = list.Painter().Geometry(1);
  const int x2 = (done.checkbox.left + done.checkbox.right) / 2;
  const int y2 = (done.checkbox.top + done.checkbox.bottom) / 2;
  ui::Send(list.Handle(), ui::msg::LButtonDown, ui::kStylusDown, ui::MakeParam(x2, y2));
  ui::Send(list.Handle(), ui::msg::LButtonUp, 0, ui::MakeParam(x2, y2));
  ui::PumpPending();
  ASSERT_EQ(owner.completions.size(), 2u);
  EXPECT_EQ(owner.completions[1], (std::pair<std::uintptr_t, std::intptr_t>{22, 0}));

  // Releasing on another row than the pressed one does nothing.
  ui::Send(list.Handle(), ui::msg::LButtonDown, ui::kStylusDown, ui::MakeParam(x, y));
  // The press was on row 0 and the release on row 1, so no completion is sent and the count stays
  // at 2.
  ui::Send(list.Handle(), ui::msg::LButtonUp, 0, ui::MakeParam(x2, y2));
  ui::PumpPending();
  EXPECT_EQ(owner.completions.size(), 2u);

  ui::Send(list.Handle(), ui::msg::KeyDown, ui::key::Down, 0);
  EXPECT_EQ(owner.keys, std::vector<std::uint32_t>{ui::key::Down});
  // The list asks for every key, which is how arrow keys reach it and then the owner.
  EXPECT_EQ(ui::Send(list.Handle(), ui::msg::GetDialogCode, 0, 0), ui::dlgcode::WantAllKeys);
}

TEST_F(CalendarListWndTest, TapsWhileTheOwnersDataIsBusyAreDropped) {
  CCalendarListWnd list(&r.res);
  ASSERT_TRUE(list.Create(&owner, ui::style::Child | ui::style::Visible, 0, 0, 0, 240, 200, owner.Handle(), 7));
  CDayItems day;
  day.Reset(kMonday);
  day.AddTask(MakeTask(21, u"Send report", kMonday));
  RowList rows;
  rows.MergeDay(day, false, true);
  ListDisplayOptions options = Options(r.res);
  list.Painter().SetRows(&rows, &options);
  // Nothing is painted here; the checkbox rectangle comes from the layout alone.
  list.Painter().Layout(kLayoutRow, 0, 0);  // the task selected; nothing painted
  const RowGeometry row = list.Painter().Geometry(0);
  const int x = (row.checkbox.left + row.checkbox.right) / 2;
  const int y = (row.checkbox.top + row.checkbox.bottom) / 2;
  auto tap = [&] {
    ui::Send(list.Handle(), ui::msg::LButtonDown, ui::kStylusDown, ui::MakeParam(x, y));
    ui::Send(list.Handle(), ui::msg::LButtonUp, 0, ui::MakeParam(x, y));
    ui::PumpPending();
  };
  {
    // A load on another thread holds the owner's data: the tap neither waits nor touches the rows.
    std::latch entered(1), release(1);
    // The latch makes sure this thread holds the lock before the tap is sent, and the tap must not
    // block on it.
    std::thread load([&] {
      plat::CriticalSectionGuard guard(owner.DataLock());
      entered.count_down();
      release.wait();
    });
    entered.wait();
    tap();
    EXPECT_TRUE(owner.completions.empty());
    EXPECT_FALSE(rows.RowAt(0)->Task()->IsComplete());
    release.count_down();
    load.join();
  }
  // After the lock is released, a new tap gives exactly one completion. That proves the busy tap
  // was dropped rather than queued, which would have made two.
  tap();
  ASSERT_EQ(owner.completions.size(), 1u);
  EXPECT_EQ(owner.completions[0], (std::pair<std::uintptr_t, std::intptr_t>{21, 1}));
}
