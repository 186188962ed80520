#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/controls/SoftKeyBar.h"
#include "platform/threads/CriticalSection.h"
#include "platform/time/Clock.h"
#include "platform/window/Window.h"
#include "views/DateTimeFormat.h"
#include "views/FrameViews.h"
#include "views/MonthView.h"
#include "views/TodayView.h"
#include "views/View.h"
#include "views/ViewManager.h"
#include "views/WeekView.h"
#include "views/WindowBase.h"

namespace ui = plat::ui;
using ui::WindowId;

namespace {

using enum ViewId;

class UiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::ResetForTests();
    ui::SetInputThread();
    ui::MakeScreen(240, 320);
    ui::DefineClass(
        ui::WindowClass{u"Test.Main", [](WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
                          return ui::DefaultProc(w, m, wp, lp);
                        }});
    ui::WindowParams p;
    p.className = u"Test.Main";
    p.style = ui::style::Visible;
    p.rect = ui::Rect{0, 0, 240, 320};
    main_ = ui::MakeWindow(p);
  }
  void TearDown() override {
    plat::Clock::UseRealTime();
    ui::ResetForTests();
  }
  WindowId main_;
};

// ---- CWindow ----------------------------------------------------------------------------

class ProbeWindow : public CWindow {
 public:
  int created = 0;
  int deferred = 0;
  std::uintptr_t deferredParam = 0;
  int handledMessages = 0;

 protected:
  void OnCreate(const CWindowCreatePair* pair) override { created += pair && pair->param == 77 ? 1 : 100; }
  void OnDeferred(std::uintptr_t param) override {
    ++deferred;
    deferredParam = param;
  }
  std::intptr_t OnMessage(std::uint32_t message, std::uintptr_t, std::intptr_t) override {
    if (message != 0x9001) return 0;
    ++handledMessages;
    SetHandled(0);
    return 42;
  }
};

TEST_F(UiFixture, WindowRoutesMessagesAndDefaultsOnce) {
  // A control class of its own: counts what reaches its procedure.
  static int controlCalls = 0;
  controlCalls = 0;
  ui::DefineClass(
      ui::WindowClass{u"Test.Control", [](WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
                        if (m == 0x9000 || m == 0x9001) ++controlCalls;
                        return ui::DefaultProc(w, m, wp, lp);
                      }});
  ProbeWindow subclassed;
  ASSERT_TRUE(subclassed.Create(u"Test.Control", u"c", ui::style::Child | ui::style::Visible, 0,
                                ui::Rect{0, 0, 10, 10}, main_, 5, 77));
  EXPECT_FALSE(subclassed.Create(u"Test.Control", u"again", ui::style::Child, 0, ui::Rect{}, main_));
  EXPECT_TRUE(subclassed.IsAttached());
  EXPECT_EQ(CWindow::FromHandle(subclassed.Handle()), &subclassed);
  ui::Send(subclassed.Handle(), 0x9000);  // unhandled: the control's procedure once
  EXPECT_EQ(controlCalls, 1);
  EXPECT_EQ(ui::Send(subclassed.Handle(), 0x9001), 42);  // handled: not passed on
  EXPECT_EQ(controlCalls, 1);
  EXPECT_EQ(subclassed.handledMessages, 1);

  // A class of our own: the creation pair reaches OnCreate.
  ProbeWindow own;
  ASSERT_TRUE(own.Create(u"Test.Own", u"own", ui::style::Child | ui::style::Visible, 0,
                         ui::Rect{0, 0, 10, 10}, main_, 0, 77));
  EXPECT_EQ(own.created, 1);
  EXPECT_FALSE(own.IsAttached());
  EXPECT_EQ(own.GetText().View(), u"own");

  // A window of that class made without an object answers 1 and gets no default processing.
  ui::WindowParams p;
  p.className = u"Test.Own";
  p.style = ui::style::Child;
  p.parent = main_;
  p.text = u"orphan";
  const WindowId orphan = ui::MakeWindow(p);
  ASSERT_TRUE(orphan);
  EXPECT_EQ(ui::Send(orphan, ui::msg::GetTextLength), 1);  // the default would answer 6

  // The deferred call: timer 500 is stopped before OnDeferred runs, so it runs once.
  own.Defer(9, 0);
  for (int i = 0; i < 5; ++i) {
    plat::Clock::Sleep(20);
    ui::PumpPending();
  }
  EXPECT_EQ(own.deferred, 1);
  EXPECT_EQ(own.deferredParam, 9u);

  // Destroying the window lets the object go.
  const WindowId w = own.Handle();
  own.Destroy();
  EXPECT_FALSE(ui::Exists(w));
  EXPECT_FALSE(own.Handle());
}

// ---- CView threads -------------------------------------------------------------------------

// A view whose load can be held at a gate.
class GateView : public CView {
 public:
  GateView() { SetIdentity({kWeek, 7, 4, 0, 0, 0, u"DM:Gate", u"Gate View"}); }
  ~GateView() override { Open(); }

  void Hold() {
    std::lock_guard lock(mu_);
    closed_ = true;
  }
  void Open() {
    std::lock_guard lock(mu_);
    closed_ = false;
    cv_.notify_all();
  }
  bool WaitInLoad() {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, std::chrono::seconds(5), [&] { return inLoad_; });
  }
  void LoadData() override {
    SetDataReady(false);
    plat::CriticalSectionGuard guard(DataLock());
    {
      std::unique_lock lock(mu_);
      inLoad_ = true;
      cv_.notify_all();
      cv_.wait(lock, [&] { return !closed_; });
      inLoad_ = false;
    }
    SetDataReady(true);
  }
  bool Paint(plat::gdi::Dc& dc) override {
    if (!DataReady()) return false;
    plat::TryCriticalSectionGuard guard(DataLock());
    if (!guard) return false;
    dc.FillRect(plat::gdi::Rect{0, 0, 5, 5}, plat::gdi::Rgb(255, 0, 0));
    return true;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool closed_ = false;
  bool inLoad_ = false;
};

bool WaitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

TEST_F(UiFixture, PaintDuringALoadDrawsNothingAndTheLoadBringsItBack) {
  GateView view;
  EXPECT_FALSE(view.Started());
  view.RequestLoad();  // before Start: nothing happens
  ASSERT_TRUE(view.Start());
  ASSERT_TRUE(view.Activate(main_));
  view.Hold();
  view.RequestLoad();
  ASSERT_TRUE(view.WaitInLoad());
  view.RequestPaint();
  ASSERT_TRUE(WaitUntil([&] { return view.SkippedPaints() == 1; }));
  EXPECT_EQ(view.PaintCount(), 0);
  view.Open();
  ASSERT_TRUE(WaitUntil([&] { return view.LoadCount() == 1; }));
  EXPECT_TRUE(view.DataReady());
  // The skipped paint is owed by the load: it comes without a new request
  // (this view's LoadData does not invalidate).
  ASSERT_TRUE(WaitUntil([&] { return view.PaintCount() == 1; }));
  EXPECT_TRUE(view.Stop());
}

TEST_F(UiFixture, APaintThatFindsTheLockHeldElsewhereIsNotLost) {
  GateView view;
  ASSERT_TRUE(view.Start());
  ASSERT_TRUE(view.Activate(main_));
  view.RequestLoad();
  ASSERT_TRUE(WaitUntil([&] { return view.LoadCount() == 1; }));
  view.RequestPaint();
  ASSERT_TRUE(WaitUntil([&] { return view.PaintCount() == 1; }));
  // Another thread (as the window thread does while laying out) holds the
  // lock for a moment when a paint is asked for; no load follows.
  std::atomic<bool> holding{false};
  std::atomic<bool> release{false};
  std::thread holder([&] {
    plat::CriticalSectionGuard guard(view.DataLock());
    holding.store(true);
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  ASSERT_TRUE(WaitUntil([&] { return holding.load(); }));
  view.RequestPaint();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(view.PaintCount(), 1);
  release.store(true);
  holder.join();
  ASSERT_TRUE(WaitUntil([&] { return view.PaintCount() == 2; }));
  EXPECT_TRUE(view.Stop());
}

TEST_F(UiFixture, StopNeverFreesWhatARunningThreadUses) {
  auto view = std::make_unique<GateView>();
  ASSERT_TRUE(view->Start());
  view->Hold();
  view->RequestLoad();
  ASSERT_TRUE(view->WaitInLoad());
  EXPECT_TRUE(view->LoadWanted());
  // The load does not end in time: Stop says so, and the lock is still there.
  EXPECT_FALSE(view->Stop(50));
  EXPECT_FALSE(view->LoadWanted());  // the cooperative cancel
  plat::CriticalSection& lock = view->DataLock();
  EXPECT_FALSE(lock.TryEnter());  // held by the load, alive
  view->Open();
  // Once the thread ends, stopping succeeds and the view may go.
  EXPECT_TRUE(view->Stop(3000));
  EXPECT_FALSE(view->Start());  // a stopped view stays stopped
  view.reset();
}

TEST_F(UiFixture, RestartingAViewResetsInsteadOfMakingThreads) {
  GateView view;
  ASSERT_TRUE(view.Start());
  ASSERT_TRUE(view.Activate(main_));
  view.RequestLoad();
  ASSERT_TRUE(WaitUntil([&] { return view.LoadCount() == 1; }));
  ASSERT_TRUE(view.Start());
  view.RequestLoad();
  ASSERT_TRUE(WaitUntil([&] { return view.LoadCount() == 2; }));
  view.Deactivate();
  EXPECT_FALSE(ui::IsVisible(view.Handle()));
  EXPECT_TRUE(view.Stop());
}

TEST_F(UiFixture, NewAppointmentTimes) {
  plat::LocalTime t;
  t.year = 2026;
  t.month = 3;
  t.day = 10;
  t.hour = 21;
  t.minute = 15;
  ASSERT_TRUE(plat::Clock::Fix(t));
  CViewManager manager;
  GateView view;
  manager.AddView(&view);
  const double today = Today();
  double start = 0, end = 0;
  view.GetNewAppointmentTimes(start, end, kDateNone);  // the current date is today
  EXPECT_DOUBLE_EQ(start, today + 22 / 24.0);
  EXPECT_DOUBLE_EQ(end, today + 23 / 24.0);
  view.GetNewAppointmentTimes(start, end, today + 3.4);
  EXPECT_DOUBLE_EQ(start, today + 3 + 12 / 24.0);
  EXPECT_DOUBLE_EQ(end, today + 3 + 13 / 24.0);
  t.hour = 9;
  t.minute = 37;
  ASSERT_TRUE(plat::Clock::Fix(t));
  view.GetNewAppointmentTimes(start, end, today);
  EXPECT_DOUBLE_EQ(start, today + 11 / 24.0);
  double due = 0;
  manager.SetDate(today + 5, false);
  view.GetNewTaskDates(start, due);
  EXPECT_EQ(start, today + 5);
  EXPECT_EQ(due, today + 5);
}

// ---- CViewManager ------------------------------------------------------------------------

// Records what the manager tells a view.
class RecordingView : public CView {
 public:
  RecordingView(ViewId id, unsigned kinds, const char16_t* cls) {
    SetIdentity({id, kinds, kinds, 0, 0, 0, cls, cls});
  }
  ~RecordingView() override { Stop(); }
  std::vector<std::uint32_t> changes;
  int optionsChanged = 0;
  std::vector<double> dates;
  void OnItemChanged(int, std::uint32_t itemId, std::uint32_t) override { changes.push_back(itemId); }
  void OnOptionsChanged(int) override { ++optionsChanged; }
  void OnDateChanged(double date) override { dates.push_back(date); }
};

class ManagerTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    for (auto& v : views_) manager_.AddView(v.get());
    manager_.SetParent(main_);
    manager_.SetOrderFromText(kWeek, u"2,1,3,6,8,9,11");
  }
  void TearDown() override {
    manager_.StopAll();
    UiFixture::TearDown();
  }
  RecordingView* View(ViewId id) { return static_cast<RecordingView*>(manager_.FindView(id)); }

  std::unique_ptr<RecordingView> views_[7] = {std::make_unique<RecordingView>(kToday, 7, u"DM:Today"),
                                              std::make_unique<RecordingView>(kAgenda, 7, u"DM:Agenda"),
                                              std::make_unique<RecordingView>(kWeek, 7, u"DM:Week7"),
                                              std::make_unique<RecordingView>(kMonth, 7, u"DM:Month"),
                                              std::make_unique<RecordingView>(kTasks, 2, u"DM:Tasks"),
                                              std::make_unique<RecordingView>(kContacts, 1, u"DM:Contacts"),
                                              std::make_unique<RecordingView>(kSearch, 7, u"DM:Search")};
  CViewManager manager_;
};

TEST_F(ManagerTest, BackWalksTheHistory) {
  int left = 0;
  manager_.SetLeaveHandler([&] { ++left; });
  ASSERT_TRUE(manager_.SwitchTo(kWeek, true));  // start-up: Week
  ASSERT_TRUE(manager_.SwitchTo(kAgenda, true));
  ASSERT_TRUE(manager_.SwitchTo(kToday, true));
  EXPECT_EQ(manager_.History(), (std::vector<ViewId>{kWeek, kAgenda}));
  EXPECT_TRUE(ui::IsVisible(View(kToday)->Handle()));
  EXPECT_FALSE(ui::IsVisible(View(kAgenda)->Handle()));

  EXPECT_TRUE(manager_.Back(true));
  EXPECT_EQ(manager_.CurrentId(), kAgenda);
  EXPECT_TRUE(manager_.Back(true));
  EXPECT_EQ(manager_.CurrentId(), kWeek);
  EXPECT_EQ(left, 0);
  EXPECT_FALSE(manager_.Back(true));
  EXPECT_EQ(left, 1);
  EXPECT_EQ(manager_.CurrentId(), kWeek);

  // Entries equal to the current view are skipped and removed; at most five are kept.
  for (ViewId id : {kAgenda, kMonth, kTasks, kContacts, kSearch, kToday, kAgenda})
    ASSERT_TRUE(manager_.SwitchTo(id, true));
  EXPECT_EQ(manager_.History(), (std::vector<ViewId>{kMonth, kTasks, kContacts, kSearch, kToday}));
  manager_.SwitchTo(kToday, false);
  EXPECT_TRUE(manager_.Back(false));  // 2 is the current view: dropped, then 11
  EXPECT_EQ(manager_.CurrentId(), kSearch);
  EXPECT_EQ(manager_.History(), (std::vector<ViewId>{kMonth, kTasks, kContacts}));

  // An unregistered view changes nothing.
  EXPECT_FALSE(manager_.SwitchTo(kHourWeek, true));
  EXPECT_EQ(manager_.CurrentId(), kSearch);
  EXPECT_EQ(manager_.History(), (std::vector<ViewId>{kMonth, kTasks, kContacts}));
}

// The saved choice (Week, from the settings) was never shown when the
// command line opens the Agenda first: Back leaves rather than going to it.
TEST_F(ManagerTest, BackNeverGoesToAViewThatWasNotShown) {
  int left = 0;
  manager_.SetLeaveHandler([&] { ++left; });
  ASSERT_TRUE(manager_.SwitchTo(kAgenda, true));
  EXPECT_TRUE(manager_.History().empty());
  EXPECT_FALSE(manager_.Back(true));
  EXPECT_EQ(left, 1);
  EXPECT_EQ(manager_.CurrentId(), kAgenda);
}

TEST_F(ManagerTest, NextAndPreviousWrapOverEnabledViews) {
  manager_.SetOrderFromText(kWeek, u"2, 1,3,99,3,8");
  EXPECT_EQ(manager_.OrderAsText(), u"2,1,3,8");
  EXPECT_FALSE(manager_.IsEnabled(kMonth));
  ASSERT_TRUE(manager_.SwitchTo(kWeek, false));
  EXPECT_EQ(manager_.NextViewId(), kTasks);
  EXPECT_EQ(manager_.PreviousViewId(), kAgenda);
  ASSERT_TRUE(manager_.SwitchTo(kTasks, false));
  EXPECT_EQ(manager_.NextViewId(), kToday);  // wraps past the disabled ones
  ASSERT_TRUE(manager_.SwitchTo(kToday, false));
  EXPECT_EQ(manager_.PreviousViewId(), kTasks);
  EXPECT_TRUE(manager_.PreviousView());
  EXPECT_EQ(manager_.CurrentId(), kTasks);
  EXPECT_EQ(manager_.History(), (std::vector<ViewId>{kToday}));

  // One enabled view: no next, and the soft key reads "Next".
  manager_.SetOrderFromText(kTasks, u"8");
  EXPECT_EQ(manager_.NextViewId(), kNone);
  EXPECT_FALSE(manager_.NextView());
  EXPECT_TRUE(manager_.ViewName(1).View().empty());

  // No current view and nothing enabled: SwitchTo(0) enables the first entry.
  CViewManager empty;
  RecordingView a(kToday, 7, u"DM:A"), b(kAgenda, 7, u"DM:B");
  empty.AddView(&a);
  empty.AddView(&b);
  empty.SetParent(main_);
  EXPECT_EQ(empty.OrderAsText(), u"");
  ASSERT_TRUE(empty.SwitchTo(kNone, true));
  EXPECT_EQ(empty.CurrentId(), kToday);
  EXPECT_EQ(empty.OrderAsText(), u"2");
  EXPECT_TRUE(empty.History().empty());
  empty.StopAll();
}

TEST_F(ManagerTest, ChangesReachEnabledViewsOfTheKindAndTheCurrentView) {
  manager_.SetOrderFromText(kContacts, u"2,8");  // Contacts is current but disabled
  ASSERT_TRUE(manager_.SwitchTo(kContacts, false));
  manager_.DispatchItemChange(10, 500, 0x8102);  // a contact
  EXPECT_EQ(View(kContacts)->changes, (std::vector<std::uint32_t>{500}));
  EXPECT_EQ(View(kToday)->changes, (std::vector<std::uint32_t>{500}));  // Today shows anniversaries
  EXPECT_TRUE(View(kTasks)->changes.empty());
  manager_.DispatchItemChange(13, 600, 0x8102);  // a task
  EXPECT_EQ(View(kTasks)->changes, (std::vector<std::uint32_t>{600}));
  EXPECT_EQ(View(kToday)->changes, (std::vector<std::uint32_t>{500, 600}));
  EXPECT_EQ(View(kContacts)->changes.size(), 1u);  // contacts view takes no tasks
  EXPECT_TRUE(View(kMonth)->changes.empty());      // disabled and not current
  manager_.DispatchItemChange(99, 700, 0x8102);
  EXPECT_EQ(View(kTasks)->changes.size(), 1u);
}

TEST_F(ManagerTest, OptionsAndDates) {
  ASSERT_TRUE(manager_.SwitchTo(kMonth, false));
  manager_.OnOptionsChanged();
  EXPECT_EQ(View(kMonth)->optionsChanged, 1);
  EXPECT_FALSE(View(kMonth)->OptionsStale());
  EXPECT_TRUE(View(kAgenda)->OptionsStale());
  EXPECT_EQ(View(kAgenda)->optionsChanged, 0);

  manager_.SetDate(40000.75, false);
  EXPECT_EQ(manager_.CurrentDate(), 40000);
  EXPECT_TRUE(View(kMonth)->dates.empty());
  manager_.MoveDate(-3);
  EXPECT_EQ(View(kMonth)->dates, (std::vector<double>{39997}));
  // A clock tick on a new day moves the date there.
  manager_.OnClockTick(Today() + 1.5);
  EXPECT_EQ(manager_.CurrentDate(), Today() + 1);

  const auto records = manager_.ExportOrder();
  ASSERT_EQ(records.size(), 7u);
  EXPECT_EQ(records[0].viewId, kToday);
  EXPECT_TRUE(records[0].enabled);
}

TEST_F(UiFixture, FrameViewsShowTheirNameAndDates) {
  CViewManager manager;
  CFrameView_Agenda agenda;
  CView_Month month;
  CView_Today today;
  manager.AddView(&today);
  manager.AddView(&agenda);
  manager.AddView(&month);
  manager.SetParent(main_);
  manager.SetOrderFromText(kToday, u"2,1,6");
  manager.SetDate(46000, false);
  EXPECT_EQ(agenda.GetFirstDay(), 46000);
  EXPECT_EQ(agenda.GetLastDay(), 46004);  // five days without settings
  EXPECT_EQ(month.GetLastDay() - month.GetFirstDay(), 41);
  EXPECT_EQ(today.GetLastDay(), 46000);
  ASSERT_TRUE(manager.SwitchTo(kAgenda, true));
  ASSERT_TRUE(WaitUntil([&] { return agenda.LoadCount() >= 1 && agenda.DataReady(); }));
  const auto lines = agenda.Lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1], ShortDate(46000));
  EXPECT_EQ(lines[5], ShortDate(46004));
  // The soft-key bar names the next view.
  const WindowId bar = agenda.MenuBar();
  ASSERT_TRUE(bar);
  EXPECT_EQ(ui::GetSoftKey(bar, 0).command, static_cast<std::uint32_t>(kCmdNextView));
  // The window paints through its paint thread.
  ui::PumpPending();
  ASSERT_TRUE(WaitUntil([&] { return agenda.PaintCount() >= 1; }));
  EXPECT_EQ(manager.StopAll().size(), 0u);
}

// The window thread moves the date while the load thread reads it.
TEST_F(UiFixture, DateChangesWhileTheViewLoads) {
  CViewManager manager;
  CView_Week week;
  manager.AddView(&week);
  manager.SetParent(main_);
  manager.SetOrderFromText(kWeek, u"3");
  ASSERT_TRUE(manager.SwitchTo(kWeek, false));
  for (int i = 0; i < 50; ++i) {
    manager.MoveDate(1);  // the view reloads on the new date
    ui::PumpPending();
  }
  ASSERT_TRUE(WaitUntil([&] { return !week.IsLoading() && week.DataReady(); }));
  EXPECT_EQ(week.BoxDay(0), week.GetFirstDay());
  {
    plat::CriticalSectionGuard guard(week.DataLock());
    EXPECT_EQ(week.BoxItems(0).Day(), week.GetFirstDay());  // the last date's week was loaded
    EXPECT_EQ(week.BoxItems(6).Day(), week.GetFirstDay() + 6);
  }
  EXPECT_EQ(manager.StopAll().size(), 0u);
}

}  // namespace
