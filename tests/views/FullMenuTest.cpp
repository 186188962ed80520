// The right soft key opens the current view's full menu; its commands are
// chosen by keys and by taps on both editions.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DayViewFixture.h"
#include "base/Language.h"
#include "platform/fs/DeviceFs.h"
#include "platform/resources/StringTable.h"
#include "platform/text/Utf.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Menu.h"
#include "platform/controls/SoftKeyBar.h"
#include "platform/device/Device.h"
#include "platform/testkit/Driver.h"
#include "platform/threads/Thread.h"
#include "views/AgendaView.h"
#include "views/CategoryChoice.h"
#include "views/ContactsView.h"
#include "views/FilterStatusWindow.h"
#include "views/MonthView.h"
#include "views/TasksView.h"
#include "views/TodayView.h"
#include "views/WeekView.h"

using namespace daytest;
namespace ui = plat::ui;
namespace gdi = plat::gdi;

namespace {

// Splits on '|'. When no bar is left, substr is given npos as its length and takes the rest of the
// text. So "A|-|B" gives {"A", "-", "B"}, an empty text gives one empty string, and a trailing bar
// gives a trailing empty string.
std::vector<std::u16string> Split(const std::u16string& text) {
  std::vector<std::u16string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = text.find(u'|', start);
    out.push_back(text.substr(start, bar == std::u16string::npos ? bar : bar - start));
    if (bar == std::u16string::npos) return out;
    start = bar + 1;
  }
}

// The parameter is the device edition, which is selected before the fixture builds anything.
class FullMenuTest : public DayViewFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::device::Select(GetParam()));
    DayViewFixture::SetUp();
    CView_Agenda::SetServices(services);
    // Loads the five days Monday to Friday into the appointment cache before any view is shown.
    LoadRange(static_cast<int>(kMonday), static_cast<int>(kMonday) + 4);
    // Clears the UI state left by the fixture's SetUp before the UI thread starts. Show then
    // creates every window on that thread.
    ui::ResetForTests();
    uiThread = std::make_unique<plat::testkit::UiThread>();
    // The application's commands (Today, Options ...) are recorded, not run.
    CView::SetAppCommandHandler([this](int id) {
      if (id != kCmdOptions && id != kCmdShowToday && id != kCmdExit) return false;
      commands_.push_back(id);
      return true;
    });
  }
  // The handler is cleared first. The view is stopped and destroyed on its own UI thread before
  // that thread ends. The fixture is torn down next, and the default edition is restored last, so
  // the next test starts from it.
  void TearDown() override {
    CView::SetAppCommandHandler(nullptr);
    uiThread->Call([this] {
      if (view) view->Stop();
      view.reset();
    });
    uiThread.reset();
    CView_Agenda::SetServices(AgendaServices{});
    DayViewFixture::TearDown();
    plat::device::Select("ppc-480x640");
  }

  // Runs make() and the window setup on the UI thread. The main window is 240 wide and as tall as
  // 320 minus the soft key bar. A failed ASSERT inside the lambda only leaves the lambda. The
  // final WaitIdle lets the test see the first layout.
  void Show(std::function<CView*()> make) {
    uiThread->Call([&] {
      MakeMain(240, 320 - ui::SoftKeyBarHeight());
      view.reset(make());
      ASSERT_TRUE(view->Start());
      ASSERT_TRUE(view->Activate(main));
    });
    ASSERT_TRUE(driver.WaitIdle());
  }

  // The open menu level whose text passes the test.
  static ui::WindowId MenuWindow(const std::function<bool(const std::u16string&)>& which) {
    for (ui::WindowId w : ui::TopLevelWindows())
      if (ui::ClassName(w) == ui::kMenuClass && ui::IsVisible(w) && which(ui::Text(w))) return w;
    return {};
  }
  // Only the main level ends with the shared application items, so a submenu never matches.
  static ui::WindowId MainMenu() {
    return MenuWindow(
        [](const std::u16string& t) { return t.find(u"|Options|Import...|Export...|Sync|Exit") != std::u16string::npos; });
  }

  ui::WindowId Bar() {
    ui::WindowId bar;
    uiThread->Call([&] { bar = view->MenuBar(); });
    return bar;
  }
  // Taps 10 pixels in from the right edge of the bar at its vertical middle, where the right soft
  // key is.
  void PressMenuKeyByTap() {
    const gdi::Rect r = ui::WindowRect(Bar());
    ASSERT_TRUE(driver.Tap(r.right - 10, (r.top + r.bottom) / 2));
  }
  // Chooses an item of an open level by keys (the first item is selected).
  void ChooseByKeys(ui::WindowId level, const std::u16string& item, std::uint32_t enter = ui::key::Return) {
    const auto items = Split(ui::Text(level));
    int downs = 0;
    bool found = false;
    for (const auto& it : items) {
      if (it == item) {
        found = true;
        break;
      }
      if (it != u"-") ++downs;
    }
    ASSERT_TRUE(found) << "no such item";
    for (int i = 0; i < downs; ++i) ASSERT_TRUE(driver.Key(ui::key::Down));
    ASSERT_TRUE(driver.Key(enter));
  }
  // Taps an item of an open level.
  void ChooseByTap(ui::WindowId level, const std::u16string& item) {
    const auto items = Split(ui::Text(level));
    const int itemHeight = ui::ControlsFont()->Metrics().height + ui::Scaled(6);
    const gdi::Rect r = ui::WindowRect(level);
    int y = r.top + 1;
    for (const auto& it : items) {
      const int h = it == u"-" ? ui::Scaled(7) : itemHeight;
      if (it == item) {
        ASSERT_TRUE(driver.Tap(r.left + r.Width() / 2, y + h / 2));
        return;
      }
      y += h;
    }
    FAIL() << "no such item";
  }
  template <typename T>
  T OnUi(const std::function<T()>& fn) {
    T out{};
    uiThread->Call([&] { out = fn(); });
    return out;
  }
  // Waits for the view's reload after a filter change.
  CFilterStatusWindow::State StatusAfterReload(CFilterStatusWindow::State expected) {
    CFilterStatusWindow::State s{};
    for (int i = 0; i < 400; ++i) {
      driver.WaitIdle();
      s = OnUi<CFilterStatusWindow::State>([&] { return view->FilterStatus(); });
      if (s == expected) break;
      plat::Thread::SleepReal(5);
    }
    return s;
  }

  // What reached the application's handler since the last call.
  std::vector<int> Commands() {
    std::vector<int> out;
    uiThread->Call([&] { out = std::exchange(commands_, {}); });
    return out;
  }

  std::unique_ptr<plat::testkit::UiThread> uiThread;
  plat::testkit::Driver driver;
  std::unique_ptr<CView> view;
  std::vector<int> commands_;  // UI thread
};

TEST_P(FullMenuTest, TheAgendaFilterIsChosenFromTheFullMenuByKeysAndByTaps) {
  using State = CFilterStatusWindow::State;
  Show([] { return new CView_Agenda(); });
  // The first load shows Monday's "Work" appointment: no filter yet.
  for (int i = 0; i < 400 && OnUi<int>([&] { return view->LoadCount(); }) == 0; ++i) plat::Thread::SleepReal(5);
  ASSERT_TRUE(driver.WaitIdle());
  EXPECT_EQ(view->FilterStatus(), State::kNone);
  EXPECT_FALSE(MainMenu());

  // Keys: the right soft key opens the whole menu, Filter > Work filters.
  ASSERT_TRUE(driver.Key(ui::key::SoftRight));
  ui::WindowId menu = MainMenu();
  ASSERT_TRUE(menu);
  EXPECT_EQ(ui::Text(menu),
            u"New Appointment|New Task|Complete|Item|Today|Go to Date|Filter|-|Options|Import...|Export...|Sync|Exit");
  // Right opens the Filter submenu instead of running an item.
  ChooseByKeys(menu, u"Filter", ui::key::Right);
  const ui::WindowId filter =
      MenuWindow([](const std::u16string& t) { return t.rfind(u"All Categories|", 0) == 0; });
  ASSERT_TRUE(filter);
  EXPECT_EQ(ui::Text(filter), u"All Categories|No Categories|Time-based Filter|Work|Choose Categories|-|Show Tasks");
  ChooseByKeys(filter, u"Work");
  EXPECT_FALSE(MainMenu());
  EXPECT_EQ(StatusAfterReload(State::kFilter), State::kFilter);
  EXPECT_EQ(r.settings.TextValue(u"Agenda.Categories"), u"Work");
  // The short bar is back: the next press builds the menu anew.
  EXPECT_EQ(ui::GetSoftKey(Bar(), 1).command, static_cast<std::uint32_t>(kCmdFullMenu));

  // Taps: the soft key, Filtered, All Categories.
  PressMenuKeyByTap();
  menu = MainMenu();
  ASSERT_TRUE(menu);
  // Once a filter is set, the menu entry reads "Filtered" instead of "Filter".
  EXPECT_NE(ui::Text(menu).find(u"|Filtered|"), std::u16string::npos);
  ChooseByTap(menu, u"Filtered");
  const ui::WindowId filtered =
      MenuWindow([](const std::u16string& t) { return t.rfind(u"All Categories|", 0) == 0; });
  ASSERT_TRUE(filtered);
  ChooseByTap(filtered, u"All Categories");
  EXPECT_EQ(StatusAfterReload(State::kNone), State::kNone);
  EXPECT_EQ(r.settings.TextValue(u"Agenda.Categories"), u"");

  // Today from the menu reaches the application's commands; a second press
  // of the soft key closes an open menu.
  ASSERT_TRUE(driver.Key(ui::key::SoftRight));
  ASSERT_TRUE(MainMenu());
  ASSERT_TRUE(driver.Key(ui::key::SoftRight));
  EXPECT_FALSE(MainMenu());
  PressMenuKeyByTap();
  ChooseByTap(MainMenu(), u"Today");
  ASSERT_TRUE(driver.WaitIdle());
  EXPECT_EQ(Commands(), (std::vector<int>{kCmdShowToday}));
}

TEST_P(FullMenuTest, EveryViewOpensItsOwnItemsAboveOptionsAndExit) {
  struct Case {
    const char* name;
    std::function<CView*()> make;
    const char16_t* first;  // the view's first item
  } const cases[] = {
      {"today", [] { return new CView_Today(); }, u"New Appointment|"},
      {"week", [] { return new CView_Week(); }, u"New Appointment|"},
      {"month", [] { return new CView_Month(); }, u"New Appointment|"},
      {"tasks", [] { return new CView_Tasks(); }, u"New Task|"},
      {"contacts", [] { return new CView_Contacts(); }, u"New Contact|"},
  };
  // Before each case, the previous view is stopped and destroyed and the main window is destroyed
  // on the UI thread, so Show starts from nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uiThread->Call([&] {
      if (view) view->Stop();
      view.reset();
      if (main) ui::Destroy(main);
    });
    Show(c.make);
    ASSERT_TRUE(driver.Key(ui::key::SoftRight));
    const ui::WindowId menu = MainMenu();
    ASSERT_TRUE(menu);
    const std::u16string text = ui::Text(menu);
    // A result of 0 from rfind(c.first, 0) means the menu text starts with the view's first item.
    EXPECT_EQ(text.rfind(c.first, 0), 0u);
    EXPECT_NE(text.find(u"|-|Options|Import...|Export...|Sync|Exit"), std::u16string::npos);
    // Options chosen by keys reaches the application's commands.
    ChooseByKeys(menu, u"Options");
    ASSERT_TRUE(driver.WaitIdle());
    EXPECT_FALSE(MainMenu());
    EXPECT_EQ(Commands(), (std::vector<int>{kCmdOptions}));
  }
}

TEST_P(FullMenuTest, TheCategoryChoiceOfEveryViewIsSubtitledWithTheViewsName) {
  struct Case {
    std::function<CView*()> make;
    const char16_t* name;
  } const cases[] = {
      {[] { return new CView_Agenda(); }, u"Agenda"}, {[] { return new CView_Today(); }, u"Today"},
      {[] { return new CView_Week(); }, u"Week"},     {[] { return new CView_Month(); }, u"Month"},
      {[] { return new CView_Tasks(); }, u"Tasks"},   {[] { return new CView_Contacts(); }, u"Contacts"},
  };
  // The views' names come from the language module.
  ASSERT_TRUE(plat::fs::CreateDirectories(u"\\Program Files\\Daymire"));
  // Writes each shipped language module into the program directory under the fixture's file root,
  // where LoadLanguageModule reads it.
  for (const auto& module : plat::resources::ShippedLanguageModules())
    ASSERT_TRUE(
        plat::fs::WriteFileAtomic(u"\\Program Files\\Daymire\\" + plat::FromUtf8(module.name), module.bytes));
  ASSERT_TRUE(LoadLanguageModule(u"\\Program Files\\Daymire\\", 0x0409));
  std::u16string subtitle = u"(not asked)";
  SetCategoryChoiceHook([&](ui::WindowId, CCategoryItemsBase&, const std::u16string& s) {
    subtitle = s;
    return false;  // cancelled
  });
  for (const Case& c : cases) {
    // The workers stop here, not on the window thread: a load may be sending
    // to the window thread (its scroll bar) and must be answered to end.
    if (view) view->Stop();
    uiThread->Call([&] {
      view.reset();
      if (main) ui::Destroy(main);
    });
    Show(c.make);
    subtitle = u"(not asked)";
    // Posts the command to the view's own window from the UI thread, so the view handles it
    // asynchronously.
    uiThread->Call([&] { ui::Post(view->Handle(), ui::msg::Command, ui::MakeParam(14025, 1), 0); });
    ASSERT_TRUE(driver.WaitIdle());
    // After WaitIdle, this empty call makes sure the UI thread has finished handling the posted
    // command before subtitle is read.
    uiThread->Call([] {});
    EXPECT_EQ(subtitle, c.name);
  }
  SetCategoryChoiceHook(nullptr);
  FreeLanguageModule();
}

// Every test of the suite runs once for each of the two editions.
INSTANTIATE_TEST_SUITE_P(Editions, FullMenuTest, ::testing::Values("ppc-480x640", "sp-240x320"));

}  // namespace
