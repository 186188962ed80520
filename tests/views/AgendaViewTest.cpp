#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ListFixture.h"
#include "pim/PimLists.h"
#include "platform/fs/DeviceFs.h"
#include "platform/time/Clock.h"
#include "platform/window/Messages.h"
#include "platform/window/Window.h"
#include "support/TempDir.h"
#include "views/AgendaView.h"
#include "views/DateTimeFormat.h"

using namespace listtest;
namespace ui = plat::ui;

namespace {

double At(double day, int hour, int minute) { return day + (hour * 60 + minute) / 1440.0; }

class AgendaViewTest : public ::testing::Test {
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
    CView_Agenda::SetServices(services);

    ui::ResetForTests();
    ui::SetInputThread();
    ui::MakeScreen(240, 320);
    ui::DefineClass(ui::WindowClass{u"Test.AgendaMain", [](ui::WindowId w, std::uint32_t m, std::uintptr_t wp,
                                                           std::intptr_t lp) { return ui::DefaultProc(w, m, wp, lp); }});
    ui::WindowParams p;
    p.className = u"Test.AgendaMain";
    p.style = ui::style::Visible;
    p.rect = ui::Rect{0, 0, 240, 320};
    main = ui::MakeWindow(p);
    CView::SetMainWindow(main);
    view = std::make_unique<CView_Agenda>();
    ASSERT_TRUE(view->Activate(main));
  }

  void TearDown() override {
    view.reset();
    CView::SetMainWindow(ui::WindowId{});
    CView_Agenda::SetServices(AgendaServices{});
    lists.reset();
    conn.reset();
    ui::ResetForTests();
    SetCurrentSettings(nullptr);
    ViewResources() = savedResources;
    plat::Clock::UseRealTime();
  }

  void Add(const char16_t* subject, double start, double end, const char16_t* categories) {
    COutlookMobileAppointment a;
    a.SetSubject(subject);
    a.start = start;
    a.end = end;
    a.SetCategoryText(categories);
    ASSERT_EQ(a.Save(conn.get(), nullptr, false), PimSaveResult::kSaved);
  }

  // Loads the shown days as the load thread does, once their appointments are in.
  void Load() {
    lists->Appointments().RequestRange(view->GetFirstDay(), view->GetLastDay(), nullptr, 0, 0);
    ASSERT_TRUE(lists->Appointments().WaitIdle(20000));
    view->LoadData();
  }

  std::vector<double> HeaderDates() {
    std::vector<double> out;
    for (int i = 0; i < view->Rows().Count(); ++i)
      if (view->Rows().RowAt(i)->rowType == kRowHeader) out.push_back(view->Rows().RowAt(i)->date);
    return out;
  }

  int RowOf(const char16_t* subject) {
    for (int i = 0; i < view->Rows().Count(); ++i) {
      const ListRow* row = view->Rows().RowAt(i);
      if (const auto* a = row->Appointment(); a && a->subject.View() == subject) return i;
      if (const auto* t = row->Task(); t && t->subject.View() == subject) return i;
    }
    return -1;
  }

  bool StoredComplete() {
    COutlookMobileTask back;
    EXPECT_EQ(back.Open(conn.get(), nullptr, taskId, 0, 0, NoDate), 1);
    return back.IsComplete();
  }

  dmtest::TempDir dir;
  Resources r;
  CViewResources savedResources;
  std::unique_ptr<CPimConnection> conn;
  std::unique_ptr<CPimLists> lists;
  ui::WindowId main;
  std::unique_ptr<CView_Agenda> view;
  std::uint32_t taskId = 0;
};

}  // namespace

TEST_F(AgendaViewTest, ShowsFiveDaysAndPagesWithRight) {
  Load();
  EXPECT_EQ(HeaderDates(), (std::vector<double>{kMonday, kMonday + 1, kMonday + 2, kMonday + 3, kMonday + 4}));
  EXPECT_GE(RowOf(u"Standup"), 0);
  EXPECT_GE(RowOf(u"Dentist"), 0);
  EXPECT_GE(RowOf(u"Send report"), 0);
  EXPECT_EQ(RowOf(u"Cinema"), -1);  // Sunday is not shown
  EXPECT_EQ(ui::Text(main), ShortDate(kMonday) + u"-" + ShortDate(kMonday + 4));

  ui::Send(view->Handle(), ui::msg::KeyDown, ui::key::Right, 0);
  Load();
  EXPECT_EQ(view->GetFirstDay(), static_cast<int>(kMonday) + 5);
  EXPECT_EQ(HeaderDates().front(), kMonday + 5);  // Saturday
  EXPECT_EQ(HeaderDates().back(), kMonday + 9);   // to Wednesday
  EXPECT_GE(RowOf(u"Cinema"), 0);
  EXPECT_EQ(ui::Text(main), ShortDate(kMonday + 5) + u"-" + ShortDate(kMonday + 9));
  ui::Send(view->Handle(), ui::msg::KeyDown, ui::key::Left, 0);
  EXPECT_EQ(view->GetFirstDay(), static_cast<int>(kMonday));

  // "Agenda.Days" of 7 shows seven days.
  ASSERT_TRUE(r.settings.SetFromText(u"Agenda.Days", u"7"));
  Load();
  EXPECT_EQ(HeaderDates().size(), 7u);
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
  const ListRow* row = view->Rows().RowAt(index);
  ASSERT_FALSE(row->checkboxRect.IsEmpty());
  const int x = (row->checkboxRect.left + row->checkboxRect.right) / 2;
  const int y = (row->checkboxRect.top + row->checkboxRect.bottom) / 2;
  ASSERT_FALSE(StoredComplete());
  ui::Send(view->Handle(), ui::msg::LButtonDown, ui::kStylusDown, ui::MakeParam(x, y));
  ui::Send(view->Handle(), ui::msg::LButtonUp, 0, ui::MakeParam(x, y));
  EXPECT_EQ(view->Painter().SelectedIndex(), index);
  EXPECT_TRUE(view->Rows().RowAt(index)->Task()->IsComplete());  // the row shows it at once
  ui::PumpPending();
  EXPECT_TRUE(StoredComplete());
  // The message carries the new state: the same message again leaves the task complete.
  ui::Send(view->Handle(), kMsgAgendaTaskCompletion, taskId, 1);
  EXPECT_TRUE(StoredComplete());
  ui::Send(view->Handle(), kMsgAgendaTaskCompletion, taskId, 0);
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
    if (menu->At(i).submenu && menu->At(i).submenu->FindById(14024)) filtered = menu->At(i).text == u"Filtered";
  EXPECT_TRUE(filtered);

  // All categories again; then hide the tasks.
  ui::Send(view->Handle(), ui::msg::Command, ui::MakeParam(14024, 0), 0);
  ui::Send(view->Handle(), ui::msg::Command, ui::MakeParam(14027, 0), 0);
  Load();
  EXPECT_GE(RowOf(u"Dentist"), 0);
  EXPECT_EQ(RowOf(u"Send report"), -1);
}

TEST_F(AgendaViewTest, EnterOpensTheSelectedRow) {
  std::vector<std::pair<int, std::uint32_t>> opened;
  AgendaServices services;
  services.lists = lists.get();
  services.connection = conn.get();
  services.openItem = [&](int kind, std::uint32_t id, double, double) { opened.emplace_back(kind, id); };
  CView_Agenda::SetServices(services);
  Load();
  {
    plat::CriticalSectionGuard guard(view->DataLock());
    view->Painter().Select(RowOf(u"Dentist"));
  }
  ui::Send(view->Handle(), ui::msg::KeyDown, ui::key::Return, 0);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].first, 1);
  EXPECT_EQ(opened[0].second, view->Rows().RowAt(RowOf(u"Dentist"))->ItemId());
  {
    plat::CriticalSectionGuard guard(view->DataLock());
    view->Painter().Select(RowOf(u"Send report"));
  }
  ui::Send(view->Handle(), ui::msg::KeyDown, ui::key::Return, 0);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1], std::make_pair(3, taskId));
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
