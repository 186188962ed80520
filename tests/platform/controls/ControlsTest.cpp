/*
 * Exercises the shell controls end to end: menus, soft keys, message boxes, tap-and-hold, edits,
 * the input panel and full-screen dialogs. Each test gets a fresh UI thread owning a 240x320
 * screen and one owner window, and drives it from the test thread through the testkit driver's
 * taps, keys and queued answers. Window building goes through the UI thread's Call, while calls
 * that sit in their own modal loop, such as popup tracking and message boxes, go through Async so
 * the test thread stays free to send input. The owner's procedure appends what it receives to a
 * mutex-guarded log, which tests drain with Take to compare exact event sequences.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/controls/Controls.h"
#include "platform/controls/Edit.h"
#include "platform/controls/Menu.h"
#include "platform/controls/MessageBox.h"
#include "platform/controls/Shell.h"
#include "platform/controls/SoftKeyBar.h"
#include "platform/controls/TapAndHold.h"
#include "platform/gdi/Text.h"
#include "platform/testkit/Driver.h"
#include "platform/time/Clock.h"
#include "platform/window/Window.h"

namespace ui = plat::ui;
using ui::WindowId;

namespace {

// A UI thread with a 240x320 screen and a full-screen owner window that
// records the commands and context menus it receives.
class ControlsTest : public ::testing::Test {
 protected:
  // Global window state is reset and the message box log cleared before the new UI thread exists,
  // so entries from an earlier test don't reach this test's windows or its MessageBoxLog counts.
  void SetUp() override {
    ui::ResetForTests();
    ui::ClearMessageBoxLog();
    uiThread_ = std::make_unique<plat::testkit::UiThread>();
    uiThread_->Call([this] {
      ui::MakeScreen(240, 320);
      ui::DefineClass(ui::WindowClass{u"owner",
                                    [this](WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) -> std::intptr_t {
                                      if (m == ui::msg::Command) Add("cmd" + std::to_string(ui::LowWord(wp)));
                                      if (m == ui::msg::ContextMenu) Add("context");
                                      if (m == ui::msg::InitMenuPopup) Add("init" + std::to_string(lp));
                                      if (m == ui::msg::LButtonDown) {
                                        Add("down");
                                        // Only while recognize_ is set does a down start
                                        // recognition; the call returns inside this handler, so
                                        // the gesture tag always lands between "down" and "up", 0
                                        // for a plain tap.
                                        if (recognize_) {
                                          int g = ui::RecognizeTapAndHold(w, {ui::SignedLow(lp), ui::SignedHigh(lp)}, ui::kHoldNotify);
                                          Add("gesture" + std::to_string(g));
                                        }
                                      }
                                      if (m == ui::msg::LButtonUp) Add("up");
                                      // Every message still reaches the default procedure, so
                                      // logging doesn't replace the owner's default handling.
                                      return ui::DefaultProc(w, m, wp, lp);
                                    },
                                    0xFFFFFF});
      ui::WindowParams s;
      s.className = u"owner";
      s.style = ui::style::Visible;
      // The owner ends where the soft-key bar begins, leaving the bottom strip of the screen to
      // the bars some tests make.
      s.rect = ui::Rect{0, 0, 240, 320 - ui::SoftKeyBarHeight()};
      owner_ = ui::MakeWindow(s);
    });
  }
  void TearDown() override {
    // The UI thread is stopped first so its window procedures stop running before the clock and
    // the global state they use are put back.
    uiThread_.reset();
    plat::Clock::UseRealTime();
    ui::ResetForTests();
  }

  void Add(const std::string& s) {
    std::lock_guard lk(mu_);
    log_.push_back(s);
  }
  // Hands back everything logged since the previous Take and leaves the log empty, so calling it
  // and discarding the result clears old entries before a check.
  std::vector<std::string> Take() {
    std::lock_guard lk(mu_);
    return std::exchange(log_, {});
  }

  // Index 0 is First (101), 1 a separator, 2 Grey (102, grayed), 3 Third (103, checked) and 4
  // More, opening a submenu of 301 and 302; the key and tap tests rely on these indices and ids.
  static ui::MenuPtr SampleMenu() {
    auto sub = ui::Menu::Make();
    sub->Append(301, u"Sub one");
    sub->Append(302, u"Sub two");
    auto m = ui::Menu::Make();
    m->Append(101, u"First");
    m->AppendSeparator();
    m->Append(102, u"Grey", ui::menuflag::Grayed);
    m->Append(103, u"Third", ui::menuflag::Checked);
    m->AppendSubmenu(u"More", sub);
    return m;
  }

  // Starts tracking on the UI thread; the result lands in `result`.
  void Track(ui::MenuPtr menu, std::atomic<int>& result, int x = 20, int y = 20) {
    // result stays -1 until TrackPopup returns, so a check can tell a menu still open (-1) from a
    // cancel (0) or a chosen id.
    result = -1;
    uiThread_->Async([this, menu, &result, x, y] {
      // TrackPopup doesn't return until the menu closes, so it runs through Async; ReturnCommand
      // makes the chosen id its return value.
      result = static_cast<int>(ui::TrackPopup(menu, ui::track::ReturnCommand, x, y, owner_));
    });
    // Waiting for idle lets the menu window appear before the caller sends keys or looks for it.
    ASSERT_TRUE(driver_.WaitIdle());
  }

  // Screen centre of item `i` of the open menu level `level` (0 = outermost).
  static ui::Point ItemCentre(int level, int i, const ui::MenuPtr& menu) {
    // Menu windows are collected in top-level order, which must be outermost first for level to
    // pick the right one.
    std::vector<WindowId> levels;
    for (WindowId t : ui::TopLevelWindows())
      if (ui::ClassName(t) == ui::kMenuClass) levels.push_back(t);
    ui::Rect r = ui::WindowRect(levels.at(static_cast<std::size_t>(level)));
    // Row height mirrors the menu's layout: a normal row is the controls font height plus
    // Scaled(6), a separator Scaled(7), counted from one pixel below the window top. With a
    // 12-pixel font and Scaled leaving values unchanged, item 3 of SampleMenu starts 1+18+7+18 =
    // 44 below the top and its centre 9 lower; if the menu's layout changes, this helper must
    // change with it.
    int h = ui::ControlsFont()->Metrics().height + ui::Scaled(6);
    int y = r.top + 1;
    for (int k = 0; k < i; ++k) y += (menu->At(static_cast<std::size_t>(k)).flags & ui::menuflag::Separator) ? ui::Scaled(7) : h;
    return ui::Point{r.left + r.Width() / 2, y + h / 2};
  }

  std::unique_ptr<plat::testkit::UiThread> uiThread_;
  plat::testkit::Driver driver_;
  WindowId owner_;
  bool recognize_ = false;
  std::mutex mu_;
  std::vector<std::string> log_;
};

// Works on the menu object alone, never shown: Check and Enable find 301 inside the submenu, an
// unknown id gives false, and CheckRadio over 301..302 marks 302 checked and radio while clearing
// 301.
TEST_F(ControlsTest, MenuItemsCheckEnableAndRadio) {
  auto m = SampleMenu();
  EXPECT_TRUE(m->Check(301, true));
  EXPECT_TRUE(m->FindById(301)->flags & ui::menuflag::Checked);
  EXPECT_TRUE(m->Enable(102, true));
  EXPECT_FALSE(m->FindById(102)->flags & ui::menuflag::Grayed);
  EXPECT_FALSE(m->Check(999, true));
  EXPECT_TRUE(m->CheckRadio(301, 302, 302));
  EXPECT_FALSE(m->FindById(301)->flags & ui::menuflag::Checked);
  EXPECT_EQ(m->FindById(302)->flags & (ui::menuflag::Checked | ui::menuflag::Radio),
            ui::menuflag::Checked | ui::menuflag::Radio);
}

TEST_F(ControlsTest, MenuChoiceByKeysSkipsSeparatorsAndRefusesGreyItems) {
  struct Case {
    std::vector<std::uint32_t> keys;
    int want;
  };
  // Keys land on the grey item but skip the separator: from First one Down reaches Grey and a
  // second Third; Up from the first row wraps to More, and Right opens its submenu with its first
  // item selected.
  const Case cases[] = {
      {{ui::key::Return}, 101},                                                   // the first item starts selected
      {{ui::key::Down, ui::key::Down, ui::key::Return}, 103},                     // past the separator and Grey
      {{ui::key::Up, ui::key::Right, ui::key::Down, ui::key::Return}, 302},       // wraps to More, into the submenu
      {{ui::key::Up, ui::key::Right, ui::key::Left, ui::key::Back}, 0},           // out of the submenu, then cancel
      {{ui::key::Down, ui::key::Return, ui::key::Back}, 0},                       // Enter on Grey does nothing
  };
  for (const Case& c : cases) {
    // Each case gets a fresh menu and result, and each must end with tracking returned and no menu
    // window left.
    std::atomic<int> result{-1};
    auto menu = SampleMenu();
    Track(menu, result);
    for (std::uint32_t k : c.keys) ASSERT_TRUE(driver_.Key(k));
    EXPECT_EQ(result.load(), c.want);
    EXPECT_FALSE(ui::FindTopLevel(ui::kMenuClass));
  }
  // The owner was told before each level opened.
  auto log = Take();
  // Only the third and fourth cases open the submenu, so two InitMenuPopup notices carry 1 in
  // lParam; the log isn't drained between cases, so all five add up here.
  EXPECT_EQ(std::count(log.begin(), log.end(), "init1"), 2);
}

TEST_F(ControlsTest, MenuChoiceByTapsAndTapOutsideCancels) {
  auto menu = SampleMenu();
  std::atomic<int> result{-1};
  Track(menu, result);
  // Index 3 is Third, which a single tap chooses.
  ui::Point p = ItemCentre(0, 3, menu);
  ASSERT_TRUE(driver_.Tap(p.x, p.y));
  EXPECT_EQ(result.load(), 103);

  // Track resets result, so -1 after the tap on More means the menu is still tracking with its
  // submenu open.
  Track(menu, result);
  p = ItemCentre(0, 4, menu);  // More opens the submenu
  ASSERT_TRUE(driver_.Tap(p.x, p.y));
  EXPECT_EQ(result.load(), -1);  // still tracking
  // The submenu's rows are measured with its own item list, taken from entry 4 of the parent.
  ui::Point q = ItemCentre(1, 0, menu->At(4).submenu);
  ASSERT_TRUE(driver_.Tap(q.x, q.y));
  EXPECT_EQ(result.load(), 301);

  Track(menu, result);
  p = ItemCentre(0, 2, menu);  // Grey: nothing
  ASSERT_TRUE(driver_.Tap(p.x, p.y));
  EXPECT_TRUE(ui::FindTopLevel(ui::kMenuClass));
  // A tap away from the menu, which opened at (20,20), ends tracking with 0 rather than a command
  // id.
  ASSERT_TRUE(driver_.Tap(230, 300));  // outside
  EXPECT_EQ(result.load(), 0);
}

TEST_F(ControlsTest, SoftKeysPostCommandsAndOpenTheirMenu) {
  WindowId bar;
  auto menu = SampleMenu();
  uiThread_->Call([&] {
    // The left key carries a command id and no menu; the right has id 0 and the sample menu, so
    // pressing it opens the menu instead of posting a command.
    bar = ui::MakeSoftKeyBar(owner_, ui::SoftKey{u"Done", 11004, nullptr, true}, ui::SoftKey{u"Menu", 0, menu, true});
  });
  ASSERT_TRUE(bar);
  EXPECT_EQ(ui::Text(bar), u"Done | Menu");
  // The bar sits on the screen's bottom edge, below the owner.
  EXPECT_EQ(ui::WindowRect(bar).bottom, 320);
  // Drops the messages from creating the bar so the next check sees only the soft key's command.
  Take();
  ASSERT_TRUE(driver_.Key(ui::key::SoftLeft));
  EXPECT_EQ(Take(), (std::vector<std::string>{"cmd11004"}));
  ASSERT_TRUE(driver_.Key(ui::key::SoftRight));
  ASSERT_TRUE(ui::FindTopLevel(ui::kMenuClass));
  EXPECT_LE(ui::WindowRect(ui::FindTopLevel(ui::kMenuClass)).bottom, ui::WindowRect(bar).top);
  ui::Point p = ItemCentre(0, 0, menu);
  ASSERT_TRUE(driver_.Tap(p.x, p.y));
  auto log = Take();
  // A choice from the soft-key menu reaches the owner as a command with the item's id; only the
  // last entry is checked, since other entries such as InitMenuPopup's come before it.
  EXPECT_EQ(log.back(), "cmd101");
  // Tapping the right half of the bar opens the menu; the soft key closes it again.
  ui::Rect br = ui::WindowRect(bar);
  ASSERT_TRUE(driver_.Tap(br.right - 5, br.top + 5));
  EXPECT_TRUE(ui::FindTopLevel(ui::kMenuClass));
  ASSERT_TRUE(driver_.Key(ui::key::SoftRight));
  EXPECT_FALSE(ui::FindTopLevel(ui::kMenuClass));
  // Closing the menu without a choice must post no command: no entry may start with "cmd", which
  // rfind at position 0 tests.
  for (const auto& s : Take()) EXPECT_NE(s.rfind("cmd", 0), 0u) << s;
}

TEST_F(ControlsTest, MessageBoxAnswersByBackEnterSoftKeysAndQueuedAnswers) {
  struct Case {
    std::uint32_t style;
    std::function<void(plat::testkit::Driver&)> act;
    int want;
  };
  // Back gives the box's negative answer (No, Cancel, or Ok when that is the only one), Return the
  // default button (the second with DefaultButton2), the right soft key the second answer; with
  // three answers the right soft key leads on to a choice where Down then Return reaches Cancel,
  // and a queued answer the box doesn't offer is ignored.
  const Case cases[] = {
      {ui::mbstyle::YesNo | ui::mbstyle::IconQuestion, [](auto& d) { d.Key(ui::key::Back); }, ui::answer::No},
      {ui::mbstyle::OkCancel, [](auto& d) { d.Key(ui::key::Back); }, ui::answer::Cancel},
      {ui::mbstyle::Ok | ui::mbstyle::IconError, [](auto& d) { d.Key(ui::key::Back); }, ui::answer::Ok},
      {ui::mbstyle::YesNo, [](auto& d) { d.Key(ui::key::Return); }, ui::answer::Yes},
      {ui::mbstyle::YesNo | ui::mbstyle::DefaultButton2, [](auto& d) { d.Key(ui::key::Return); }, ui::answer::No},
      {ui::mbstyle::YesNo, [](auto& d) { d.Key(ui::key::SoftRight); }, ui::answer::No},
      {ui::mbstyle::YesNoCancel, [](auto& d) { d.Key(ui::key::SoftRight); d.Key(ui::key::Down); d.Key(ui::key::Return); }, ui::answer::Cancel},
      {ui::mbstyle::YesNo, [](auto& d) { d.Answer(ui::answer::Yes); }, ui::answer::Yes},
      {ui::mbstyle::YesNo, [](auto& d) { d.Answer(ui::answer::Ok); d.Key(ui::key::Back); }, ui::answer::No},  // not a button
  };
  for (const Case& c : cases) {
    std::atomic<int> result{-1};
    // ShowMessageBox doesn't return until answered, so it runs through Async and the test thread
    // supplies the answer; c and result are captured by reference.
    uiThread_->Async([&] { result = ui::ShowMessageBox(owner_, u"Delete the item?", u"Daymire", c.style); });
    ASSERT_TRUE(driver_.WaitIdle());
    EXPECT_FALSE(ui::IsEnabled(owner_));  // modal
    c.act(driver_);
    ASSERT_TRUE(driver_.WaitIdle());
    // Printing the style on failure names the case that went wrong.
    EXPECT_EQ(result.load(), c.want) << c.style;
    EXPECT_TRUE(ui::IsEnabled(owner_));
    EXPECT_FALSE(ui::OpenMessageBox());
  }
  // An answer given before the box opens is taken by it.
  driver_.Answer(ui::answer::Retry);
  std::atomic<int> result{-1};
  uiThread_->Async([&] { result = ui::ShowMessageBox(owner_, u"Again?", u"", ui::mbstyle::RetryCancel); });
  // No key is sent: waiting for idle is enough for the box to open, consume the queued Retry and
  // return.
  ASSERT_TRUE(driver_.WaitIdle());
  EXPECT_EQ(result.load(), ui::answer::Retry);
  auto log = ui::MessageBoxLog();
  // Each box shown is logged once, the nine cases plus this one; the last caption is checked as
  // "Error" although this box was shown with an empty one.
  ASSERT_EQ(log.size(), std::size(cases) + 1);
  EXPECT_EQ(log.back().caption, u"Error");
  EXPECT_EQ(log.back().result, ui::answer::Retry);
  EXPECT_EQ(log.front().text, u"Delete the item?");
}

TEST_F(ControlsTest, MessageBoxDrawsItsIconAndSoftKeys) {
  std::atomic<int> result{-1};
  uiThread_->Async([&] {
    result = ui::ShowMessageBox(owner_, u"Disk full", u"Daymire", ui::mbstyle::Ok | ui::mbstyle::IconError);
  });
  ASSERT_TRUE(driver_.WaitIdle());
  WindowId box = ui::OpenMessageBox();
  ASSERT_TRUE(box);
  ui::Rect r = ui::WindowRect(box);
  // Rebuilds the box layout: a caption strip as tall as the font from ControlsFont(9, true) plus
  // Scaled(6), then a Scaled(8) margin before a Scaled(32) icon. With Scaled leaving values
  // unchanged the sample lands at left+8+16+8 = left+32, three quarters across the icon, and
  // top+ch+24, its middle row.
  int ch = ui::ControlsFont(9, true)->Metrics().height + ui::Scaled(6);
  int m = ui::Scaled(8), icon = ui::Scaled(32);
  plat::gdi::Bitmap* s = ui::Screen();
  // The error icon's centre is red; the caption strip is not white; the soft-key bar is drawn.
  plat::gdi::ColorRef c = s->GetPixel(r.left + m + icon / 2 + icon / 4, r.top + ch + m + icon / 2);
  EXPECT_EQ(plat::gdi::RedOf(c), 200);
  EXPECT_NE(s->GetPixel(r.left + 3, r.top + 3), plat::gdi::kWhite);
  WindowId bar = ui::SoftKeyBarOf(box);
  ASSERT_TRUE(bar);
  // An Ok-only box puts OK on the left soft key and leaves the right one empty.
  EXPECT_EQ(ui::Text(bar), u"OK | ");
  ui::Rect br = ui::WindowRect(bar);
  EXPECT_NE(s->GetPixel(br.left + 1, br.top + 1), plat::gdi::kWhite);
  // Tapping the left half of the bar gives that key's answer, Ok.
  driver_.Tap(br.left + 10, br.top + 5);
  EXPECT_EQ(result.load(), ui::answer::Ok);
}

TEST_F(ControlsTest, TapAndHoldUnderTheTestClock) {
  plat::LocalTime t{};
  t.year = 2026;
  t.month = 5;
  t.day = 4;
  // Clock::Fix pins the clock, so elapsed time is only what the test and driver make it, not real
  // time.
  ASSERT_TRUE(plat::Clock::Fix(t));
  recognize_ = true;
  Take();
  ASSERT_TRUE(driver_.Tap(50, 50));
  EXPECT_EQ(Take(), (std::vector<std::string>{"down", "gesture0", "up"}));
  ASSERT_TRUE(driver_.Hold(50, 50));
  // A hold sends the owner a context-menu message while recognition is still running, and the call
  // then returns 1000 instead of 0.
  EXPECT_EQ(Take(), (std::vector<std::string>{"down", "context", "gesture1000", "up"}));
  // Moving away is no hold.
  ui::InjectInput(ui::InputEvent{ui::InputKind::PointerDown, 50, 50, 0});
  ASSERT_TRUE(driver_.WaitIdle());
  // The pointer moves 20 pixels; the clock is then advanced 2000 ms with ClockMoved, yet the moved
  // pointer still yields 0.
  ui::InjectInput(ui::InputEvent{ui::InputKind::PointerMove, 70, 50, 0});
  ASSERT_TRUE(driver_.WaitIdle());
  plat::Clock::Advance(2000);
  ui::ClockMoved();
  ui::InjectInput(ui::InputEvent{ui::InputKind::PointerUp, 70, 50, 0});
  ASSERT_TRUE(driver_.WaitIdle());
  EXPECT_EQ(Take(), (std::vector<std::string>{"down", "gesture0", "up"}));
  // Without a touch screen there is no recognition.
  ui::SetTouchScreen(false);
  ASSERT_TRUE(driver_.Hold(50, 50));
  EXPECT_EQ(Take(), (std::vector<std::string>{"down", "gesture0", "up"}));
  // Put back to true before the test ends, as the three-answers test also does.
  ui::SetTouchScreen(true);
}

TEST_F(ControlsTest, EditTypesDeletesAndWrapsLikeWrappedDrawing) {
  WindowId single, multi;
  uiThread_->Call([&] {
    // The single-line edit has id 10, the id its change notices carry in the owner's log; the
    // multiline one takes Return as a line break.
    single = ui::MakeEdit(owner_, ui::Rect{0, 0, 200, 20}, 10, 0);
    multi = ui::MakeEdit(owner_, ui::Rect{0, 30, 100, 200}, 11, ui::editstyle::Multiline | ui::editstyle::WantReturn);
    ui::SetFocusTo(single);
  });
  ASSERT_TRUE(driver_.Type(u"Helo"));
  ASSERT_TRUE(driver_.Key(ui::key::Left));
  ASSERT_TRUE(driver_.Type(u"l"));
  ASSERT_TRUE(driver_.Key(ui::key::End));
  ASSERT_TRUE(driver_.Type(u"!x"));
  ASSERT_TRUE(driver_.Key(ui::key::Backspace));
  ASSERT_TRUE(driver_.Key(ui::key::Return));  // no line break in a single-line edit
  EXPECT_EQ(ui::Text(single), u"Hello!");
  auto log = Take();
  // Eight changes: four for "Helo", one for the inserted l, two for "!x" and one for Backspace;
  // caret moves and the ignored Return add none.
  EXPECT_EQ(std::count(log.begin(), log.end(), "cmd10"), 8);  // one change notice per edit
  std::u16string text = u"The quick brown fox jumps over the lazy dog again and again";
  uiThread_->Call([&] {
    ui::SetText(multi, {});
    ui::SetFocusTo(multi);
  });
  ASSERT_TRUE(driver_.Type(text));
  ASSERT_TRUE(driver_.Key(ui::key::Return));
  ASSERT_TRUE(driver_.Type(u"end"));
  // Return in a WantReturn edit inserts the two units \r\n.
  std::u16string want = text + u"\r\nend";
  EXPECT_EQ(ui::Text(multi), want);
  int lines = 0;
  uiThread_->Call([&] { lines = ui::EditLineCount(multi); });
  // The edit must break lines exactly as WrapText does for its client width less Scaled(2) of
  // padding on each side.
  auto wrapped = plat::gdi::WrapText(*ui::ControlsFont(), want, ui::ClientRect(multi).Width() - 2 * ui::Scaled(2));
  EXPECT_EQ(lines, static_cast<int>(wrapped.size()));
  // More than two lines shows the long sentence itself wrapped, beyond the one explicit break.
  EXPECT_GT(lines, 2);
}

TEST_F(ControlsTest, InputPanelStateIsAnnouncedToTopLevelWindows) {
  std::atomic<int> changes{0};
  uiThread_->Call([&] {
    ui::WindowProc old = ui::GetProc(owner_);
    // Wraps the owner's procedure to count input-panel setting changes, passing every message on
    // to the old one so the log keeps working.
    ui::SetProc(owner_, [&changes, old](WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) -> std::intptr_t {
      if (m == ui::msg::SettingChange && wp == ui::kSettingInputPanel) ++changes;
      return ui::CallProc(old, w, m, wp, lp);
    });
    ui::ShowInputPanel(true);
  });
  ASSERT_TRUE(driver_.WaitIdle());
  EXPECT_TRUE(ui::InputPanelShown());
  EXPECT_TRUE(ui::FindTopLevel(ui::kInputPanelClass));
  EXPECT_EQ(changes.load(), 1);
  uiThread_->Call([] { ui::ShowInputPanel(true); });  // no change, no notice
  uiThread_->Call([] { ui::ShowInputPanel(false); });
  ASSERT_TRUE(driver_.WaitIdle());
  EXPECT_FALSE(ui::InputPanelShown());
  EXPECT_EQ(changes.load(), 2);
}

TEST_F(ControlsTest, FullScreenDialogFillsTheScreenAboveTheBarAndPutsThePanelDown) {
  WindowId dlg;
  uiThread_->Call([&] {
    ui::ShowInputPanel(true);
    ui::DefineClass(ui::WindowClass{u"dlg", ui::DialogDefaultProc});
    ui::WindowParams s;
    s.className = u"dlg";
    s.rect = ui::Rect{10, 10, 50, 50};
    dlg = ui::MakeWindow(s);
    // FullScreen replaces the dialog's 40x40 rect with the owner's area above the soft-key bar,
    // and PanelDown hides the panel shown just before.
    ui::InitDialog(dlg, ui::dialoginit::DoneButton | ui::dialoginit::FullScreen | ui::dialoginit::PanelDown);
  });
  EXPECT_EQ(ui::WindowRect(dlg), (ui::Rect{0, 0, 240, 320 - ui::SoftKeyBarHeight()}));
  EXPECT_FALSE(ui::InputPanelShown());
}

}  // namespace

namespace {

// On a touch screen a box of three answers shows them all as buttons at its
// foot (a tap answers); on a keypad they stay on the soft keys and their menu.
TEST_F(ControlsTest, ThreeAnswersShowAsButtonsOnATouchScreen) {
  for (const bool touch : {true, false}) {
    ui::SetTouchScreen(touch);
    std::atomic<int> result{-1};
    uiThread_->Async([&] {
      result = ui::ShowMessageBox(owner_, u"Delete every occurrence?", u"Daymire",
                                  ui::mbstyle::YesNoCancel | ui::mbstyle::IconQuestion);
    });
    ASSERT_TRUE(driver_.WaitIdle());
    const WindowId box = ui::OpenMessageBox();
    ASSERT_TRUE(box);
    const ui::Rect r = ui::WindowRect(box);
    // In the middle third of the foot, left of its label: "No" when the buttons show.
    const int footX = r.left + r.Width() / 2 - r.Width() / 8, footY = r.bottom - ui::Scaled(8) - ui::Scaled(6);
    // Button faces are painted 0xF0F0F0, so that colour at the point shows whether the buttons are
    // drawn.
    const bool buttonDrawn = ui::Screen()->GetPixel(footX, footY) == 0xF0F0F0;
    EXPECT_EQ(buttonDrawn, touch);
    ASSERT_TRUE(driver_.Tap(footX, footY));
    // On a keypad the same tap answers nothing, so Escape closes the box with Cancel.
    if (!touch) ASSERT_TRUE(driver_.Key(ui::key::Escape));
    ASSERT_TRUE(driver_.WaitIdle());
    EXPECT_EQ(result.load(), touch ? ui::answer::No : ui::answer::Cancel) << touch;
  }
  ui::SetTouchScreen(true);
}

// A submenu opened low in its parent goes up so that it ends above the soft-key bar.
TEST_F(ControlsTest, ASubmenuStaysAboveTheSoftKeyBar) {
  auto sub = ui::Menu::Make();
  for (std::uint32_t i = 0; i < 6; ++i) sub->Append(400 + i, u"Group " + std::u16string(1, u'A' + i));
  auto menu = ui::Menu::Make();
  for (std::uint32_t i = 0; i < 5; ++i) menu->Append(500 + i, u"Item");
  menu->AppendSubmenu(u"Group By", sub);
  WindowId bar;
  // The bar's right key is empty; the bar is made only so its top sets the limit.
  uiThread_->Call([&] { bar = ui::MakeSoftKeyBar(owner_, ui::SoftKey{u"Done", 1, nullptr, true}, ui::SoftKey{}); });
  std::atomic<int> result{-1};
  // Opening one pixel above the bar's top leaves no room below, so the six-row submenu has to be
  // placed upward to fit.
  Track(menu, result, 100, ui::WindowRect(bar).top - 1);
  ASSERT_TRUE(driver_.Key(ui::key::Up));  // from the first row round to the submenu's (the last)
  ASSERT_TRUE(driver_.Key(ui::key::Right));
  std::vector<WindowId> levels;
  for (WindowId t : ui::TopLevelWindows())
    if (ui::ClassName(t) == ui::kMenuClass) levels.push_back(t);
  ASSERT_EQ(levels.size(), 2u);
  for (WindowId level : levels) EXPECT_LE(ui::WindowRect(level).bottom, ui::WindowRect(bar).top);
  // The first Escape closes the submenu and the second cancels the parent.
  ASSERT_TRUE(driver_.Key(ui::key::Escape));
  ASSERT_TRUE(driver_.Key(ui::key::Escape));
  EXPECT_FALSE(ui::FindTopLevel(ui::kMenuClass));
}

// The input panel is a keyboard: a tap types into the focused edit (a
// capital after Shift), Backspace deletes, and the panel never takes the focus.
TEST_F(ControlsTest, TheInputPanelTypesIntoTheFocusedEdit) {
  WindowId edit;
  uiThread_->Call([&] {
    edit = ui::MakeEdit(owner_, ui::Rect{0, 0, 200, 24}, 7, 0);
    ui::SetFocusTo(edit);
    ui::ShowInputPanel(true);
  });
  ASSERT_TRUE(driver_.WaitIdle());
  const WindowId panel = ui::FindTopLevel(ui::kInputPanelClass);
  ASSERT_TRUE(panel);
  const ui::Rect r = ui::WindowRect(panel);
  // The panel is treated as 10 columns by 4 rows; a 240-pixel-wide panel gives 24-pixel keys, so
  // column 4's centre is 108 from its left edge.
  const int kw = r.Width() / 10, kh = r.Height() / 4;
  auto tap = [&](int row, int column) {
    ASSERT_TRUE(driver_.Tap(r.left + column * kw + kw / 2, r.top + row * kh + kh / 2));
  };
  tap(3, 0);  // Shift
  tap(2, 4);  // g
  tap(1, 2);  // e
  tap(0, 6);  // 7
  tap(1, 3);  // r
  tap(2, 9);  // Backspace
  tap(3, 8);  // blank
  // Shift applied only to g, Backspace removed the r, and the blank key typed a space.
  EXPECT_EQ(ui::Text(edit), u"Ge7 ");
  EXPECT_EQ(ui::FocusedWindow(), edit);
  uiThread_->Call([] { ui::ShowInputPanel(false); });
}

}  // namespace
