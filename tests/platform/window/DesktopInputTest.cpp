// The screen changing size, the wheel, the page keys and the key filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/testkit/Driver.h"
#include "platform/window/Window.h"

namespace ui = plat::ui;
using ui::Rect;
using ui::WindowId;

namespace {

class DesktopInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::ResetForTests();
    ui::MakeScreen(480, 640);
  }
  void TearDown() override { ui::ResetForTests(); }

  // A top-level window of a class that records the sizes and setting changes it gets.
  WindowId Top(const Rect& r, std::uint32_t style = ui::style::Popup | ui::style::Visible) {
    ui::WindowParams p;
    p.className = u"rec";
    p.style = style;
    p.rect = r;
    return ui::MakeWindow(p);
  }
  void DefineRecorder() {
    ui::DefineClass(ui::WindowClass{
        u"rec", [this](WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) -> std::intptr_t {
          {
            std::lock_guard lk(mu_);
            if (m == ui::msg::SettingChange && wp == ui::kSettingScreenSize) changed_.push_back(w.value);
            if (m == ui::msg::VScroll) scrolls_.push_back(static_cast<int>(ui::LowWord(wp)));
            if (m == ui::msg::MouseWheel) wheels_.push_back(ui::WheelNotches(wp));
            if (m == ui::msg::KeyDown) keys_.push_back(static_cast<std::uint32_t>(wp));
          }
          return ui::DefaultProc(w, m, wp, lp);
        }});
  }

  std::mutex mu_;
  std::vector<std::uint32_t> changed_;
  std::vector<int> scrolls_;
  std::vector<int> wheels_;
  std::vector<std::uint32_t> keys_;
};

TEST_F(DesktopInputTest, ResizeKeepsWindowsToTheEdgesTheyTouch) {
  plat::testkit::UiThread uiThread;
  WindowId full, bar, box, corner;
  uiThread.Call([&] {
    DefineRecorder();
    full = Top(Rect{0, 0, 480, 588});      // a view's frame above the bar
    bar = Top(Rect{0, 588, 480, 640});     // the soft-key bar
    box = Top(Rect{40, 200, 440, 400});    // a centred box
    corner = Top(Rect{0, 0, 100, 50});     // at the top left, small
  });
  ASSERT_TRUE(ui::WaitInputIdle());
  ui::ResizeScreen(1280, 800);
  ASSERT_TRUE(ui::WaitInputIdle());
  EXPECT_EQ(ui::ScreenSize(), (ui::Size{1280, 800}));
  ASSERT_NE(ui::Screen(), nullptr);
  EXPECT_EQ(ui::Screen()->Width(), 1280);
  EXPECT_EQ(ui::WindowRect(full), (Rect{0, 0, 1280, 748}));
  EXPECT_EQ(ui::WindowRect(bar), (Rect{0, 748, 1280, 800}));
  EXPECT_EQ(ui::WindowRect(box), (Rect{440, 280, 840, 480}));
  EXPECT_EQ(ui::WindowRect(corner), (Rect{0, 0, 100, 50}));
  {
    std::lock_guard lk(mu_);
    EXPECT_EQ(changed_.size(), 4u);
  }
  // Smaller than a window: it is moved and cut to the screen.
  ui::ResizeScreen(360, 720);
  ASSERT_TRUE(ui::WaitInputIdle());
  EXPECT_EQ(ui::WindowRect(full), (Rect{0, 0, 360, 668}));
  EXPECT_EQ(ui::WindowRect(bar), (Rect{0, 668, 360, 720}));
  EXPECT_EQ(ui::WindowRect(box), (Rect{0, 240, 360, 440}));
  // Back to the start, and the same size again changes nothing.
  ui::ResizeScreen(480, 640);
  ASSERT_TRUE(ui::WaitInputIdle());
  EXPECT_EQ(ui::WindowRect(full), (Rect{0, 0, 480, 588}));
  EXPECT_EQ(ui::WindowRect(bar), (Rect{0, 588, 480, 640}));
  std::size_t before;
  {
    std::lock_guard lk(mu_);
    before = changed_.size();
  }
  ui::ResizeScreen(480, 640);
  ui::ResizeScreen(0, 640);
  ASSERT_TRUE(ui::WaitInputIdle());
  std::lock_guard lk(mu_);
  EXPECT_EQ(changed_.size(), before);
}

TEST_F(DesktopInputTest, WheelScrollsTheWindowUnderThePointerOrItsParent) {
  plat::testkit::UiThread uiThread;
  WindowId top, list, plain;
  uiThread.Call([&] {
    DefineRecorder();
    top = Top(Rect{0, 0, 480, 640});
    ui::WindowParams p;
    p.className = u"rec";
    p.style = ui::style::Child | ui::style::Visible | ui::style::VScroll;
    p.parent = top;
    p.rect = Rect{0, 0, 480, 300};
    list = ui::MakeWindow(p);
    ui::SetScroll(list, ui::Bar::Vertical, ui::ScrollState{0, 99, 10, 0});
    p.style = ui::style::Child | ui::style::Visible;
    p.rect = Rect{0, 300, 480, 640};
    plain = ui::MakeWindow(p);
  });
  plat::testkit::Driver driver;
  // Two notches down over the list: six lines down, then the end of the scroll.
  ASSERT_TRUE(driver.Wheel(100, 100, 2));
  {
    std::lock_guard lk(mu_);
    EXPECT_EQ(scrolls_, (std::vector<int>{1, 1, 1, 1, 1, 1, 8}));
    scrolls_.clear();
    EXPECT_EQ(wheels_, (std::vector<int>{-2}));
    wheels_.clear();
  }
  // Over a window without a bar: it goes on to the parent (which has none either).
  ASSERT_TRUE(driver.Wheel(100, 400, -1));
  {
    std::lock_guard lk(mu_);
    EXPECT_TRUE(scrolls_.empty());
    EXPECT_EQ(wheels_, (std::vector<int>{1, 1}));
  }
  // The page keys page a window with a bar; other keys do not scroll.
  uiThread.Call([&] { ui::SetFocusTo(list); });
  ASSERT_TRUE(driver.Key(ui::key::PageDown));
  ASSERT_TRUE(driver.Key(ui::key::Home));
  ASSERT_TRUE(driver.Key(ui::key::Down));
  std::lock_guard lk(mu_);
  EXPECT_EQ(scrolls_, (std::vector<int>{3, 8, 6, 8}));
}

TEST_F(DesktopInputTest, TheKeyFilterTakesKeysBeforeTheirWindow) {
  plat::testkit::UiThread uiThread;
  WindowId top;
  uiThread.Call([&] {
    DefineRecorder();
    top = Top(Rect{0, 0, 480, 640});
    ui::SetFocusTo(top);
  });
  std::atomic<int> seen{0};
  ui::SetKeyFilter([&](const ui::Message& m) {
    ++seen;
    return m.id == ui::msg::KeyDown && m.wparam == 'N' && ui::IsKeyDown(ui::key::Control);
  });
  plat::testkit::Driver driver;
  ASSERT_TRUE(driver.KeyWith({ui::key::Control}, 'N'));
  ASSERT_TRUE(driver.Key('N'));
  ui::SetKeyFilter(nullptr);
  EXPECT_GT(seen.load(), 0);
  std::lock_guard lk(mu_);
  // Control down, N (taken) ... then the plain N reaches the window.
  EXPECT_EQ(std::count(keys_.begin(), keys_.end(), static_cast<std::uint32_t>('N')), 1);
}

TEST(DesktopScriptTest, WheelAndResizeSteps) {
  std::vector<plat::testkit::Step> steps;
  std::string error;
  ASSERT_TRUE(plat::testkit::ParseScript("wheel 3\nwheel -2 10 20\nresize 1280 800\nkey pagedown\nkey help\n"
                                         "key ctrl+comma\n",
                                         steps, error))
      << error;
  ASSERT_EQ(steps.size(), 6u);
  EXPECT_EQ(steps[0].kind, plat::testkit::Step::Kind::Wheel);
  EXPECT_EQ(steps[0].notches, 3);
  EXPECT_EQ(steps[0].x, -1);
  EXPECT_EQ(steps[1].notches, -2);
  EXPECT_EQ(steps[1].x, 10);
  EXPECT_EQ(steps[1].y, 20);
  EXPECT_EQ(steps[2].kind, plat::testkit::Step::Kind::Resize);
  EXPECT_EQ(steps[2].x, 1280);
  EXPECT_EQ(steps[2].y, 800);
  EXPECT_EQ(steps[3].key, ui::key::PageDown);
  EXPECT_EQ(steps[4].key, ui::key::Help);
  EXPECT_EQ(steps[5].key, ui::key::Comma);
  for (const char* bad : {"wheel 0", "wheel x", "wheel 2 10", "resize 10 800", "resize 1280"})
    EXPECT_FALSE(plat::testkit::ParseScript(bad, steps, error)) << bad;
}

}  // namespace
