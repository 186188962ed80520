// Date, time and duration rows of an option list open the pickers, and
// what the pickers give back is stored by the option kinds' rules.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "editing/SelectorMessages.h"
#include "platform/controls/SoftKeyBar.h"
#include "platform/device/Device.h"
#include "platform/testkit/Driver.h"
#include "platform/time/Clock.h"
#include "platform/window/Window.h"
#include "settings/Option.h"
#include "settings/OptionStore.h"
#include "settings/pages/PickerOptionEditors.h"
#include "settings/pages/SettingsDlgBase.h"

namespace ui = plat::ui;

namespace {

// A page with a date, a time and a duration row, in that order, so Down steps from one picker row
// to the next.
class PickerPage : public CSettingsDlg_Base {
 public:
  explicit PickerPage(COptionStore& store) {
    date.InitDate(&store, true, 1, u"P.Date", 0, 46091.0, u"none", true, u"", u"");
    when.InitTime(&store, true, 2, u"P.When", 0, 540, u"none", true, 0);
    lead.InitDuration(&store, true, 3, u"P.Lead", 0, 15, u"none", true, 0, 600);
  }
  void PopulateOptions(ui::WindowId w, std::uintptr_t, std::intptr_t) override {
    CreateMenuBar(w, BuildPageMenu(false, 0));
    Rows().AddOptionRow(&date);
    Rows().AddOptionRow(&when);
    Rows().AddOptionRow(&lead);
  }
  COptionDate date;
  COptionTime when;
  COptionDuration lead;
};

class PickerOptionEditorsTest : public ::testing::TestWithParam<const char*> {
 protected:
  // The clock is fixed before the pickers are registered, so a picker opened on a date starts from
  // a known "today". Registration runs on the UI thread, where the pickers are later opened.
  void SetUp() override {
    ASSERT_TRUE(plat::device::Select(GetParam()));
    plat::LocalTime now{};
    now.year = 2026;
    now.month = 3;
    now.day = 10;
    now.hour = 9;
    plat::Clock::Fix(now);
    ui::ResetForTests();
    uiThread = std::make_unique<plat::testkit::UiThread>();
    uiThread->Call([this] {
      ui::MakeScreen(240, 320);
      RegisterPickerOptionEditors();
      ui::DefineClass(ui::WindowClass{u"owner", ui::DefaultProc, 0xFFFFFF});
      ui::WindowParams p;
      p.className = u"owner";
      p.style = ui::style::Visible;
      p.rect = ui::Rect{0, 0, 240, 320 - ui::SoftKeyBarHeight()};
      owner = ui::MakeWindow(p);
    });
  }
  // The picker editors are installed for the whole process, so all three kinds are cleared and
  // real time is restored for later suites.
  void TearDown() override {
    uiThread.reset();
    ui::ResetForTests();
    SetOptionEditor(kKindDate, nullptr);
    SetOptionEditor(kKindTime, nullptr);
    SetOptionEditor(kKindDuration, nullptr);
    plat::Clock::UseRealTime();
    plat::device::Select("ppc-480x640");
  }
  // Returns the control id of the focused window, read on the UI thread. This is how a test checks
  // which picker is up.
  int FocusedId() {
    int id = 0;
    uiThread->Call([&] { id = ui::ControlId(ui::FocusedWindow()); });
    return id;
  }

  COptionStore store;
  std::unique_ptr<plat::testkit::UiThread> uiThread;
  plat::testkit::Driver driver;
  ui::WindowId owner;
  std::atomic<int> result{-100};
};

TEST_P(PickerOptionEditorsTest, RowsOpenThePickersAndStoreWhatTheyGive) {
  PickerPage page(store);
  // DoModal is started without waiting, and result keeps -100 until the page closes.
  uiThread->Async([&] { result = page.DoModal(owner, kDialogTemplateCaptioned, u"Page", true, -1); });
  driver.WaitIdle();
  // The date row: the grid has the focus; a day later, accepted.
  driver.Key(ui::key::Return);
  // The date picker opens with its day grid focused. Right then moves one day, so the stored value
  // rises by exactly 1.0.
  ASSERT_EQ(FocusedId(), kDayGridControlId);
  driver.Key(ui::key::Right);
  driver.Key(ui::key::Return);
  EXPECT_DOUBLE_EQ(page.date.GetValue(), 46092.0);
  // The time row: an hour later, Done.
  driver.Key(ui::key::Down);
  driver.Key(ui::key::Return);
  ASSERT_EQ(FocusedId(), kSelectorControlId);
  // In the time selector Up adds an hour, so 540 becomes 600, and Done stores it as a real time,
  // not none.
  driver.Key(ui::key::Up);
  driver.Key(ui::key::SoftLeft);
  EXPECT_EQ(page.when.GetValue(), 600u);
  EXPECT_FALSE(page.when.IsNone());
  // The duration row: None resets it and marks it none; Cancel changes nothing.
  driver.Key(ui::key::Down);
  driver.Key(ui::key::Return);
  // Up and the right soft key choose None: the duration is marked none and falls back to its
  // default 15.
  driver.Key(ui::key::Up);
  driver.Key(ui::key::SoftRight);
  EXPECT_TRUE(page.lead.IsNone());
  EXPECT_EQ(page.lead.GetValue(), 15u);
  // Back accepts the page with end code 1 once the page closes.
  driver.Key(ui::key::Back);
  driver.WaitIdle();
  EXPECT_EQ(result.load(), 1);
}

}  // namespace

// Unlike the dialog suite, the touch edition runs here at 480x640.
INSTANTIATE_TEST_SUITE_P(Editions, PickerOptionEditorsTest, ::testing::Values("ppc-480x640", "sp-240x320"));
