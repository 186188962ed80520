#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "DayViewFixture.h"
#include "platform/gdi/Bitmap.h"
#include "platform/threads/CriticalSection.h"
#include "views/DateTimeFormat.h"
#include "views/ViewManager.h"
#include "views/WeekView.h"

using namespace daytest;
namespace ui = plat::ui;
namespace gdi = plat::gdi;

namespace {

constexpr int kMon = static_cast<int>(kMonday);

gdi::ColorRef PixelAt(gdi::Bitmap& b, int x, int y) { return gdi::FromPixel(b.Pixels()[y * b.Width() + x]); }

class WeekViewTest : public DayViewFixture {
 protected:
  void SetUp() override {
    DayViewFixture::SetUp();
    CView_Week::SetServices(services);
    // Monday first, the weekdays in rows, the bars in the boxes.
    ASSERT_TRUE(r.settings.SetFromText(u"Week.TodayAtTop", u"0"));
    ASSERT_TRUE(r.settings.SetFromText(u"Cal.1stDayOfWeek", u"1"));
    MakeMain(240, 320);
    manager.SetParent(main);
    view = std::make_unique<CView_Week>();
    manager.AddView(view.get());
    manager.SetOrderFromText(ViewId::kWeek, u"3");
    manager.SetDate(kMonday, false);
    LoadRange(kMon, kMon + 6);
    ASSERT_TRUE(manager.SwitchTo(ViewId::kWeek, false));
    view->Stop();  // this thread loads and paints from here
  }
  void TearDown() override {
    manager.StopAll();
    view.reset();
    CView_Week::SetServices(AgendaServices{});
    DayViewFixture::TearDown();
  }

  // The subjects in box i: events, appointments, tasks.
  std::vector<std::u16string> Box(int i) {
    plat::CriticalSectionGuard guard(view->DataLock());
    const CDayItems& d = view->BoxItems(i);
    std::vector<std::u16string> out;
    for (int k = 0; k < d.AppointmentCount(); ++k) out.emplace_back(d.Appointment(k)->subject.View());
    for (int k = 0; k < d.TaskCount(); ++k) out.emplace_back(d.Task(k)->subject.View());
    return out;
  }

  void Tap(int box) {
    const WeekBox b = view->Layout().boxes[box];
    const int x = (b.box.left + b.box.right) / 2, y = (b.box.top + b.box.bottom) / 2;
    ui::Send(view->Handle(), ui::msg::LButtonDown, ui::kStylusDown, ui::MakeParam(x, y));
    ui::Send(view->Handle(), ui::msg::LButtonUp, 0, ui::MakeParam(x, y));
    ui::PumpPending();
  }

  CViewManager manager;
  std::unique_ptr<CView_Week> view;
};

TEST_F(WeekViewTest, EachDaysItemsLandInItsBox) {
  view->LoadData();
  ASSERT_TRUE(view->DataReady());
  const std::vector<std::vector<std::u16string>> expected = {
      {u"Yoga", u"Standup"},
      {u"Yoga", u"Send report"},
      {u"Yoga", u"Night shift"},              // before midnight
      {u"Night shift", u"Yoga", u"Dentist"},  // after midnight
      {u"Fair", u"Yoga"},                     // all day, Friday and Saturday
      {u"Fair", u"Yoga"},
      {u"Yoga", u"Cinema"},
  };
  for (int i = 0; i < kWeekDays; ++i) {
    EXPECT_EQ(view->BoxDay(i), kMon + i);
    EXPECT_EQ(Box(i), expected[i]) << "box " << i;
  }
  EXPECT_EQ(view->GetLastDay(), kMon + 6);

  // "Week.Tasks" off: no task; the first weekday Saturday moves the week.
  ASSERT_TRUE(r.settings.SetFromText(u"Week.Tasks", u"0"));
  ASSERT_TRUE(r.settings.SetFromText(u"Cal.1stDayOfWeek", u"6"));
  view->OnOptionsChanged(0);
  LoadRange(kMon - 2, kMon + 4);
  view->LoadData();
  EXPECT_EQ(view->BoxDay(0), kMon - 2);
  EXPECT_EQ(Box(3), (std::vector<std::u16string>{u"Yoga"}));  // Tuesday without its task
  // Saturday over Sunday in the first cell.
  const WeekLayout layout = view->Layout();
  EXPECT_EQ(layout.boxes[1].box.left, layout.boxes[0].box.left);
  EXPECT_GT(layout.boxes[1].box.top, layout.boxes[0].box.top);
}

TEST_F(WeekViewTest, TapsSelectADayAndATapOnTheSelectedDayOpensToday) {
  view->LoadData();
  const int loads = view->LoadCount();
  Tap(3);  // Thursday
  EXPECT_EQ(manager.CurrentDate(), kMonday + 3);
  EXPECT_EQ(view->BoxDay(0), kMon);  // the same week, nothing reloaded
  EXPECT_EQ(view->LoadCount(), loads);
  EXPECT_TRUE(MainMessages().empty());
  Tap(3);
  ASSERT_EQ(MainMessages().size(), 1u);
  EXPECT_EQ(MainMessages()[0], (std::pair<std::uint32_t, std::uintptr_t>{kMsgSwitchView, 2}));
  // Enter too.
  ui::Send(view->Handle(), ui::msg::KeyDown, ui::key::Return, 0);
  ui::PumpPending();
  ASSERT_EQ(MainMessages().size(), 2u);
  EXPECT_EQ(MainMessages()[1].first, kMsgSwitchView);
}

TEST_F(WeekViewTest, EachArrowReleaseMovesOnceAndLeavingTheWeekResetsTheBoxes) {
  // Rows Monday-Tuesday, Wednesday-Thursday, Friday-Saturday/Sunday.
  struct Step {
    std::uint32_t key;
    double expected;
  } const steps[] = {
      {ui::key::Down, kMonday + 2},                                 // Wednesday
      {ui::key::Down, kMonday + 4},                                 // Friday
      {ui::key::Down, kMonday + 7},                                 // past Sunday into the next week
      {ui::key::Up, kMonday + 4},                                   // Monday: up to Friday
      {ui::key::Right, kMonday + 5}, {ui::key::Down, kMonday + 6},  // Saturday to Sunday
      {ui::key::Left, kMonday + 5},
  };
  for (const Step& s : steps) {
    ui::Send(view->Handle(), ui::msg::KeyDown, s.key, 0);  // nothing on the press
    ui::Send(view->Handle(), ui::msg::KeyUp, s.key, 0);
    EXPECT_EQ(manager.CurrentDate(), s.expected) << "key " << s.key;
    EXPECT_EQ(view->BoxDay(0), view->GetFirstDay());
  }
  EXPECT_EQ(view->BoxDay(0), kMon);
  // The page messages move a week.
  ui::Send(view->Handle(), kMsgViewPageForward, 0, 0);
  EXPECT_EQ(manager.CurrentDate(), kMonday + 12);
  EXPECT_EQ(view->BoxDay(0), kMon + 7);
  EXPECT_EQ(view->ShownTitle(), view->Title());
}

TEST_F(WeekViewTest, PaintsEachBoxInItsBackgroundAndKeepsTheLayoutWhenTooNarrow) {
  manager.SetDate(kMonday + 2, false);
  view->LoadData();
  const ui::Rect c = ui::ClientRect(view->Handle());
  gdi::Bitmap bitmap(c.Width(), c.Height());
  gdi::Dc dc(bitmap);
  ASSERT_TRUE(view->Paint(dc));
  const WeekLayout layout = view->Layout();
  auto inner = [&](int box) {
    const gdi::Rect& b = layout.boxes[box].box;
    return PixelAt(bitmap, b.right - 3, b.bottom - 2);  // below the item lines
  };
  EXPECT_EQ(inner(2), r.res.Colour(u"Week.BkgdSel"));    // the selected Wednesday
  EXPECT_EQ(inner(0), r.res.Colour(u"Week.BkgdToday"));  // today, Monday
  EXPECT_EQ(inner(3), r.res.Colour(u"Week.BkgdWkDay"));
  EXPECT_EQ(inner(6), r.res.Colour(u"Week.BkgdWkEnd"));
  EXPECT_EQ(PixelAt(bitmap, layout.boxes[0].box.right, 5), r.res.Colour(u"Week.Border"));  // the gap

  // A 40-pixel-wide window keeps the previous layout.
  ui::Place(view->Handle(), ui::Rect{0, 0, 40, 300});
  view->OnOptionsChanged(0);
  const WeekLayout kept = view->Layout();
  EXPECT_TRUE(kept.valid);
  EXPECT_EQ(kept.boxes[6].box.right, layout.boxes[6].box.right);
}

}  // namespace

namespace {

// The soft-key menu carries the view's commands; its filter commands change
// the options the next load reads.
TEST_F(WeekViewTest, TheMenuFiltersTheBoxes) {
  auto popup = view->BuildStandardMenu();
  ASSERT_NE(popup->FindById(kCmdNewAppointment), nullptr);
  ASSERT_NE(popup->FindById(kCmdOptions), nullptr);
  ASSERT_NE(popup->FindById(kCmdExit), nullptr);
  ASSERT_NE(popup->FindById(kCmdShowToday), nullptr);
  const ui::MenuItem* showTasks = popup->FindById(14027);
  ASSERT_NE(showTasks, nullptr);
  EXPECT_TRUE(showTasks->flags & ui::menuflag::Checked);
  int newAppointments = 0;
  for (std::size_t i = 0; i < popup->Count(); ++i) newAppointments += popup->At(i).id == kCmdNewAppointment;
  EXPECT_EQ(newAppointments, 1);

  ui::Send(view->Handle(), ui::msg::Command, ui::MakeParam(14027, 0), 0);  // Show Tasks off
  EXPECT_FALSE(r.settings.YesNo(u"Week.Tasks"));
  view->LoadData();
  EXPECT_EQ(Box(1), (std::vector<std::u16string>{u"Yoga"}));
  ui::Send(view->Handle(), ui::msg::Command, ui::MakeParam(14026, 0), 0);  // items without category only
  view->LoadData();
  EXPECT_EQ(Box(0), (std::vector<std::u16string>{u"Yoga"}));               // Standup is in "Work"
  ui::Send(view->Handle(), ui::msg::Command, ui::MakeParam(14024, 0), 0);  // all again
  view->LoadData();
  EXPECT_EQ(Box(0), (std::vector<std::u16string>{u"Yoga", u"Standup"}));
}

}  // namespace

TEST_F(WeekViewTest, ANewAppointmentTakesTheWeekToItsDay) {
  manager.SetConnection(conn.get());
  COutlookMobileAppointment a;
  a.SetSubject(u"Planned ahead");
  a.start = At(kMonday + 10, 9, 0);  // Thursday of the next week
  a.end = At(kMonday + 10, 10, 0);
  ASSERT_EQ(a.Save(conn.get(), nullptr, false), PimSaveResult::kSaved);
  // A change to it does not move the view; its making does.
  manager.DispatchItemChange(9, a.id, plat::store::kMsgChangedLocal);
  EXPECT_EQ(manager.CurrentDate(), kMonday);
  manager.DispatchItemChange(9, a.id, plat::store::kMsgCreatedLocal);
  EXPECT_EQ(manager.CurrentDate(), kMonday + 10);
  EXPECT_EQ(view->CurrentDay(), kMon + 10);
  EXPECT_EQ(view->BoxDay(0), kMon + 7);
  // One that cannot be read leaves the date alone.
  manager.DispatchItemChange(9, 0xFFFFFF, plat::store::kMsgCreatedLocal);
  EXPECT_EQ(manager.CurrentDate(), kMonday + 10);
}
