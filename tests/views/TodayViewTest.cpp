#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "DayViewFixture.h"
#include "base/Message.h"
#include "platform/controls/Menu.h"
#include "platform/controls/MessageBox.h"
#include "platform/gdi/Bitmap.h"
#include "platform/store/Tags.h"
#include "platform/testkit/Driver.h"
#include "platform/threads/CriticalSection.h"
#include "views/DateTimeFormat.h"
#include "views/MessageBoxes.h"
#include "views/TodayView.h"

using namespace daytest;
namespace ui = plat::ui;
namespace gdi = plat::gdi;

namespace {

gdi::ColorRef PixelAt(gdi::Bitmap& b, int x, int y) { return gdi::FromPixel(b.Pixels()[y * b.Width() + x]); }

template <typename F>
bool WaitUntil(F done) {
  for (int i = 0; i < 2000; ++i) {
    if (done()) return true;
    ui::PumpPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

class TodayViewTest : public DayViewFixture {
 protected:
  void SetUp() override {
    DayViewFixture::SetUp();
    CView_Today::SetServices(services);
    view = std::make_unique<CView_Today>();
  }
  void TearDown() override {
    view.reset();
    CView_Today::SetServices(AgendaServices{});
    DayViewFixture::TearDown();
  }

  // The subjects of the rows, in order (under the view's lock).
  std::vector<std::u16string> Subjects() {
    plat::CriticalSectionGuard guard(view->DataLock());
    std::vector<std::u16string> out;
    for (int i = 0; i < view->Rows().Count(); ++i) {
      const ListRow* row = view->Rows().RowAt(i);
      if (const auto* a = row->Appointment())
        out.emplace_back(a->subject.View());
      else if (const auto* t = row->Task())
        out.emplace_back(t->subject.View());
      else
        out.emplace_back(u"<header>");
    }
    return out;
  }

  void ShowDay(double day) {
    view->MoveDate(static_cast<int>(day) - view->GetFirstDay(), false);
    LoadRange(static_cast<int>(day), static_cast<int>(day));
    view->LoadData();
  }

  std::unique_ptr<CView_Today> view;
};

TEST_F(TodayViewTest, ListsTheDaysItemsWithoutAHeader) {
  struct Case {
    double day;
    bool tasks;
    std::vector<std::u16string> subjects;
  };
  const Case cases[] = {
      {kMonday, true, {u"Yoga", u"Standup"}},
      {kMonday + 1, true, {u"Yoga", u"Send report"}},
      {kMonday + 1, false, {u"Yoga"}},                             // "Today.Tasks" off
      {kMonday + 2, true, {u"Yoga", u"Night shift"}},              // starts before midnight
      {kMonday + 3, true, {u"Night shift", u"Yoga", u"Dentist"}},  // and ends on the next day
      {kMonday + 4, true, {u"Fair", u"Yoga"}},                     // all day over two days
      {kMonday + 5, true, {u"Fair", u"Yoga"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ShortDate(c.day).size());
    ASSERT_TRUE(r.settings.SetFromText(u"Today.Tasks", c.tasks ? u"1" : u"0"));
    ShowDay(c.day);
    EXPECT_EQ(view->GetFirstDay(), static_cast<int>(c.day));
    EXPECT_EQ(view->GetLastDay(), static_cast<int>(c.day));
    EXPECT_EQ(Subjects(), c.subjects) << "day " << c.day - kMonday;
    EXPECT_TRUE(view->DataReady());
  }
}

TEST_F(TodayViewTest, HoldingRightMovesTheTitleAndLoadsOnRelease) {
  MakeMain(240, 320);
  LoadRange(static_cast<int>(kMonday) - 3, static_cast<int>(kMonday) + 7);
  ASSERT_TRUE(view->Start());
  ASSERT_TRUE(view->Activate(main));
  ASSERT_TRUE(WaitUntil([&] { return view->DataReady() && !view->IsLoading(); }));
  EXPECT_EQ(Subjects(), (std::vector<std::u16string>{u"Yoga", u"Standup"}));
  EXPECT_EQ(view->ShownTitle(), MediumDate(kMonday));
  const int loads = view->LoadCount();

  // The key repeats three times: the title follows, the old rows go, nothing loads.
  for (int i = 0; i < 3; ++i) ui::Send(view->Handle(), ui::msg::KeyDown, ui::key::Right, 0);
  EXPECT_EQ(view->ShownTitle(), MediumDate(kMonday + 3));
  EXPECT_TRUE(Subjects().empty());
  {
    plat::CriticalSectionGuard guard(view->DataLock());
    EXPECT_EQ(view->List().Painter().RowCount(), 0);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(view->LoadCount(), loads);

  ui::Send(view->Handle(), ui::msg::KeyUp, ui::key::Right, 0);
  ASSERT_TRUE(
      WaitUntil([&] { return view->LoadCount() > loads && view->DataReady() && !view->IsLoading(); }));
  EXPECT_EQ(Subjects(), (std::vector<std::u16string>{u"Night shift", u"Yoga", u"Dentist"}));

  // The page messages move one day and load at once.
  ui::Send(view->Handle(), kMsgViewPageBack, 0, 0);
  EXPECT_EQ(view->GetFirstDay(), static_cast<int>(kMonday) + 2);
  ASSERT_TRUE(WaitUntil([&] { return view->DataReady() && !view->IsLoading() && Subjects().size() == 2; }));
  EXPECT_EQ(Subjects(), (std::vector<std::u16string>{u"Yoga", u"Night shift"}));
  EXPECT_TRUE(view->Stop());
}

TEST_F(TodayViewTest, UpDownSelectAndEnterOpensTheShownOccurrence) {
  MakeMain(240, 320);
  LoadRange(static_cast<int>(kMonday) - 3, static_cast<int>(kMonday) + 7);
  ASSERT_TRUE(view->Start());
  ASSERT_TRUE(view->Activate(main));
  view->MoveDate(2, false);  // Wednesday: Yoga, Night shift
  ASSERT_TRUE(WaitUntil([&] { return view->DataReady() && !view->IsLoading() && Subjects().size() == 2; }));
  EXPECT_TRUE(view->Stop());  // the window thread alone from here
  {
    plat::CriticalSectionGuard guard(view->DataLock());
    view->List().Painter().Select(0);
  }
  // Each key message moves the selection one row, whatever the key's state now.
  ui::Send(view->List().Handle(), ui::msg::KeyDown, ui::key::Down, 0);
  ui::Send(view->List().Handle(), ui::msg::KeyDown, ui::key::Up, 0);
  ui::Send(view->List().Handle(), ui::msg::KeyDown, ui::key::Down, 0);
  {
    plat::CriticalSectionGuard guard(view->DataLock());
    EXPECT_EQ(view->List().Painter().SelectedIndex(), 1);
    view->List().Painter().Select(0);
  }
  ui::Send(view->List().Handle(), ui::msg::KeyDown, ui::key::Return, 0);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].kind, plat::store::ItemKind::kAppointment);
  EXPECT_DOUBLE_EQ(opened[0].start, At(kMonday + 2, 7, 0));  // the occurrence of the day shown
}

TEST_F(TodayViewTest, TheBandFollowsTheTimelineOption) {
  MakeMain(240, 320);
  for (const bool timeline : {true, false}) {
    SCOPED_TRACE(timeline);
    ASSERT_TRUE(r.settings.SetFromText(u"Today.Timeline", timeline ? u"1" : u"0"));
    CView_Today today;
    ASSERT_TRUE(today.Activate(main));
    EXPECT_TRUE(today.Stop());
    const gdi::Rect band = today.Band();
    const ui::Rect client = ui::ClientRect(today.Handle());
    const ui::Rect list = ui::WindowRect(today.List().Handle());
    const ui::Rect view = ui::WindowRect(today.Handle());
    if (timeline) {
      EXPECT_EQ(band.left, 0);
      EXPECT_EQ(band.top, 0);
      EXPECT_EQ(band.right, client.right);
      EXPECT_GT(band.Height(), 8);
      EXPECT_LT(band.Height(), client.Height() / 4);
    } else {
      EXPECT_TRUE(band.IsEmpty());
    }
    // The list starts right below the band and fills the rest.
    EXPECT_EQ(list.top - view.top, band.IsEmpty() ? 0 : band.bottom);
    EXPECT_EQ(list.bottom, view.bottom);
    EXPECT_EQ(list.left, view.left);

    const ui::Rect c = ui::ClientRect(today.Handle());
    gdi::Bitmap bitmap(c.Width(), c.Height());
    gdi::Dc dc(bitmap);
    dc.FillRect(gdi::Rect{0, 0, c.Width(), c.Height()}, 0x123456);
    ASSERT_TRUE(today.Paint(dc));
    if (timeline) {
      EXPECT_EQ(PixelAt(bitmap, 0, 0), r.res.Colour(u"List.Header"));
      EXPECT_EQ(PixelAt(bitmap, 5, band.bottom - 1), gdi::kBlack);
      EXPECT_EQ(PixelAt(bitmap, 5, band.bottom), gdi::ColorRef{0x123456});  // nothing below the band
    } else {
      EXPECT_EQ(PixelAt(bitmap, 0, 0), gdi::ColorRef{0x123456});  // nothing painted at all
    }
  }
}

}  // namespace

namespace {

TEST_F(TodayViewTest, ALandscapeTitleShowsTheTimeOnTodayOnly) {
  for (const auto& [width, height] : {std::pair{320, 240}, std::pair{240, 320}}) {
    SCOPED_TRACE(width);
    ui::ResetForTests();
    ui::SetInputThread();
    MakeMain(width, height);
    CView_Today today;
    const bool landscape = width > height;
    EXPECT_EQ(today.Title(), MediumDate(kMonday) + (landscape ? u"  " + TimeText(Now(), false) : u""));
    today.MoveDate(1, false);
    EXPECT_EQ(today.Title(), MediumDate(kMonday + 1));
  }
}

}  // namespace

namespace {

// The rows belong to whoever holds the view's lock: a date change while
// another thread holds it leaves them alone (the next load replaces them).
TEST_F(TodayViewTest, ADateChangeLeavesRowsHeldByAnotherThreadAlone) {
  MakeMain(240, 320);
  LoadRange(static_cast<int>(kMonday) - 3, static_cast<int>(kMonday) + 7);
  ASSERT_TRUE(view->Activate(main));  // no threads: this test loads
  view->LoadData();
  ASSERT_EQ(Subjects().size(), 2u);
  std::latch held(1), release(1), done(1);
  std::thread holder([&] {
    plat::CriticalSectionGuard guard(view->DataLock());
    held.count_down();
    release.wait();
    // Still the holder's rows, whatever the window thread did meanwhile.
    EXPECT_EQ(view->Rows().Count(), 2);
    done.count_down();
  });
  held.wait();
  ui::Send(view->Handle(), ui::msg::KeyDown, ui::key::Right, 0);
  EXPECT_EQ(view->ShownTitle(), MediumDate(kMonday + 1));
  release.count_down();
  done.wait();
  holder.join();
  // With the lock free again, the next change clears them at once.
  ui::Send(view->Handle(), ui::msg::KeyDown, ui::key::Right, 0);
  EXPECT_TRUE(Subjects().empty());
  ui::Send(view->Handle(), ui::msg::KeyUp, ui::key::Right, 0);
  view->LoadData();
  EXPECT_EQ(Subjects(), (std::vector<std::u16string>{u"Yoga", u"Night shift"}));
}

}  // namespace

namespace {

// The ids of a menu's items in order (0 for a separator).
std::vector<std::uint32_t> Ids(const ui::MenuPtr& menu) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < menu->Count(); ++i) out.push_back(menu->At(i).id);
  return out;
}

class TodayItemCommandTest : public TodayViewTest {
 protected:
  void SetUp() override {
    TodayViewTest::SetUp();
    MakeMain(240, 320);
    LoadRange(static_cast<int>(kMonday) - 3, static_cast<int>(kMonday) + 7);
    ASSERT_TRUE(view->Activate(main));  // no threads: the test loads
    ui::ClearMessageBoxLog();
    SetMessagePresenter(WindowMessagePresenter);
  }
  void TearDown() override {
    SetMessagePresenter(nullptr);
    ui::ClearMessageBoxLog();
    TodayViewTest::TearDown();
  }

  // Shows a day and selects the row with the subject.
  void SelectOn(double day, const std::u16string& subject) {
    ShowDay(day);
    const std::vector<std::u16string> subjects = Subjects();
    const auto it = std::find(subjects.begin(), subjects.end(), subject);
    ASSERT_NE(it, subjects.end());
    plat::CriticalSectionGuard guard(view->DataLock());
    view->List().Painter().Select(static_cast<int>(it - subjects.begin()));
  }

  std::vector<ui::MessageBoxRecord> Command(int id, std::initializer_list<int> answers = {}) {
    ui::ClearMessageBoxLog();
    for (int a : answers) ui::AnswerMessageBox(a);
    ui::Send(view->Handle(), ui::msg::Command, ui::MakeParam(id, 0), 0);
    ui::PumpPending();
    return ui::MessageBoxLog();
  }

  // No rows: Tuesday filtered to a category none of its items has.
  void ShowEmptyDay() {
    CCategoryItemsVariable work;
    work.Add(u"Work");
    view->SetCategoryFilter(work, false);
    ShowDay(kMonday + 1);
    ASSERT_TRUE(Subjects().empty());
  }

  std::size_t Count(std::uint32_t folder, std::u16string_view subject) {
    return listtest::StoredItems(*conn, folder, subject).size();
  }
};

// Today offers the Agenda's item menu (a task lists duplicate before
// complete), in the full menu's item submenu too.
TEST_F(TodayItemCommandTest, TheItemMenuFollowsTheSelectedRow) {
  using Ids_ = std::vector<std::uint32_t>;
  struct Case {
    double day;
    const char16_t* subject;
    Ids_ ids;
  };
  const Case cases[] = {
      {kMonday, u"Standup", Ids_{14010, 14015, 14030, 11300}},
      {kMonday + 1, u"Send report", Ids_{14044, 14040, 14010, 14030, 11301, 0, 14041, 14042, 14043}},
  };
  for (const Case& c : cases) {
    SelectOn(c.day, c.subject);
    EXPECT_EQ(Ids(view->BuildItemMenu()), c.ids);
    const ui::MenuPtr full = view->BuildFullMenu();
    const ui::MenuItem* item = full->FindById(c.ids[0]);
    ASSERT_NE(item, nullptr);
    bool inSubmenu = false;
    for (std::size_t i = 0; i < full->Count(); ++i)
      if (full->At(i).submenu && full->At(i).text == u"Item") {
        EXPECT_EQ(Ids(full->At(i).submenu), c.ids);
        EXPECT_EQ(full->At(i).flags & ui::menuflag::Grayed, 0u);
        inSubmenu = true;
      }
    EXPECT_TRUE(inSubmenu);
  }
  // The task's own importance carries the mark (a new task is normal).
  const ui::MenuPtr task = view->BuildItemMenu();
  EXPECT_NE(task->FindById(14042)->flags & ui::menuflag::Checked, 0u);
  EXPECT_EQ(task->FindById(14041)->flags & ui::menuflag::Checked, 0u);

  // No row: the item submenu is greyed with its one placeholder.
  ShowEmptyDay();
  const ui::MenuPtr full = view->BuildFullMenu();
  const ui::MenuItem* none = full->FindById(14047);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->text, u"<>");
  bool greyed = false;
  for (std::size_t i = 0; i < full->Count(); ++i)
    if (full->At(i).text == u"Item") greyed = (full->At(i).flags & ui::menuflag::Grayed) != 0;
  EXPECT_TRUE(greyed);
}

TEST_F(TodayItemCommandTest, ItemCommandsReachTheStore) {
  ASSERT_TRUE(r.settings.SetFromText(u"App.ConfirmOnDelete", u"0"));
  SelectOn(kMonday + 1, u"Send report");
  Command(14044);
  EXPECT_EQ(Count(plat::store::kFolderTasks, u"Send report"), 2u);
  Command(14041);
  const std::uint32_t taskId =
      listtest::StoredItems(*conn, plat::store::kFolderTasks, u"Send report").at(0).Id();
  {
    COutlookMobileTask back;
    ASSERT_EQ(back.Open(conn.get(), nullptr, taskId, 0, 0, NoDate), 1);
    EXPECT_EQ(back.importance, 2u);
  }
  auto boxes = Command(11301, {ui::answer::Ok});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"The new item was created.");
  EXPECT_EQ(Count(plat::store::kFolderCalendar, u"Send report"), 1u);

  // An appointment has no appointment to make; delete takes it from the store.
  SelectOn(kMonday, u"Standup");
  EXPECT_TRUE(Command(11301).empty());
  Command(14010);
  EXPECT_EQ(Count(plat::store::kFolderCalendar, u"Standup"), 0u);

  // No row: the commands do nothing.
  ShowEmptyDay();
  Command(14010);
  Command(14015);
  EXPECT_EQ(Count(plat::store::kFolderCalendar, u"Yoga"), 1u);
}

}  // namespace

namespace {

// The view on a thread of its own, driven by the script driver's stylus.
class TodayHoldTest : public DayViewFixture {
 protected:
  void SetUp() override {
    DayViewFixture::SetUp();
    CView_Today::SetServices(services);
    LoadRange(static_cast<int>(kMonday) - 3, static_cast<int>(kMonday) + 7);
    ui::ResetForTests();
    uiThread = std::make_unique<plat::testkit::UiThread>();
    uiThread->Call([this] {
      MakeMain(240, 320);
      view = std::make_unique<CView_Today>();
      ASSERT_TRUE(view->Activate(main));
      view->LoadData();  // Monday: Yoga, Standup
    });
  }

  void TearDown() override {
    uiThread->Call([this] { view.reset(); });
    uiThread.reset();
    CView_Today::SetServices(AgendaServices{});
    DayViewFixture::TearDown();
  }

  // The screen point in the middle of a row of the list.
  ui::Point CentreOf(int index) {
    ui::Point p{};
    uiThread->Call([&] {
      plat::CriticalSectionGuard guard(view->DataLock());
      const ui::Rect r = view->List().Painter().Geometry(index).row;
      ASSERT_FALSE(r.IsEmpty());
      p = ui::ToScreen(view->List().Handle(), ui::Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    });
    return p;
  }

  static ui::WindowId OpenMenu() {
    for (ui::WindowId w : ui::TopLevelWindows())
      if (ui::ClassName(w) == ui::kMenuClass && ui::IsVisible(w)) return w;
    return {};
  }

  std::unique_ptr<plat::testkit::UiThread> uiThread;
  plat::testkit::Driver driver;
  std::unique_ptr<CView_Today> view;
};

TEST_F(TodayHoldTest, HoldingARowOpensItsItemMenu) {
  const ui::Point p = CentreOf(1);  // Standup
  ASSERT_TRUE(driver.Hold(p.x, p.y));
  const ui::WindowId menu = OpenMenu();
  ASSERT_TRUE(menu);
  EXPECT_EQ(ui::Text(menu), u"Delete|Duplicate|Beam Appointment|Make Task");
  EXPECT_TRUE(opened.empty());  // lifting the stylus after the hold opens nothing

  // Duplicate from the menu reaches the view and acts on the held row.
  ASSERT_TRUE(driver.Key(ui::key::Down));
  ASSERT_TRUE(driver.Key(ui::key::Return));
  EXPECT_FALSE(OpenMenu());
  EXPECT_EQ(listtest::StoredItems(*conn, plat::store::kFolderCalendar, u"Standup").size(), 2u);

  // A tap without holding opens the item and no menu.
  ASSERT_TRUE(driver.Tap(p.x, p.y));
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_FALSE(OpenMenu());
}

}  // namespace
