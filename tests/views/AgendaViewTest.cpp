#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>
#include <memory>
#include <thread>

#include "ListFixture.h"
#include "base/Message.h"
#include "pim/PimLists.h"
#include "platform/controls/Menu.h"
#include "platform/controls/MessageBox.h"
#include "platform/fs/DeviceFs.h"
#include "platform/store/Tags.h"
#include "platform/testkit/Driver.h"
#include "platform/time/Clock.h"
#include "platform/window/Messages.h"
#include "platform/window/Window.h"
#include "support/TempDir.h"
#include "views/AgendaView.h"
#include "views/DateTimeFormat.h"
#include "views/MessageBoxes.h"
#include "views/ViewManager.h"

using namespace listtest;
namespace ui = plat::ui;

namespace {

double At(double day, int hour, int minute) { return day + (hour * 60 + minute) / 1440.0; }

// The store, lists and services of an Agenda: Monday 9 March 2026, 08:00.
class AgendaFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::fs::SetRoot(dir.str());
    plat::LocalTime now{};
    now.year = 2026;
    now.month = 3;
    now.day = 9;  // Monday
    now.hour = 8;
    plat::Clock::Fix(now);
    conn = std::make_unique<CPimConnection>();
    ASSERT_TRUE(conn->Logon(nullptr, false, nullptr, 0, nullptr)) << conn->LogonStatus().message;

    Add(u"Standup", At(kMonday, 9, 0), At(kMonday, 10, 10), u"Work");
    Add(u"Dentist", At(kMonday + 3, 14, 0), At(kMonday + 3, 15, 0), u"");
    Add(u"Cinema", At(kMonday + 6, 20, 0), At(kMonday + 6, 22, 0), u"");
    Add(u"Yoga", At(kMonday, 7, 0), At(kMonday, 8, 0), u"", true);  // every day
    COutlookMobileTask task;
    task.subject = u"Send report";
    task.SetDueDate(kMonday + 1);
    ASSERT_EQ(task.Save(conn.get(), nullptr, false), PimSaveResult::kSaved);
    taskId = task.id;

    savedResources = ViewResources();
    ViewResources() = r.res;
    SetCurrentSettings(&r.settings);
    lists = std::make_unique<CPimLists>(conn.get());
    lists->Appointments().SetPropertyFlags(211);
    lists->Tasks().SetPauses(false);
    ASSERT_GE(lists->Tasks().Load(false, nullptr, 0), 0);
    AgendaServices services;
    services.lists = lists.get();
    services.connection = conn.get();
    services.categories = &r.categories;
    services.openItem = [this](plat::store::ItemKind, std::uint32_t, double, double) { ++openCount; };
    CView_Agenda::SetServices(services);
  }

  void TearDown() override {
    CView_Agenda::SetServices(AgendaServices{});
    lists.reset();
    conn.reset();
    SetCurrentSettings(nullptr);
    ViewResources() = savedResources;
    plat::Clock::UseRealTime();
  }

  void Add(const char16_t* subject, double start, double end, const char16_t* categories,
           bool daily = false) {
    COutlookMobileAppointment a;
    a.SetSubject(subject);
    a.start = start;
    a.end = end;
    a.SetCategoryText(categories);
    if (daily) {
      a.SetFlag(kItemRecurring, true);
      a.recurrence.recurring = true;
      a.recurrence.interval = 1;
    }
    ASSERT_EQ(a.Save(conn.get(), nullptr, false), PimSaveResult::kSaved);
  }

  // Loads the shown days as the load thread does, once their appointments are in.
  void Load() {
    lists->Appointments().RequestRange(view->GetFirstDay(), view->GetLastDay(), nullptr, 0, 0);
    ASSERT_TRUE(lists->Appointments().WaitIdle(20000));
    view->LoadData();
  }

  // The first row of an item with that subject (on a day, when given).
  int RowOf(const char16_t* subject, double day = NoDate) {
    for (int i = 0; i < view->Rows().Count(); ++i) {
      const ListRow* row = view->Rows().RowAt(i);
      if (day != NoDate && row->date != day) continue;
      if (const auto* a = row->Appointment(); a && a->subject.View() == subject) return i;
      if (const auto* t = row->Task(); t && t->subject.View() == subject) return i;
    }
    return -1;
  }

  // The stored items of a folder with that subject.
  std::vector<plat::store::Item> Stored(std::uint32_t folder, std::u16string_view subject) {
    return listtest::StoredItems(*conn, folder, subject);
  }

  dmtest::TempDir dir;
  Resources r;
  CViewResources savedResources;
  std::unique_ptr<CPimConnection> conn;
  std::unique_ptr<CPimLists> lists;
  ui::WindowId main;
  std::unique_ptr<CView_Agenda> view;
  std::uint32_t taskId = 0;
  std::atomic<int> openCount{0};
};

void MakeMainWindow(ui::WindowId& main) {
  ui::MakeScreen(240, 320);
  ui::DefineClass(
      ui::WindowClass{u"Test.AgendaMain", [](ui::WindowId w, std::uint32_t m, std::uintptr_t wp,
                                             std::intptr_t lp) { return ui::DefaultProc(w, m, wp, lp); }});
  ui::WindowParams p;
  p.className = u"Test.AgendaMain";
  p.style = ui::style::Visible;
  p.rect = ui::Rect{0, 0, 240, 320};
  main = ui::MakeWindow(p);
  CView::SetMainWindow(main);
}

// The view's window on this thread; questions are boxes the test answers first.
class AgendaViewTest : public AgendaFixture {
 protected:
  void SetUp() override {
    AgendaFixture::SetUp();
    ui::ResetForTests();
    ui::SetInputThread();
    MakeMainWindow(main);
    view = std::make_unique<CView_Agenda>();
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
    AgendaFixture::TearDown();
  }

  void Select(int index) {
    plat::CriticalSectionGuard guard(view->DataLock());
    view->Painter().Select(index);
  }

  // Sends a command with the answers to its questions queued; the boxes it showed.
  std::vector<ui::MessageBoxRecord> Command(int id, std::initializer_list<int> answers = {}) {
    ui::ClearMessageBoxLog();
    for (int a : answers) ui::AnswerMessageBox(a);
    ui::Send(view->Handle(), ui::msg::Command, ui::MakeParam(id, 0), 0);
    ui::PumpPending();
    return ui::MessageBoxLog();
  }

  std::vector<double> HeaderDates() {
    std::vector<double> out;
    for (int i = 0; i < view->Rows().Count(); ++i)
      if (view->Rows().RowAt(i)->rowType == kRowHeader) out.push_back(view->Rows().RowAt(i)->date);
    return out;
  }

  bool StoredComplete() {
    COutlookMobileTask back;
    EXPECT_EQ(back.Open(conn.get(), nullptr, taskId, 0, 0, NoDate), 1);
    return back.IsComplete();
  }
};

}  // namespace

TEST_F(AgendaViewTest, ShowsFiveDaysAndPagesWithRight) {
  Load();
  EXPECT_EQ(HeaderDates(),
            (std::vector<double>{kMonday, kMonday + 1, kMonday + 2, kMonday + 3, kMonday + 4}));
  EXPECT_GE(RowOf(u"Standup"), 0);
  EXPECT_GE(RowOf(u"Dentist"), 0);
  EXPECT_GE(RowOf(u"Send report"), 0);
  EXPECT_EQ(RowOf(u"Cinema"), -1);  // Sunday is not shown
  EXPECT_EQ(view->ShownTitle(), ShortDate(kMonday) + u"-" + ShortDate(kMonday + 4));

  ui::Send(view->Handle(), ui::msg::KeyDown, ui::key::Right, 0);
  Load();
  EXPECT_EQ(view->GetFirstDay(), static_cast<int>(kMonday) + 5);
  EXPECT_EQ(HeaderDates().front(), kMonday + 5);  // Saturday
  EXPECT_EQ(HeaderDates().back(), kMonday + 9);   // to Wednesday
  EXPECT_GE(RowOf(u"Cinema"), 0);
  EXPECT_EQ(view->ShownTitle(), ShortDate(kMonday + 5) + u"-" + ShortDate(kMonday + 9));
  ui::Send(view->Handle(), ui::msg::KeyDown, ui::key::Left, 0);
  EXPECT_EQ(view->GetFirstDay(), static_cast<int>(kMonday));

  // "Agenda.Days" of 7 shows seven days.
  ASSERT_TRUE(r.settings.SetFromText(u"Agenda.Days", u"7"));
  Load();
  EXPECT_EQ(HeaderDates().size(), 7u);
}

// Counts the titles the view sets (the main window's and its own text, set together).
class TitleCountingAgenda : public CView_Agenda {
 public:
  void UpdateTitle() override {
    ++titles;
    CView_Agenda::UpdateTitle();
  }
  int titles = 0;
};

// Every way of paging reaches the view once: the date moves, the title is set
// once, and the selected item stays selected where the new days show it.
TEST_F(AgendaViewTest, EveryDateRouteMovesTheDaysOnce) {
  enum class Route { kRightKey, kPageMessage, kManager, kRightKeyWithoutManager };
  struct Case {
    Route route;
    const char16_t* selected;  // the item selected before paging
    const char16_t* expected;  // its row after paging; null: the first row
  };
  const Case cases[] = {
      {Route::kRightKey, u"Yoga", u"Yoga"},  // every day: its row on the last new day
      {Route::kPageMessage, u"Yoga", u"Yoga"},
      {Route::kManager, u"Yoga", u"Yoga"},
      {Route::kRightKeyWithoutManager, u"Yoga", u"Yoga"},
      {Route::kRightKey, u"Standup", nullptr},  // not on the new days
      {Route::kRightKeyWithoutManager, u"Standup", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.route));
    CViewManager manager;
    auto counting = std::make_unique<TitleCountingAgenda>();
    TitleCountingAgenda* agenda = counting.get();
    view = std::move(counting);
    if (c.route != Route::kRightKeyWithoutManager) {
      manager.AddView(agenda);
      manager.SetOrder(ViewId::kAgenda, {ViewId::kAgenda});
      manager.SetDate(kMonday, false);
    }
    ASSERT_TRUE(view->Activate(main));
    Load();
    const int before = RowOf(c.selected, kMonday);
    ASSERT_GE(before, 0);
    Select(before);
    agenda->titles = 0;

    switch (c.route) {
      case Route::kRightKey:
      case Route::kRightKeyWithoutManager:
        ui::Send(view->Handle(), ui::msg::KeyDown, ui::key::Right, 0);
        break;
      case Route::kPageMessage:
        ui::Send(view->Handle(), kMsgViewPageForward, 0, 0);
        break;
      case Route::kManager:
        manager.MoveDate(5);
        break;
    }
    EXPECT_EQ(agenda->titles, 1);
    EXPECT_EQ(view->GetFirstDay(), static_cast<int>(kMonday) + 5);
    if (c.route != Route::kRightKeyWithoutManager) {
      EXPECT_EQ(manager.CurrentDate(), kMonday + 5);
    }
    EXPECT_EQ(view->ShownTitle(), ShortDate(kMonday + 5) + u"-" + ShortDate(kMonday + 9));
    EXPECT_EQ(ui::Text(view->Handle()), u"Agenda View");  // the view keeps its name

    Load();
    int expected = 0;
    for (int i = 0; c.expected && i < view->Rows().Count(); ++i) {
      const auto* a = view->Rows().RowAt(i)->Appointment();
      if (a && a->subject.View() == c.expected) expected = i;
    }
    EXPECT_EQ(view->Painter().SelectedIndex(), expected);
    if (c.expected) {
      EXPECT_EQ(std::floor(view->Rows().RowAt(expected)->date), kMonday + 9);
    }
    view->SetManager(nullptr);
  }
}

TEST_F(AgendaViewTest, TapOnTheCheckboxCompletesTheTaskInTheStore) {
  Load();
  const int index = RowOf(u"Send report");
  ASSERT_GE(index, 0);
  // Paint once so the row rectangles are known; the tap goes to the checkbox cell.
  {
    auto dc = ui::WindowDc(view->Handle());
    ASSERT_TRUE(view->Paint(*dc));
  }
  const RowGeometry row = view->Painter().Geometry(index);
  ASSERT_FALSE(row.checkbox.IsEmpty());
  const int x = (row.checkbox.left + row.checkbox.right) / 2;
  const int y = (row.checkbox.top + row.checkbox.bottom) / 2;
  ASSERT_FALSE(StoredComplete());
  // A quick tap: the stylus is up again before the hold could be recognised.
  ui::Post(view->Handle(), ui::msg::LButtonUp, 0, ui::MakeParam(x, y));
  ui::Send(view->Handle(), ui::msg::LButtonDown, ui::kStylusDown, ui::MakeParam(x, y));
  ui::PumpPending();
  EXPECT_EQ(view->Painter().SelectedIndex(), index);
  EXPECT_TRUE(view->Rows().RowAt(index)->Task()->IsComplete());  // the row shows it at once
  ui::PumpPending();
  EXPECT_TRUE(StoredComplete());
  // The message carries the new state: the same message again leaves the task complete.
  ui::Send(view->Handle(), kMsgTaskCompletion, taskId, 1);
  EXPECT_TRUE(StoredComplete());
  ui::Send(view->Handle(), kMsgTaskCompletion, taskId, 0);
  EXPECT_FALSE(StoredComplete());
}

TEST_F(AgendaViewTest, NewItemDefaultsFollowTheSelection) {
  Load();
  {
    plat::CriticalSectionGuard guard(view->DataLock());
    view->Painter().Select(RowOf(u"Standup"));  // 9:00 to 10:10
  }
  double start = 0, end = 0;
  view->GetNewAppointmentTimes(start, end, NoDate);
  EXPECT_NEAR(start, At(kMonday, 10, 30), 1e-6);
  EXPECT_NEAR(end, At(kMonday, 11, 30), 1e-6);
  {
    plat::CriticalSectionGuard guard(view->DataLock());
    view->Painter().Select(RowOf(u"Dentist"));
  }
  double s = 0, due = 0;
  view->GetNewTaskDates(s, due);
  EXPECT_EQ(due, kMonday + 3);
  EXPECT_EQ(s, kMonday + 3);
}

TEST_F(AgendaViewTest, CategoryFilterFromTheMenu) {
  Load();
  auto menu = view->BuildFullMenu();
  const plat::ui::MenuItem* filter = nullptr;
  for (std::size_t i = 0; i < menu->Count(); ++i)
    if (menu->At(i).submenu && menu->At(i).submenu->FindById(14024)) filter = &menu->At(i);
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->text, u"Filter");
  ASSERT_NE(filter->submenu->FindById(11200), nullptr);
  EXPECT_EQ(filter->submenu->FindById(11200)->text, u"Work");
  EXPECT_TRUE(filter->submenu->FindById(14024)->flags & ui::menuflag::Checked);
  EXPECT_TRUE(filter->submenu->FindById(14027)->flags & ui::menuflag::Checked);

  ui::Send(view->Handle(), ui::msg::Command, ui::MakeParam(11200, 0), 0);
  EXPECT_EQ(r.settings.TextValue(u"Agenda.Categories"), u"Work");
  Load();
  EXPECT_GE(RowOf(u"Standup"), 0);
  EXPECT_EQ(RowOf(u"Dentist"), -1);
  menu = view->BuildFullMenu();
  bool filtered = false;
  for (std::size_t i = 0; i < menu->Count(); ++i)
    if (menu->At(i).submenu && menu->At(i).submenu->FindById(14024))
      filtered = menu->At(i).text == u"Filtered";
  EXPECT_TRUE(filtered);

  // All categories again; then hide the tasks.
  ui::Send(view->Handle(), ui::msg::Command, ui::MakeParam(14024, 0), 0);
  ui::Send(view->Handle(), ui::msg::Command, ui::MakeParam(14027, 0), 0);
  Load();
  EXPECT_GE(RowOf(u"Dentist"), 0);
  EXPECT_EQ(RowOf(u"Send report"), -1);
}

TEST_F(AgendaViewTest, EnterOpensTheSelectedRow) {
  std::vector<std::pair<plat::store::ItemKind, std::uint32_t>> opened;
  AgendaServices services;
  services.lists = lists.get();
  services.connection = conn.get();
  services.openItem = [&](plat::store::ItemKind kind, std::uint32_t id, double, double) {
    opened.emplace_back(kind, id);
  };
  CView_Agenda::SetServices(services);
  Load();
  {
    plat::CriticalSectionGuard guard(view->DataLock());
    view->Painter().Select(RowOf(u"Dentist"));
  }
  ui::Send(view->Handle(), ui::msg::KeyDown, ui::key::Return, 0);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].first, plat::store::ItemKind::kAppointment);
  EXPECT_EQ(opened[0].second, view->Rows().RowAt(RowOf(u"Dentist"))->ItemId());
  {
    plat::CriticalSectionGuard guard(view->DataLock());
    view->Painter().Select(RowOf(u"Send report"));
  }
  ui::Send(view->Handle(), ui::msg::KeyDown, ui::key::Return, 0);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1], std::make_pair(plat::store::ItemKind::kTask, taskId));
  // Down and Up stop at the ends.
  {
    plat::CriticalSectionGuard guard(view->DataLock());
    view->Painter().Select(0);
  }
  ui::Send(view->Handle(), ui::msg::KeyDown, ui::key::Up, 0);
  EXPECT_EQ(view->Painter().SelectedIndex(), 0);
  for (int i = 0; i < 30; ++i) ui::Send(view->Handle(), ui::msg::KeyDown, ui::key::Down, 0);
  EXPECT_EQ(view->Painter().SelectedIndex(), view->Rows().Count() - 1);
}

TEST_F(AgendaViewTest, DeleteAsksAndDeletesTheSelectedItem) {
  ASSERT_TRUE(r.settings.SetFromText(u"App.ConfirmOnDelete", u"1"));
  Load();
  // A day header has nothing to delete: no question.
  Select(0);
  EXPECT_TRUE(Command(14010).empty());

  Select(RowOf(u"Dentist"));
  const std::uint32_t dentist = view->Rows().RowAt(RowOf(u"Dentist"))->ItemId();
  auto boxes = Command(14010, {ui::answer::No});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Delete the selected item?");
  EXPECT_EQ(boxes[0].caption, u"Daymire");
  EXPECT_NE(conn->GetItemType(dentist), plat::store::ItemKind::kNone);
  EXPECT_EQ(Command(14010, {ui::answer::Yes}).size(), 1u);
  EXPECT_EQ(conn->GetItemType(dentist), plat::store::ItemKind::kNone);

  // The recurring one: Yes to the occurrence question takes only the row's day.
  Select(RowOf(u"Yoga", kMonday + 1));
  EXPECT_EQ(Command(14010, {ui::answer::Yes}).size(), 1u);
  const std::uint32_t yoga = Stored(plat::store::kFolderCalendar, u"Yoga").at(0).Id();
  plat::store::Item occurrence;
  EXPECT_FALSE(conn->GetStore()->GetOccurrence(yoga, At(kMonday + 1, 7, 0), occurrence).ok());
  EXPECT_TRUE(conn->GetStore()->GetOccurrence(yoga, At(kMonday, 7, 0), occurrence).ok());
  EXPECT_TRUE(conn->GetStore()->GetOccurrence(yoga, At(kMonday + 2, 7, 0), occurrence).ok());

  // The task, without asking when "App.ConfirmOnDelete" is off.
  ASSERT_TRUE(r.settings.SetFromText(u"App.ConfirmOnDelete", u"0"));
  Select(RowOf(u"Send report"));
  EXPECT_TRUE(Command(14010).empty());
  EXPECT_EQ(conn->GetItemType(taskId), plat::store::ItemKind::kNone);
}

TEST_F(AgendaViewTest, DuplicateCounterpartAndImportanceReachTheStore) {
  Load();
  Select(RowOf(u"Dentist"));
  Command(14015);
  EXPECT_EQ(Stored(plat::store::kFolderCalendar, u"Dentist").size(), 2u);
  Select(RowOf(u"Send report"));
  Command(14044);
  EXPECT_EQ(Stored(plat::store::kFolderTasks, u"Send report").size(), 2u);

  // A task of the appointment (Thursday 14:00 to 15:00), then the box that says so.
  Select(RowOf(u"Dentist"));
  EXPECT_TRUE(Command(11301).empty());  // an appointment has no appointment to make
  auto boxes = Command(11300, {ui::answer::Ok});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"The new item was created.");
  EXPECT_EQ(boxes[0].style, std::uint32_t{ui::mbstyle::Ok | ui::mbstyle::IconInformation});
  const auto made = Stored(plat::store::kFolderTasks, u"Dentist");
  ASSERT_EQ(made.size(), 1u);
  EXPECT_NEAR(made[0].Date(plat::store::tag::kStartDate), At(kMonday + 3, 14, 0), 1e-6);
  EXPECT_NEAR(made[0].Date(plat::store::tag::kDueDate), At(kMonday + 3, 15, 0), 1e-6);

  // An appointment of the task due Tuesday: noon to noon.
  Select(RowOf(u"Send report"));
  EXPECT_EQ(Command(11301, {ui::answer::Ok}).size(), 1u);
  const auto appointment = Stored(plat::store::kFolderCalendar, u"Send report");
  ASSERT_EQ(appointment.size(), 1u);
  EXPECT_NEAR(appointment[0].Date(plat::store::tag::kStart), At(kMonday + 1, 12, 0), 1e-6);

  // Importance: high, then low.
  auto importance = [&] {
    COutlookMobileTask back;
    EXPECT_EQ(back.Open(conn.get(), nullptr, taskId, 0, 0, NoDate), 1);
    return back.importance;
  };
  Command(14041);
  EXPECT_EQ(importance(), 2u);
  Command(14043);
  EXPECT_EQ(importance(), 0u);
}

// A chosen menu command may find the paint or load thread holding the data:
// it acts on the row its menu was built for.
TEST_F(AgendaViewTest, ItemCommandWhileAnotherThreadHasTheData) {
  Load();
  Select(RowOf(u"Dentist"));
  ASSERT_EQ(view->BuildItemMenu()->Count(), 4u);
  std::promise<void> held, release;
  std::thread other([&] {
    plat::CriticalSectionGuard guard(view->DataLock());
    held.set_value();
    release.get_future().wait();
  });
  held.get_future().wait();
  Command(14015);
  release.set_value();
  other.join();
  EXPECT_EQ(Stored(plat::store::kFolderCalendar, u"Dentist").size(), 2u);
}

// The view on a thread of its own, driven by the script driver's stylus.
class AgendaHoldTest : public AgendaFixture {
 protected:
  void SetUp() override {
    AgendaFixture::SetUp();
    ui::ResetForTests();
    uiThread = std::make_unique<plat::testkit::UiThread>();
    uiThread->Call([this] {
      MakeMainWindow(main);
      view = std::make_unique<CView_Agenda>();
      ASSERT_TRUE(view->Activate(main));
    });
  }

  void TearDown() override {
    uiThread->Call([this] {
      view.reset();
      CView::SetMainWindow(ui::WindowId{});
    });
    uiThread.reset();
    ui::ResetForTests();
    AgendaFixture::TearDown();
  }

  // The screen point in the middle of a row (painted once on the view's thread).
  ui::Point CentreOf(int index) {
    ui::Point p{};
    uiThread->Call([&] {
      auto dc = ui::WindowDc(view->Handle());
      ASSERT_TRUE(view->Paint(*dc));
      const ui::Rect r = view->Painter().Geometry(index).row;
      ASSERT_FALSE(r.IsEmpty());
      p = ui::ToScreen(view->Handle(), ui::Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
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
};

TEST_F(AgendaHoldTest, HoldingARowOpensItsItemMenu) {
  Load();
  const int standup = RowOf(u"Standup");  // on the first screen
  ASSERT_GE(standup, 0);
  const ui::Point p = CentreOf(standup);

  ASSERT_TRUE(driver.Hold(p.x, p.y));
  const ui::WindowId menu = OpenMenu();
  ASSERT_TRUE(menu);
  EXPECT_EQ(ui::Text(menu), u"Delete|Duplicate|Beam Appointment|Make Task");
  EXPECT_EQ(view->Painter().SelectedIndex(), standup);
  EXPECT_EQ(openCount.load(), 0);  // lifting the stylus after the hold opens nothing

  // Duplicate from the menu acts on the held row.
  ASSERT_TRUE(driver.Key(ui::key::Down));
  ASSERT_TRUE(driver.Key(ui::key::Return));
  EXPECT_FALSE(OpenMenu());
  EXPECT_EQ(Stored(plat::store::kFolderCalendar, u"Standup").size(), 2u);

  // A tap without holding opens the item and no menu.
  ASSERT_TRUE(driver.Tap(p.x, p.y));
  EXPECT_EQ(openCount.load(), 1);
  EXPECT_FALSE(OpenMenu());
}
