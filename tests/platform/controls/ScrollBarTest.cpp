#include "platform/controls/ScrollBar.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/controls/Controls.h"
#include "platform/gdi/Bitmap.h"
#include "platform/testkit/Driver.h"
#include "platform/window/Window.h"

namespace ui = plat::ui;

namespace {

// A 50x100 window with a vertical bar over a white client area, on a UI thread.
class ScrollBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::ResetForTests();
    uiThread_ = std::make_unique<plat::testkit::UiThread>();
    uiThread_->Call([this] {
      ui::MakeScreen(240, 320, 0x000000);
      ui::DefineClass(ui::WindowClass{u"scrolled",
                                      [](ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
                                        return ui::DefaultProc(w, m, wp, lp);
                                      },
                                      0xFFFFFF});
      ui::WindowParams p;
      p.className = u"scrolled";
      p.style = ui::style::Visible | ui::style::VScroll;
      p.rect = ui::Rect{0, 0, 50, 100};
      window_ = ui::MakeWindow(p);
    });
  }
  void TearDown() override {
    uiThread_.reset();
    ui::ResetForTests();
  }

  ui::ColorRef Pixel(int x, int y) {
    ui::ColorRef c = 0;
    uiThread_->Call([&] { c = ui::Screen()->GetPixel(x, y); });
    return c;
  }

  std::unique_ptr<plat::testkit::UiThread> uiThread_;
  ui::WindowId window_;
};

TEST_F(ScrollBarTest, TheWindowSystemDrawsItsBarsWithTheControlsPainter) {
  // Range 400, page 100: a thumb of a quarter of the 100-pixel track, moved
  // to the bottom by the position.
  uiThread_->Call([&] {
    ui::SetScroll(window_, ui::Bar::Vertical, ui::ScrollState{0, 399, 100, 300, 0});
    ui::UpdateNow(window_);
  });
  const int barX = 50 - ui::kScrollBarWidth;
  EXPECT_EQ(Pixel(barX + 4, 5), ui::kScrollTrackColor);       // track above the thumb
  EXPECT_EQ(Pixel(barX + 4, 90), ui::kScrollThumbColor);      // inside the thumb
  EXPECT_EQ(Pixel(barX, 90), ui::kScrollTrackColor);          // the thumb's one-pixel edge
  EXPECT_EQ(Pixel(barX - 1, 90), 0xFFFFFFu);                  // the client area is the window's
}

TEST_F(ScrollBarTest, PaintsTrackAndThumbOfTheParts) {
  plat::gdi::Bitmap bitmap(20, 40);
  {
    plat::gdi::Dc dc(bitmap);
    dc.FillRect(ui::Rect{0, 0, 20, 40}, 0x000000);
    ui::PaintScrollBar(dc, ui::ScrollBarParts{ui::Bar::Vertical, ui::Rect{10, 0, 18, 40}, ui::Rect{10, 10, 18, 20}});
  }
  EXPECT_EQ(bitmap.GetPixel(9, 15), 0x000000u);  // left of the track
  EXPECT_EQ(bitmap.GetPixel(10, 5), ui::kScrollTrackColor);
  EXPECT_EQ(bitmap.GetPixel(10, 15), ui::kScrollTrackColor);  // thumb drawn one pixel in
  EXPECT_EQ(bitmap.GetPixel(14, 15), ui::kScrollThumbColor);
  EXPECT_EQ(bitmap.GetPixel(14, 20), ui::kScrollTrackColor);  // below the thumb
}

}  // namespace
