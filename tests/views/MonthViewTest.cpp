#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ListFixture.h"
#include "pim/CategoryRegistry.h"
#include "pim/PimLists.h"
#include "platform/fs/DeviceFs.h"
#include "platform/gdi/Bitmap.h"
#include "platform/text/Utf.h"
#include "platform/threads/Thread.h"
#include "platform/time/Clock.h"
#include "platform/window/Messages.h"
#include "platform/window/Window.h"
#include "support/TempDir.h"
#include "views/DateTimeFormat.h"
#include "views/MonthCellContent.h"
#include "views/MonthDayLists.h"
#include "views/MonthView.h"

using namespace listtest;
namespace ui = plat::ui;
namespace gdi = plat::gdi;

namespace {

// Sunday 1 March 2026: a month that starts on the first weekday (Sunday).
constexpr int kMarch1 = 46082;

double At(double day, int hour, int minute) { return day + (hour * 60 + minute) / 1440.0; }

std::vector<std::uint32_t>& MainMessages() {
  static std::vector<std::uint32_t> messages;
  return messages;
}

// The store with a few appointments around Monday 9 March 2026 and the view's
// window on this thread (its threads do not run: the test loads and paints).
class MonthViewTest : public ::testing::Test {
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
    Add(u"Standup", At(kMonday, 9, 0), At(kMonday, 10, 0), u"Work");
    Add(u"Review", At(kMonday, 14, 0), At(kMonday, 15, 0), u"");
    Add(u"Holiday", kMonday + 2, kMonday + 3, u"Home", true);               // all day Wednesday 11th
    Add(u"Trip", At(kMonday + 4, 9, 0), At(kMonday + 6, 17, 0), u"");       // Friday to Sunday
    Add(u"Late show", At(kMonday + 8, 22, 0), At(kMonday + 9, 2, 0), u"");  // Tuesday night to Wednesday
    Add(u"Ends at midnight", At(kMonday + 10, 20, 0), kMonday + 11, u"");   // Thursday 19th only
    AddTask(u"Report", kMonday + 11);
    AddTask(u"Slides", kMonday + 11);

    savedResources = ViewResources();
    ViewResources() = r.res;
    SetCurrentSettings(&r.settings);
    Set(u"Month.1stDayOfWeek", u"0");
    Set(u"Month.CompletedTasks", u"0");
    Set(u"Month.OverdueTasks", u"0");
    Set(u"Month.UndatedTasks", u"0");
    r.categories.Register(u"Home", false);
    lists = std::make_unique<CPimLists>(conn.get());
    lists->Appointments().SetPropertyFlags(211);
    lists->Tasks().SetPauses(false);
    ASSERT_GE(lists->Tasks().Load(false, nullptr, 0), 0);
    CView_Month::SetServices({lists.get(), &r.categories, nullptr});

    ui::ResetForTests();
    ui::SetInputThread();
    ui::MakeScreen(240, 320);
    ui::DefineClass(ui::WindowClass{u"Test.MonthMain",
                                    [](ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
                                      if (m >= 0x8000 || m == ui::msg::Command) MainMessages().push_back(m);
                                      return ui::DefaultProc(w, m, wp, lp);
                                    }});
    ui::WindowParams p;
    p.className = u"Test.MonthMain";
    p.style = ui::style::Visible;
    p.rect = ui::Rect{0, 0, 240, 320};
    main = ui::MakeWindow(p);
    CView::SetMainWindow(main);
    MainMessages().clear();
    view = std::make_unique<CView_Month>();
    ASSERT_TRUE(view->Activate(main));
  }

  void TearDown() override {
    view.reset();
    CView::SetMainWindow(ui::WindowId{});
    ui::ResetForTests();
    CView_Month::SetServices(MonthServices{});
    lists.reset();
    conn.reset();
    SetCurrentSettings(nullptr);
    ViewResources() = savedResources;
    plat::Clock::UseRealTime();
  }

  void Set(const char16_t* key, const char16_t* value) { ASSERT_TRUE(r.settings.SetFromText(key, value)); }

  void Add(const char16_t* subject, double start, double end, const char16_t* categories,
           bool allDay = false) {
    COutlookMobileAppointment a;
    a.SetSubject(subject);
    a.start = start;
    a.end = end;
    a.SetCategoryText(categories);
    a.SetFlag(kItemAllDay, allDay);
    ASSERT_EQ(a.Save(conn.get(), nullptr, false), PimSaveResult::kSaved);
  }

  void AddTask(const char16_t* subject, double due) {
    COutlookMobileTask t;
    t.subject = subject;
    t.SetDueDate(due);
    ASSERT_EQ(t.Save(conn.get(), nullptr, false), PimSaveResult::kSaved);
  }

  // The cache holds the grid's days, then the view loads as its load thread does.
  void Load() {
    lists->Appointments().RequestRange(view->GetFirstDay(), view->GetLastDay(), nullptr, 0, 0);
    ASSERT_TRUE(lists->Appointments().WaitIdle(20000));
    view->LoadData();
  }

  // The subjects of a day's cell ("" when the day is not loaded).
  std::set<std::u16string> Subjects(int day) {
    plat::CriticalSectionGuard guard(view->DataLock());
    std::set<std::u16string> out;
    const CDayItems* items = view->Days().Find(day);
    if (!items) return out;
    for (int i = 0; i < items->AppointmentCount(); ++i) out.emplace(items->Appointment(i)->subject.View());
    for (int i = 0; i < items->TaskCount(); ++i) out.emplace(items->Task(i)->subject.View());
    return out;
  }

  // Paints the view as its paint thread does and returns the picture.
  std::unique_ptr<gdi::Bitmap> Painted() {
    const ui::Rect client = ui::ClientRect(view->Handle());
    auto bitmap = std::make_unique<gdi::Bitmap>(client.Width(), client.Height());
    gdi::Dc dc(*bitmap);
    EXPECT_TRUE(view->Paint(dc));
    return bitmap;
  }

  gdi::Rect CellRect(int index) {
    plat::CriticalSectionGuard guard(view->DataLock());
    return view->Painter().Geometry().cells[index].cell;
  }

  void Key(std::uint32_t key, bool up = false) {
    ui::Send(view->Handle(), up ? ui::msg::KeyUp : ui::msg::KeyDown, key, 0);
    ui::PumpPending();
  }

  void Tap(int x, int y) {
    ui::Post(view->Handle(), ui::msg::LButtonUp, 0, ui::MakeParam(x, y));
    ui::Send(view->Handle(), ui::msg::LButtonDown, ui::kStylusDown, ui::MakeParam(x, y));
    ui::PumpPending();
  }

  void Command(int id) {
    ui::Send(view->Handle(), ui::msg::Command, ui::MakeParam(id, 0), 0);
    ui::PumpPending();
  }

  dmtest::TempDir dir;
  Resources r;
  CViewResources savedResources;
  std::unique_ptr<CPimConnection> conn;
  std::unique_ptr<CPimLists> lists;
  ui::WindowId main;
  std::unique_ptr<CView_Month> view;
};

}  // namespace

// The grid starts at the start of the week of the month's first day: a month
// that starts on the first weekday begins with its 1st; a 28-day February
// starting on it fills four rows and the rest shows March.
TEST(MonthGrid, StartsAtTheWeekOfTheFirst) {
  struct Case {
    double date;
    int firstWeekday;
    double gridFirst;
  };
  const double feb1 = 46054;  // Sunday 1 February 2026
  const Case cases[] = {
      {kMarch1 + 20, 0, kMarch1},      // March 2026 from Sunday: the 1st
      {kMarch1 + 20, 1, kMarch1 - 6},  // from Monday: Monday 23 February
      {kMarch1 + 20, 6, kMarch1 - 1},  // from Saturday: Saturday 28 February
      {feb1 + 27, 0, feb1},            // February 2026 from Sunday: 4 rows, then March
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MonthGridStart(c.date, c.firstWeekday), c.gridFirst) << c.date << " " << c.firstWeekday;
  }
  EXPECT_EQ(feb1 + 28, kMarch1);  // the fifth row of the February grid starts with 1 March
}

TEST(MonthDayLists, DaysKeepTheirListsWhenTheGridMoves) {
  CMonthDayLists lists;
  lists.SetFirstDay(1000);
  for (int day : {1000, 1010, 1041}) {
    lists.Slot(day)->Reset(day);
    lists.MarkLoaded(day);
  }
  lists.SetFirstDay(1007);               // a week later
  EXPECT_EQ(lists.Find(1000), nullptr);  // left the grid
  ASSERT_NE(lists.Find(1010), nullptr);
  EXPECT_EQ(lists.Find(1010)->Day(), 1010);
  ASSERT_NE(lists.Find(1041), nullptr);
  EXPECT_EQ(lists.Find(1048), nullptr);  // entered the grid: not loaded
  EXPECT_EQ(lists.Slot(999), nullptr);
  lists.SetFirstDay(1000);  // and back
  EXPECT_NE(lists.Find(1010), nullptr);
  EXPECT_EQ(lists.Find(1000), nullptr);
  lists.ForgetAll();
  EXPECT_EQ(lists.Find(1010), nullptr);
}

TEST(MonthCellContent, CountsMarkersAndIcons) {
  Resources r;
  struct Case {
    int appointments, tasks;
    const char16_t* text;
  };
  const Case cases[] = {{3, 0, u"3"}, {3, 2, u"3/2"}, {0, 2, u"-/2"}, {0, 0, u""}};
  for (const Case& c : cases) {
    CDayItems day;
    day.Reset(kMonday);
    for (int i = 0; i < c.appointments; ++i)
      day.AddAppointment(MakeAppointment(i + 1, u"A", At(kMonday, 9 + i, 0), At(kMonday, 10 + i, 0)), false);
    for (int i = 0; i < c.tasks; ++i) day.AddTask(MakeTask(100 + i, u"T", kMonday));
    EXPECT_EQ(MonthCountText(day), c.text) << c.appointments << "/" << c.tasks;
  }

  // Markers come from the busy map: morning before noon, evening from noon on.
  CDayItems day;
  day.Reset(kMonday);
  auto morning = MakeAppointment(1, u"Early", At(kMonday, 11, 45), At(kMonday, 12, 0), u"", u"Work, Home");
  auto evening = MakeAppointment(2, u"Late", At(kMonday, 12, 0), At(kMonday, 12, 15), u"", u"Work");
  day.AddAppointment(morning, false);
  day.AddAppointment(evening, false);
  day.EnterBusy(*morning);
  MonthDayMarkers m = MonthMarkersOf(day);
  EXPECT_TRUE(m.morning);
  EXPECT_FALSE(m.evening);
  EXPECT_FALSE(m.task);
  day.EnterBusy(*evening);
  day.AddTask(MakeTask(9, u"Plain", kMonday));
  m = MonthMarkersOf(day);
  EXPECT_TRUE(m.evening);
  EXPECT_TRUE(m.task);
  EXPECT_FALSE(m.allDay);

  // Each category once, then the no-category icon (the task has none); the
  // limit cuts from the end.
  const std::vector<MonthIcon> icons = MonthIconsOf(day, 12);
  ASSERT_EQ(icons.size(), 3u);
  EXPECT_EQ(icons[0].category, u"Work");
  EXPECT_EQ(icons[1].category, u"Home");
  EXPECT_EQ(icons[2].kind, MonthIcon::kUncategorised);
  EXPECT_EQ(MonthIconsOf(day, 1).size(), 1u);

  // Text lines: the hour and subject when it starts that day, else the subject.
  const std::vector<std::u16string> lines = MonthTextLines(r.res, day);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], CompactTimeHour(At(kMonday, 11, 45), false) + u":Early");
  EXPECT_EQ(lines[2], u"Plain");
  // Only as many as a cell shows.
  EXPECT_EQ(MonthTextLines(r.res, day, 2), (std::vector<std::u16string>{lines[0], lines[1]}));
  EXPECT_TRUE(MonthTextLines(r.res, day, 0).empty());
}

// Which items land in which cell: timed, all-day, multi-day and across
// midnight; an item ending at midnight stays on its day; tasks on their due day.
TEST_F(MonthViewTest, ItemsLandInTheCellsOfTheirDays) {
  Load();
  EXPECT_EQ(view->GetFirstDay(), kMarch1);
  EXPECT_EQ(view->GetLastDay(), kMarch1 + 41);
  const int mon = static_cast<int>(kMonday);
  struct Case {
    int day;
    std::set<std::u16string> subjects;
  };
  const Case cases[] = {
      {mon, {u"Standup", u"Review"}},
      {mon + 1, {}},
      {mon + 2, {u"Holiday"}},
      {mon + 3, {}},  // the all-day item ends at midnight
      {mon + 4, {u"Trip"}},
      {mon + 5, {u"Trip"}},
      {mon + 6, {u"Trip"}},
      {mon + 7, {}},
      {mon + 8, {u"Late show"}},
      {mon + 9, {u"Late show"}},
      {mon + 10, {u"Ends at midnight"}},
      {mon + 11, {u"Report", u"Slides"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Subjects(c.day), c.subjects) << "day " << c.day - mon;
}

// Without the days in the appointment cache the grid paints without content,
// waits, and asks the cache for the grid's days; their arrival brings them.
TEST_F(MonthViewTest, DaysMissingFromTheCacheAreAskedFor) {
  view->LoadData();
  EXPECT_TRUE(view->WaitingForDays());
  EXPECT_TRUE(Subjects(static_cast<int>(kMonday)).empty());
  Painted();
  ASSERT_TRUE(lists->Appointments().WaitIdle(20000));
  EXPECT_TRUE(lists->Appointments().AreDaysLoaded(view->GetFirstDay(), view->GetLastDay(), nullptr));
  view->LoadData();
  EXPECT_FALSE(view->WaitingForDays());
  EXPECT_EQ(Subjects(static_cast<int>(kMonday)), (std::set<std::u16string>{u"Standup", u"Review"}));
  // With every grid day there, the weeks around it are fetched ahead.
  ASSERT_TRUE(lists->Appointments().WaitIdle(20000));
  EXPECT_TRUE(
      lists->Appointments().AreDaysLoaded(view->GetFirstDay() - 14, view->GetLastDay() + 14, nullptr));
}

// Arrow keys move a day or a week by the key message alone (no key-state
// question: a quick tap handled after its release still moves a week); the
// grid follows by whole weeks; the page messages move a month.
TEST_F(MonthViewTest, KeysMoveTheDateAndTheGrid) {
  Load();
  struct Step {
    std::uint32_t key;
    double date;
    int gridFirst;
  };
  const int first = kMarch1;
  const Step steps[] = {
      {ui::key::Right, kMonday + 1, first},    {ui::key::Down, kMonday + 8, first},
      {ui::key::Up, kMonday + 1, first},       {ui::key::Left, kMonday, first},
      {ui::key::Up, kMonday - 7, first},       {ui::key::Up, kMonday - 14, first - 7},  // 23 February
      {ui::key::Down, kMonday - 7, first - 7},
  };
  for (const Step& s : steps) {
    Key(s.key);
    EXPECT_EQ(view->CurrentDate(), s.date) << "key " << s.key;
    EXPECT_EQ(view->GetFirstDay(), s.gridFirst) << "key " << s.key;
  }
  // From the last cell, Right shifts the grid by one week, not by a month.
  Key(ui::key::Up);  // back into March's grid
  ASSERT_EQ(view->GetFirstDay(), first - 7);
  while (view->CurrentDate() < view->GetLastDay()) Key(ui::key::Right);
  const int before = view->GetFirstDay();
  Key(ui::key::Right);
  EXPECT_EQ(view->GetFirstDay(), before + 7);
  EXPECT_EQ(view->CurrentDate(), before + 42);

  // The page message moves to the same day of the next month, the grid with it.
  Key(ui::key::Left);
  const double date = view->CurrentDate();
  ui::Send(view->Handle(), kMsgViewPageForward, 0, 0);
  EXPECT_EQ(view->CurrentDate(), NextMonth(date));
  EXPECT_EQ(view->GetFirstDay(), MonthGridStart(NextMonth(date), 0));
  ui::Send(view->Handle(), kMsgViewPageBack, 0, 0);
  EXPECT_EQ(view->CurrentDate(), date);

  // Enter asks the main window for the Today view.
  MainMessages().clear();
  Key(ui::key::Return);
  EXPECT_NE(std::find(MainMessages().begin(), MainMessages().end(), kMsgSwitchView), MainMessages().end());
}

// With the preview, a tap on another day makes it current; a tap on the
// current day switches to the Today view. The painted cell of the current
// date takes the selection colour.
TEST_F(MonthViewTest, TapsSelectDaysAndOpenToday) {
  Set(u"Month.Preview", u"1");
  view->OnOptionsChanged(0);
  Load();
  Painted();
  const int index = static_cast<int>(kMonday) + 2 - kMarch1;  // Wednesday 11th
  const gdi::Rect cell = CellRect(index);
  Tap(cell.left + cell.Width() / 2, cell.top + cell.Height() / 2);
  EXPECT_EQ(view->CurrentDate(), kMonday + 2);
  auto picture = Painted();
  EXPECT_EQ(picture->GetPixel(cell.right - 2, cell.top + 2), r.res.Colour(u"Month.BkgdSel"));
  const gdi::Rect monday = CellRect(index - 2);
  EXPECT_EQ(picture->GetPixel(monday.right - 2, monday.top + 2), r.res.Colour(u"Month.BkgdToday"));
  const gdi::Rect april = CellRect(41);
  EXPECT_EQ(picture->GetPixel(april.right - 2, april.top + 2), r.res.Colour(u"Month.BkgdAlt"));

  MainMessages().clear();
  Tap(cell.left + 2, cell.top + 2);
  EXPECT_NE(std::find(MainMessages().begin(), MainMessages().end(), kMsgSwitchView), MainMessages().end());
  EXPECT_EQ(view->CurrentDate(), kMonday + 2);
}

// The display commands set the mode; Space toggles the preview; each mode
// paints on every size without fault, the status bar only where it fits.
TEST_F(MonthViewTest, DisplayModesAndPreviewFollowTheCommands) {
  Load();
  struct Mode {
    int command;
    int value;
  };
  const Mode modes[] = {{14155, 0}, {14150, 1}, {14156, 2}, {14152, 3}, {14153, 4}, {14151, 5}};
  for (const Mode& m : modes) {
    Command(m.command);
    EXPECT_EQ(r.settings.Number(u"Month.Display", 99), static_cast<std::uint32_t>(m.value));
    Load();
    for (const ui::Rect size :
         {ui::Rect{0, 0, 176, 220}, ui::Rect{0, 0, 320, 240}, ui::Rect{0, 0, 240, 240}}) {
      ui::Place(view->Handle(), size);
      Painted();
    }
    ui::Place(view->Handle(), ui::Rect{0, 0, 240, 320});
  }
  const bool before = r.settings.Number(u"Month.Preview", 1) != 0;
  Key(ui::key::Space, true);
  EXPECT_EQ(r.settings.Number(u"Month.Preview", 1) != 0, !before);
  Command(kCmdMonthPreview);
  EXPECT_EQ(r.settings.Number(u"Month.Preview", 1) != 0, before);
}

// Count mode paints the day's count text in its cell: a day with items
// differs from an empty day of the same kind.
TEST_F(MonthViewTest, CountModePaintsTheCounts) {
  Set(u"Month.Display", u"2");
  Set(u"Month.Preview", u"0");
  view->OnOptionsChanged(0);
  Load();
  auto picture = Painted();
  auto inked = [&](int index) {
    const gdi::Rect cell = CellRect(index);
    const gdi::ColorRef bg = picture->GetPixel(cell.right - 1, cell.top + 1);
    int n = 0;
    for (int y = cell.top + cell.Height() / 2; y < cell.bottom - 1; ++y)
      for (int x = cell.left + cell.Width() / 2; x < cell.right - 1; ++x) n += picture->GetPixel(x, y) != bg;
    return n;
  };
  const int mon = static_cast<int>(kMonday) - kMarch1;
  EXPECT_GT(inked(mon + 11), 0);  // "-/2"
  EXPECT_GT(inked(mon + 2), 0);   // "1"
  EXPECT_EQ(inked(mon + 3), 0);   // nothing
}

// When the store refuses the grid's days, the cache's answer brings a load
// that finds them still missing: the view does not ask again for the same
// grid (which would load without end); a reload asks again.
TEST_F(MonthViewTest, ARefusedGridIsAskedForOncePerReload) {
  std::atomic<int> queries{0};
  lists->Appointments().SetQueryHook([&](int, int) {
    queries.fetch_add(1);
    return plat::store::Status::Fail(plat::store::StoreError::kInvalid, "refused");
  });
  for (int i = 0; i < 3; ++i) {
    view->LoadData();
    ASSERT_TRUE(lists->Appointments().WaitIdle(20000));
    view->OnRangeChanged(0, 0);  // the answer of the failed load
  }
  EXPECT_EQ(queries.load(), 1);
  EXPECT_TRUE(view->WaitingForDays());
  view->Reload();
  view->LoadData();
  ASSERT_TRUE(lists->Appointments().WaitIdle(20000));
  EXPECT_EQ(queries.load(), 2);
  // Once the store answers, the days come.
  lists->Appointments().SetQueryHook(nullptr);
  view->Reload();
  view->LoadData();
  ASSERT_TRUE(lists->Appointments().WaitIdle(20000));
  view->LoadData();
  EXPECT_FALSE(view->WaitingForDays());
  EXPECT_EQ(Subjects(static_cast<int>(kMonday)), (std::set<std::u16string>{u"Standup", u"Review"}));
}

// With the view's threads running, keys move the date and the grid while
// loads and paints run: when all is quiet the day lists are those of the
// grid shown, each cell's list holds its own day, and the current date's
// items are there.
TEST_F(MonthViewTest, KeysWhileTheThreadsLoadAndPaint) {
  lists->Appointments().RequestRange(kMarch1 - 70, kMarch1 + 110, nullptr, 0, 0);
  ASSERT_TRUE(lists->Appointments().WaitIdle(20000));
  ASSERT_TRUE(view->Start());
  view->RequestLoad();
  auto press = [&](std::uint32_t key) {
    Key(key);
    Key(key, true);
  };
  for (int i = 0; i < 30; ++i) press(i % 3 == 0 ? ui::key::Up : ui::key::Down);  // ten weeks on
  for (int i = 0; i < 10; ++i) press(ui::key::Up);                               // and back
  auto quiet = [&] {
    if (view->IsLoading() || !view->DataReady()) return false;
    plat::TryCriticalSectionGuard guard(view->DataLock());
    return guard && view->Days().IsLoaded(static_cast<int>(view->CurrentDate()));
  };
  bool done = false;
  for (int i = 0; i < 1000 && !done; ++i) {
    ui::PumpPending();
    done = quiet();
    if (!done) plat::Thread::SleepReal(10);
  }
  ASSERT_TRUE(done);
  EXPECT_EQ(view->CurrentDate(), kMonday);
  {
    plat::CriticalSectionGuard guard(view->DataLock());
    EXPECT_EQ(view->Days().FirstDay(), view->GetFirstDay());
    for (int day = view->GetFirstDay(); day <= view->GetLastDay(); ++day) {
      const CDayItems* items = view->Days().Find(day);
      ASSERT_NE(items, nullptr) << day;
      EXPECT_EQ(items->Day(), day);
    }
  }
  EXPECT_EQ(Subjects(static_cast<int>(kMonday)), (std::set<std::u16string>{u"Standup", u"Review"}));
  EXPECT_TRUE(view->Stop());
}

// The preview pane is captioned on top, above the band with the current
// date, below the grid and beside it.
TEST_F(MonthViewTest, ThePreviewPaneIsCaptionedAboveTheDate) {
  Set(u"Month.Preview", u"1");
  for (const char16_t* position : {u"0", u"2"}) {
    Set(u"Month.PrevPosn", position);
    view->OnOptionsChanged(0);
    Load();
    auto picture = Painted();
    gdi::Rect caption, title;
    {
      plat::CriticalSectionGuard guard(view->DataLock());
      caption = view->Painter().Geometry().previewCaption;
      title = view->Painter().Geometry().previewTitle;
    }
    ASSERT_FALSE(caption.IsEmpty());
    const gdi::ColorRef strip = r.res.Colour(u"List.Bkgd");
    EXPECT_EQ(picture->GetPixel(caption.right - 1, caption.top), strip);
    int ink = 0;  // the caption's text
    for (int y = caption.top; y < caption.bottom; ++y)
      for (int x = caption.left; x < caption.left + caption.Width() / 2; ++x)
        ink += picture->GetPixel(x, y) != strip;
    EXPECT_GT(ink, 0) << "position " << static_cast<char>(position[0]);
    EXPECT_EQ(picture->GetPixel(title.left, title.top), r.res.Colour(u"Month.HeaderBkgd"));
  }
}

// With the time-based filter in force, activating the view filters anew for
// the hour: a category outside its time window leaves the grid.
TEST_F(MonthViewTest, ActivationChecksTheTimeBasedFilter) {
  r.categories.Register(u"Work", false);
  r.categories.SetTimeWindow(u"Work", ParseTimeWindow(u"480,1020"));  // 08:00 to 17:00
  lists->Appointments().RequestRange(view->GetFirstDay(), view->GetLastDay(), nullptr, 0, 0);
  ASSERT_TRUE(lists->Appointments().WaitIdle(20000));
  ASSERT_TRUE(view->Start());
  auto loadedAfter = [&](int loads) {
    for (int i = 0; i < 1000; ++i) {
      ui::PumpPending();
      if (view->LoadCount() > loads && !view->IsLoading() && view->DataReady()) return true;
      plat::Thread::SleepReal(10);
    }
    return false;
  };
  int loads = view->LoadCount();
  Command(14028);  // Monday 08:00: work is in its window
  ASSERT_TRUE(view->TimeFilterActive());
  ASSERT_TRUE(loadedAfter(loads));
  EXPECT_EQ(Subjects(static_cast<int>(kMonday)), (std::set<std::u16string>{u"Standup", u"Review"}));

  view->Deactivate();
  plat::LocalTime evening{};
  evening.year = 2026;
  evening.month = 3;
  evening.day = 9;
  evening.hour = 18;
  plat::Clock::Fix(evening);
  loads = view->LoadCount();
  ASSERT_TRUE(view->Activate(main));
  ASSERT_TRUE(loadedAfter(loads));
  EXPECT_EQ(Subjects(static_cast<int>(kMonday)), (std::set<std::u16string>{u"Review"}));
  EXPECT_TRUE(view->Stop());
}

// While an arrow key is held the grid and the title follow the date and
// nothing loads; the key's release loads the new grid's days.
TEST_F(MonthViewTest, HoldingDownShiftsTheGridAndLoadsOnRelease) {
  lists->Appointments().RequestRange(kMarch1 - 14, kMarch1 + 110, nullptr, 0, 0);
  ASSERT_TRUE(lists->Appointments().WaitIdle(20000));
  ASSERT_TRUE(view->Start());
  auto settled = [&] {
    for (int i = 0; i < 1000; ++i) {
      ui::PumpPending();
      if (!view->IsLoading() && view->DataReady()) {
        plat::TryCriticalSectionGuard guard(view->DataLock());
        if (guard && view->Days().IsLoaded(static_cast<int>(view->CurrentDate()))) return true;
      }
      plat::Thread::SleepReal(10);
    }
    return false;
  };
  view->RequestLoad();
  ASSERT_TRUE(settled());
  const int loads = view->LoadCount();
  const int first = view->GetFirstDay();

  for (int i = 0; i < 6; ++i) Key(ui::key::Down);  // six weeks: the grid shifts
  EXPECT_EQ(view->CurrentDate(), kMonday + 42);
  EXPECT_GT(view->GetFirstDay(), first);
  EXPECT_EQ(view->ShownTitle(), view->Title());
  EXPECT_TRUE(view->LoadDeferred());
  plat::Thread::SleepReal(50);
  ui::PumpPending();
  EXPECT_EQ(view->LoadCount(), loads);

  Key(ui::key::Down, true);
  EXPECT_FALSE(view->LoadDeferred());
  ASSERT_TRUE(settled());
  EXPECT_GT(view->LoadCount(), loads);
  {
    plat::CriticalSectionGuard guard(view->DataLock());
    EXPECT_EQ(view->Days().FirstDay(), view->GetFirstDay());
  }
  // Inside the grid a held key only repaints: nothing waits for the release.
  Key(ui::key::Left);
  EXPECT_FALSE(view->LoadDeferred());
  Key(ui::key::Left, true);
  EXPECT_TRUE(view->Stop());
}

// A status bar is drawn only where one fits: in a narrow cell (a 176-pixel
// screen) the cell shows its background around the day number, in a wide
// one the bar shows.
TEST_F(MonthViewTest, NarrowCellsDrawNoStatusBar) {
  Set(u"Month.Display", u"1");
  Set(u"Month.Preview", u"0");
  view->OnOptionsChanged(0);
  Load();
  const int index = static_cast<int>(kMonday) - kMarch1;
  auto marked = [&](int width, int height) {
    ui::Place(view->Handle(), ui::Rect{0, 0, width, height});
    auto picture = Painted();
    gdi::Rect inner, number;
    {
      plat::CriticalSectionGuard guard(view->DataLock());
      inner = view->Painter().Geometry().cells[index].inner;
      number = view->Painter().Geometry().cells[index].dayNumber;
    }
    const gdi::ColorRef bg = r.res.Colour(u"Month.BkgdSel");
    int n = 0;
    for (int y = inner.top; y < inner.bottom; ++y)
      for (int x = inner.left; x < inner.right; ++x)
        if (!number.Contains(x, y) && picture->GetPixel(x, y) != bg) ++n;
    return n;
  };
  EXPECT_EQ(marked(176, 220), 0);
  EXPECT_GT(marked(480, 640), 0);
}
