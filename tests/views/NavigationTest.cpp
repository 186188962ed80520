// The navigation bar, the filter status icon, the view picker and the view
// selection dialog, driven headless on the touch and the keypad edition.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "ListFixture.h"
#include "base/WindowMessages.h"
#include "editing/DialogWnd.h"
#include "platform/controls/SoftKeyBar.h"
#include "platform/device/Device.h"
#include "platform/handoff/Handoff.h"
#include "platform/testkit/Driver.h"
#include "platform/threads/Thread.h"
#include "platform/window/Messages.h"
#include "platform/window/Window.h"
#include "settings/SettingsStore.h"
#include "views/FilterStatusWindow.h"
#include "views/NavBar.h"
#include "views/View.h"
#include "views/ViewManager.h"
#include "views/ViewPicker.h"
#include "views/ViewResources.h"
#include "views/ViewSelectDialog.h"

namespace ui = plat::ui;
namespace gdi = plat::gdi;
using ui::WindowId;

namespace {

// A view with a settable identity and filter that records the bar's messages.
class ProbeView : public CView {
 public:
  explicit ProbeView(ViewId id, unsigned primaryKind = kKindAppointments) {
    SetIdentity({id, 7, primaryKind, 0, 0, 0, u"DM:Probe", u"Probe View"});
  }
  void SetFilter(std::vector<std::u16string> names, bool noCategories, bool timeFilter) {
    categoryFilter_.Clear();
    for (const auto& n : names) categoryFilter_.Add(n);
    noCategories_ = noCategories;
    timeFilterActive_ = timeFilter;
  }
  void GetCategoryFilter(CCategoryItemsBase& out, bool& noCategories) override {
    CView::GetCategoryFilter(out, noCategories);
    noCategories = noCategories_;
  }
  void UpdateTitle() override { ShowTitle(u"Mon 9"); }
  std::vector<std::uint32_t> messages;

 protected:
  std::intptr_t OnMessage(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) override {
    if (message >= kMsgViewPageForward && message <= kMsgViewPickDate) messages.push_back(message);
    return CView::OnMessage(message, wparam, lparam);
  }

 private:
  bool noCategories_ = false;
};

// ---- The picker's grid, keys and sizes ------------------------------------------------

TEST(ViewPickerGrid, SevenViewsMakeThreeRowsOfTheGivenSizes) {
  const auto g = CViewPickerWnd::LayoutFor(7, 32, 20, 96, 96);
  EXPECT_EQ(g.rows, 3);
  EXPECT_EQ(g.width, 6 + 3 * (6 + 32 + 6));
  EXPECT_EQ(g.height, 6 + 3 * (6 + 32 + 6) + 20);
  EXPECT_EQ(g.Cell(0), (gdi::Rect{6, 6, 44, 44}));
  EXPECT_EQ(g.Cell(6), (gdi::Rect{6, 94, 44, 132}));  // the third row's first cell
  EXPECT_EQ(g.CellAt(25 + 44, 25 + 44, 7), 4);
  EXPECT_EQ(g.CellAt(47, 25, 7), -1);          // between two cells
  EXPECT_EQ(g.CellAt(25 + 88, 25 + 88, 7), -1);  // where cell 9 would be
  // Dense screens scale the spaces, not the icons.
  const auto dense = CViewPickerWnd::LayoutFor(4, 64, 40, 192, 192);
  EXPECT_EQ(dense.rows, 2);
  EXPECT_EQ(dense.width, 12 + 3 * (6 + 64 + 6 + 12));
}

TEST(ViewPickerGrid, KeysMoveAndWrapAsTheGridSays) {
  struct Case {
    int from, count;
    std::uint32_t key;
    int to;
  } const cases[] = {
      {6, 7, ui::key::Down, 1},   // cell 7 down: the next column's first cell
      {6, 7, ui::key::Right, 0},  // cell 7 right: wraps to cell 1
      {0, 7, ui::key::Left, 6},   {0, 7, ui::key::Down, 3},  {3, 7, ui::key::Up, 0},
      {0, 7, ui::key::Up, 5},     // first row, first column: the last column's lowest cell
      {1, 7, ui::key::Up, 6},     {4, 7, ui::key::Down, 2},  {5, 7, ui::key::Down, 0},
      {1, 2, ui::key::Up, 0},     // one row: Up is Left
      {0, 2, ui::key::Up, 1},     {0, 7, ui::key::Return, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CViewPickerWnd::MoveFrom(c.from, c.count, c.key), c.to)
        << "from " << c.from << " of " << c.count << " key " << c.key;

  struct Digit {
    std::uint32_t key;
    int count;
    int cell;
  } const digits[] = {
      {'9', 7, -1}, {'1', 7, 0},       {'7', 7, 6},        {'0', 12, 10},
      {'W', 10, 9}, {ui::key::Star, 10, 9}, {'X', 12, 11}, {ui::key::Hash, 11, -1}, {'A', 12, -1},
  };
  for (const Digit& d : digits)
    EXPECT_EQ(CViewPickerWnd::CellOfDigitKey(d.key, d.count), d.cell) << "key " << d.key;
}

TEST(ViewPickerGrid, IconSizesFollowTheScreen) {
  struct Case {
    int dpi, height, views, size;
  } const cases[] = {
      {96, 320, 7, 32}, {96, 220, 7, 22},  {96, 220, 6, 32},  {131, 320, 7, 44},
      {131, 240, 7, 32}, {192, 640, 7, 64}, {192, 240, 7, 44}, {192, 240, 6, 64},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CViewSelectDialog::IconSizeFor(c.dpi, c.height, c.views), c.size)
        << c.dpi << " dpi, " << c.height << " high, " << c.views << " views";
}

TEST(NavBarGeometry, ButtonsSitAtTheRightEnd) {
  const auto g = CNavBar::Layout(240, 96, 96, 26);
  EXPECT_EQ(g.height, 27);
  EXPECT_EQ(g.iconSize, 16);
  EXPECT_EQ(g.buttonWidth, 20);
  EXPECT_EQ(g.next, (gdi::Rect{220, 3, 238, 23}));
  EXPECT_EQ(g.prev, (gdi::Rect{198, 3, 216, 23}));
  EXPECT_EQ(g.today, (gdi::Rect{176, 3, 194, 23}));
  const auto dense = CNavBar::Layout(480, 192, 192, 52);
  EXPECT_EQ(dense.borderLines, 2);
  EXPECT_EQ(dense.height, 54);
  EXPECT_EQ(dense.iconSize, 32);
  EXPECT_EQ(dense.buttonWidth, 40);
  EXPECT_EQ(dense.next.left, 440);
  // A short bar caps the buttons at its height.
  EXPECT_EQ(CNavBar::Layout(240, 131, 131, 20).buttonWidth, 20);
}

// ---- The bar, the title and the filter icon on a view ----------------------------------

class ViewFrameFixture : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::device::Select(GetParam()));
    saved = ViewResources();
    ViewResources() = r.res;
    SetCurrentSettings(&r.settings);
    ui::ResetForTests();
    ui::SetInputThread();
    ui::MakeScreen(240, 320);
    ui::DefineClass(ui::WindowClass{u"Test.NavMain", ui::DefaultProc});
    ui::WindowParams p;
    p.className = u"Test.NavMain";
    p.style = ui::style::Visible;
    p.rect = ui::Rect{0, 0, 240, 294};
    main = ui::MakeWindow(p);
    CView::SetMainWindow(main);
    CView::SetProgramTitle(u"Daymire");
    ui::SetText(main, u"Daymire");
  }
  void TearDown() override {
    view.reset();
    CView::SetMainWindow(WindowId{});
    ui::ResetForTests();
    SetCurrentSettings(nullptr);
    ViewResources() = saved;
    plat::device::Select("ppc-480x640");
  }
  bool Touch() const { return std::string(GetParam()).rfind("ppc-", 0) == 0; }
  void Tap(WindowId w, gdi::Point at) {
    ui::Send(w, ui::msg::LButtonDown, ui::kStylusDown, ui::MakeParam(at.x, at.y));
    ui::Send(w, ui::msg::LButtonUp, 0, ui::MakeParam(at.x, at.y));
    ui::PumpPending();
  }
  static gdi::Point Centre(const gdi::Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // Runs one load on the view's thread and lets the window thread see its end.
  void LoadOnce() {
    const int before = view->LoadCount();
    view->RequestLoad();
    for (int i = 0; i < 500 && view->LoadCount() == before; ++i) plat::Thread::SleepReal(5);
    ASSERT_GT(view->LoadCount(), before);
    for (int i = 0; i < 20; ++i) {
      plat::Thread::SleepReal(2);
      ui::PumpPending();
    }
  }

  listtest::Resources r;
  CViewResources saved;
  WindowId main;
  std::unique_ptr<ProbeView> view;
};

TEST_P(ViewFrameFixture, TheBarPostsItsButtonsAndTitleToTheViewAndHoldsTheTitle) {
  view = std::make_unique<ProbeView>(ViewId::kAgenda);
  ASSERT_TRUE(view->Activate(main));
  view->UpdateTitle();
  const ui::Rect client = ui::ClientRect(main);
  const ui::Rect viewRect = ui::WindowRect(view->Handle());
  EXPECT_EQ(ui::Text(view->Handle()), u"Probe View");  // the view's window keeps its name
  if (!Touch()) {
    // Keypad: the bar is a title strip (the shell shows no title): the view
    // starts below it, it holds the title and a press on it does nothing.
    ASSERT_TRUE(view->NavBarShown());
    const CNavBar& strip = *view->NavBar();
    EXPECT_TRUE(strip.TitleOnly());
    EXPECT_EQ(viewRect.top, client.top + strip.Height());
    EXPECT_EQ(viewRect.bottom, client.bottom);
    EXPECT_LT(strip.Height(), client.Height() / 8);
    EXPECT_EQ(strip.Text(), u"Mon 9");
    Tap(strip.Handle(), Centre(strip.TitleHit()));
    Tap(strip.Handle(), gdi::Point{client.Width() - 3, strip.Geom().barHeight / 2});
    EXPECT_TRUE(view->messages.empty());
    // The option is the touch device's: the strip stays.
    ASSERT_TRUE(r.settings.SetFromText(u"App.PPCNavBar", u"0"));
    view->UpdateNavBar();
    EXPECT_TRUE(view->NavBarShown());
    return;
  }
  ASSERT_TRUE(view->NavBarShown());
  const CNavBar& bar = *view->NavBar();
  EXPECT_EQ(ui::ControlId(bar.Handle()), CNavBar::kChildId);
  EXPECT_EQ(ui::WindowRect(bar.Handle()).top, client.top);
  EXPECT_EQ(ui::WindowRect(bar.Handle()).Width(), client.Width());
  EXPECT_EQ(viewRect.top, client.top + bar.Height());  // the view starts below the bar
  EXPECT_EQ(viewRect.bottom, client.bottom);
  EXPECT_EQ(bar.Text(), u"Mon 9");
  EXPECT_EQ(ui::Text(main), u"Daymire");  // the main window keeps the program's title

  const CNavBar::Geometry& g = bar.Geom();
  Tap(bar.Handle(), Centre(g.next));
  Tap(bar.Handle(), Centre(g.prev));
  Tap(bar.Handle(), Centre(g.today));
  Tap(bar.Handle(), Centre(bar.TitleHit()));
  Tap(bar.Handle(), gdi::Point{g.today.left - 2, g.barHeight / 2});  // beside the title: nothing
  EXPECT_EQ(view->messages, (std::vector<std::uint32_t>{kMsgViewPageForward, kMsgViewPageBack,
                                                        kMsgViewShowToday, kMsgViewPickDate}));
  EXPECT_EQ(ui::FocusedWindow(), view->Handle());

  // The option off: the bar goes, the view takes the height, the title the main window.
  ASSERT_TRUE(r.settings.SetFromText(u"App.PPCNavBar", u"0"));
  view->UpdateNavBar();
  EXPECT_FALSE(view->NavBarShown());
  EXPECT_EQ(ui::WindowRect(view->Handle()).top, client.top);
  EXPECT_EQ(ui::Text(main), u"Mon 9");
  // And back on.
  ASSERT_TRUE(r.settings.SetFromText(u"App.PPCNavBar", u"1"));
  view->UpdateNavBar();
  ASSERT_TRUE(view->NavBarShown());
  EXPECT_EQ(ui::Text(main), u"Daymire");
  EXPECT_EQ(view->NavBar()->Text(), u"Mon 9");
  // Leaving the view hides its bar.
  view->Deactivate();
  EXPECT_FALSE(ui::IsVisible(view->NavBar()->Handle()));
}

TEST_P(ViewFrameFixture, TasksAndContactsHaveNoBarAndAViewOffScreenLeavesTheTitle) {
  view = std::make_unique<ProbeView>(ViewId::kTasks, kKindTasks);
  ASSERT_TRUE(view->Activate(main));
  view->UpdateTitle();
  EXPECT_FALSE(view->NavBarShown());
  EXPECT_EQ(ui::Text(main), u"Mon 9");
  // A view that is not current (the Today view retitles on every clock tick)
  // does not take the main window's title.
  view->Deactivate();
  ui::SetText(main, u"Week 11");
  view->ShowTitle(u"Tue 10");
  EXPECT_EQ(ui::Text(main), u"Week 11");
  EXPECT_EQ(view->ShownTitle(), u"Tue 10");
}

TEST_P(ViewFrameFixture, TheFilterIconFollowsTheFilterAcrossReloads) {
  using State = CFilterStatusWindow::State;
  view = std::make_unique<ProbeView>(ViewId::kWeek);
  ASSERT_TRUE(view->Start());
  ASSERT_TRUE(view->Activate(main));
  LoadOnce();
  EXPECT_EQ(view->FilterStatus(), State::kNone);
  EXPECT_FALSE(view->FilterIcon().Visible());

  struct Step {
    std::vector<std::u16string> set;
    bool noCategories, timeFilter;
    State expected;
  } const steps[] = {
      {{u"Work"}, false, false, State::kFilter},
      {{}, false, false, State::kNone},  // turned off: hidden at the next reload
      {{}, true, false, State::kFilter},
      {{u"Work"}, false, true, State::kClock},  // the time filter outranks the set
      {{}, false, false, State::kNone},
  };
  for (const Step& s : steps) {
    view->SetFilter(s.set, s.noCategories, s.timeFilter);
    LoadOnce();
    EXPECT_EQ(view->FilterStatus(), s.expected);
    EXPECT_EQ(view->FilterIcon().Visible(), s.expected != State::kNone);
    if (s.expected == State::kNone) continue;
    // In the view's bottom-right corner, one pixel from the edges.
    const ui::Rect icon = ui::WindowRect(view->FilterIcon().Handle());
    const ui::Rect area = ui::WindowRect(view->Handle());
    EXPECT_EQ(icon.right, area.right - 1);
    EXPECT_EQ(icon.bottom, area.bottom - 1);
    EXPECT_EQ(icon.Width(), view->FilterIcon().IconSize() + 6);
    EXPECT_EQ(icon.Height(), icon.Width());
    const int index = CFilterStatusWindow::IconIndexOf(s.expected);
    EXPECT_EQ(index, s.expected == State::kClock ? 40 : 26);
  }
  view->Stop();
}

INSTANTIATE_TEST_SUITE_P(Editions, ViewFrameFixture, ::testing::Values("ppc-480x640", "sp-240x320"));

// ---- The view selection dialog, run modally and driven by keys and taps ---------------

class ViewSelectTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::device::Select(GetParam()));
    saved = ViewResources();
    ViewResources() = r.res;
    SetCurrentSettings(&r.settings);
    ui::ResetForTests();
    uiThread = std::make_unique<plat::testkit::UiThread>();
    uiThread->Call([this] {
      ui::MakeScreen(240, 320);
      ui::DefineClass(ui::WindowClass{u"Test.SelectMain", ui::DefaultProc});
      ui::WindowParams p;
      p.className = u"Test.SelectMain";
      p.style = ui::style::Visible;
      p.rect = ui::Rect{0, 0, 240, 320 - ui::SoftKeyBarHeight()};
      main = ui::MakeWindow(p);
      manager.SetParent(main);
      const ViewId order[] = {ViewId::kToday, ViewId::kAgenda,   ViewId::kWeek,  ViewId::kMonth,
                              ViewId::kTasks, ViewId::kContacts, ViewId::kSearch};
      for (ViewId id : order) {
        views.push_back(std::make_unique<ProbeView>(id));
        manager.AddView(views.back().get());
      }
      manager.SetOrder(ViewId::kWeek, std::vector<ViewId>(std::begin(order), std::end(order)));
      ASSERT_TRUE(manager.SwitchTo(ViewId::kWeek, false));
    });
  }
  void TearDown() override {
    uiThread->Call([this] {
      manager.StopAll();
      views.clear();
    });
    uiThread.reset();
    ui::ResetForTests();
    SetCurrentSettings(nullptr);
    ViewResources() = saved;
    plat::device::Select("ppc-480x640");
  }

  // Opens the dialog without waiting for it to end.
  void Open() {
    result = -100;
    uiThread->Async([this] {
      dialog = std::make_unique<CViewSelectDialog>(manager, [](ViewId id) {
        return u"View " + std::u16string(1, static_cast<char16_t>(u'0' + ViewNumber(id) % 10));
      });
      result = dialog->DoModal(main, kDialogTemplatePlain, u"Views", false, -1);
    });
    ASSERT_TRUE(driver.WaitIdle());
    ASSERT_EQ(result.load(), -100) << "the dialog ended at once";
  }
  int Result() {
    driver.WaitIdle();
    return result.load();
  }
  // The screen centre of a picker cell.
  gdi::Point CellPoint(int index) {
    gdi::Point p{};
    uiThread->Call([&] {
      const gdi::Rect c = dialog->Picker().Geom().Cell(index);
      p = ui::ToScreen(dialog->Picker().Handle(), gdi::Point{(c.left + c.right) / 2, (c.top + c.bottom) / 2});
    });
    return p;
  }
  int Selected() {
    int s = -1;
    uiThread->Call([&] { s = dialog->Picker().SelectedIndex(); });
    return s;
  }

  listtest::Resources r;
  CViewResources saved;
  std::unique_ptr<plat::testkit::UiThread> uiThread;
  plat::testkit::Driver driver;
  CViewManager manager;
  std::vector<std::unique_ptr<ProbeView>> views;
  std::unique_ptr<CViewSelectDialog> dialog;
  WindowId main;
  std::atomic<int> result{-100};
};

TEST_P(ViewSelectTest, TheGridShowsTheEnabledViewsWithTheCurrentOneSelected) {
  Open();
  uiThread->Call([&] {
    const CViewPickerWnd& picker = dialog->Picker();
    ASSERT_EQ(picker.Count(), 7);
    EXPECT_EQ(picker.Geom().rows, 3);
    EXPECT_EQ(picker.Selected(), ViewId::kWeek);
    EXPECT_EQ(picker.Cells()[1].name, u"View 1");  // no own name: the fallback
    EXPECT_EQ(ui::ClassName(picker.Handle()), CViewPickerWnd::kClassName);
    EXPECT_EQ(ui::ControlId(picker.Handle()), CViewPickerWnd::kChildId);
    // The dialog is the picker's size, centred over the main window.
    const gdi::Rect d = ui::WindowRect(dialog->Window());
    const gdi::Rect m = ui::WindowRect(main);
    EXPECT_LE(d.Width(), m.Width());
    EXPECT_NEAR((d.left + d.right) / 2, (m.left + m.right) / 2, 1);
    EXPECT_NEAR((d.top + d.bottom) / 2, (m.top + m.bottom) / 2, 1);
  });
  ASSERT_TRUE(driver.Key(ui::key::Back));
  EXPECT_EQ(Result(), 0);  // Back cancels
}

TEST_P(ViewSelectTest, KeysMoveAndConfirm) {
  // Arrows, then Enter.
  Open();
  ASSERT_TRUE(driver.Key(ui::key::Right));  // Week -> Month
  ASSERT_TRUE(driver.Key(ui::key::Down));   // Month -> Search, below it
  EXPECT_EQ(Selected(), 6);
  ASSERT_TRUE(driver.Key(ui::key::Down));   // Search -> Agenda, the next column's top
  EXPECT_EQ(Selected(), 1);
  ASSERT_TRUE(driver.Key(ui::key::Up));     // Agenda -> Search, the previous column's lowest
  ASSERT_TRUE(driver.Key(ui::key::Right));  // Search -> Today, wrapping
  ASSERT_TRUE(driver.Key(ui::key::Up));     // Today -> Contacts, the last column's lowest
  EXPECT_EQ(Selected(), 5);
  ASSERT_TRUE(driver.Key(ui::key::Return));
  EXPECT_EQ(Result(), ViewNumber(ViewId::kContacts));

  // A digit picks and confirms at once; one beyond the views is ignored.
  Open();
  ASSERT_TRUE(driver.Key('9'));
  EXPECT_EQ(result.load(), -100);
  EXPECT_EQ(Selected(), 2);
  ASSERT_TRUE(driver.Key('5'));
  EXPECT_EQ(Result(), ViewNumber(ViewId::kTasks));

  // The single soft key confirms the selection.
  Open();
  ASSERT_TRUE(driver.Key(ui::key::Left));  // Week -> Agenda
  ASSERT_TRUE(driver.Key(ui::key::SoftLeft));
  EXPECT_EQ(Result(), ViewNumber(ViewId::kAgenda));
}

TEST_P(ViewSelectTest, ATapSelectsAndASecondTapConfirms) {
  plat::handoff::SetHeadless(true);  // the device's framebuffer, even where a display is set
  Open();
  const gdi::Point month = CellPoint(3);
  ASSERT_TRUE(driver.Tap(month.x, month.y));
  EXPECT_EQ(Selected(), 3);
  EXPECT_EQ(result.load(), -100);
  ASSERT_TRUE(driver.Tap(month.x, month.y));
  EXPECT_EQ(Result(), ViewNumber(ViewId::kMonth));
  plat::handoff::SetHeadless(false);
}

// In a desktop window (a display, not headless) one tap on any icon opens it.
TEST_P(ViewSelectTest, InADesktopWindowOneTapOpens) {
  const char* saved = std::getenv("DISPLAY");
  const std::string savedDisplay = saved ? saved : "";
  ::setenv("DISPLAY", ":99", 1);
  plat::handoff::SetHeadless(false);
  Open();
  const gdi::Point month = CellPoint(3);
  ASSERT_TRUE(driver.Tap(month.x, month.y));
  EXPECT_EQ(Result(), ViewNumber(ViewId::kMonth));
  if (saved)
    ::setenv("DISPLAY", savedDisplay.c_str(), 1);
  else
    ::unsetenv("DISPLAY");
}

INSTANTIATE_TEST_SUITE_P(Editions, ViewSelectTest, ::testing::Values("ppc-480x640", "sp-240x320"));

}  // namespace
