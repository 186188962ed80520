/*
 * Drives an HTML view on a test UI thread. The fixture builds a 240x320 screen with a 240x300
 * parent window and a view in it. It collects the targets of followed links under a mutex, because
 * the handler runs on the UI thread while the test reads from its own thread. Show replaces the
 * page's style and text on the UI thread, then waits for the driver to go idle, so layout and
 * pixels are settled before each check. Every read of view state or screen pixels goes through
 * OnUi, which runs a function on the UI thread and returns its value.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/controls/Controls.h"
#include "platform/fs/DeviceFs.h"
#include "platform/gdi/Dc.h"
#include "platform/html/HtmlView.h"
#include "platform/imaging/Image.h"
#include "platform/imaging/Picture.h"
#include "platform/testkit/Driver.h"
#include "platform/text/Utf.h"
#include "platform/window/Window.h"
#include "support/TempDir.h"

namespace ui = plat::ui;
namespace html = plat::html;
using ui::WindowId;

namespace {

// A UI thread with a 240x320 screen, a parent window and an HTML view filling it.
class HtmlViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset runs before the UI thread is made and again after it is gone, so no screen, class
    // or window carries over between tests.
    ui::ResetForTests();
    ui_ = std::make_unique<plat::testkit::UiThread>();
    ui_->Call([this] {
      ui::MakeScreen(240, 320);
      ui::DefineClass(ui::WindowClass{u"parent", ui::DefaultProc, 0xFFFFFF});
      ui::WindowParams p;
      p.className = u"parent";
      p.style = ui::style::Visible;
      p.rect = ui::Rect{0, 0, 240, 300};
      parent_ = ui::MakeWindow(p);
      view_ = html::MakeHtmlView(parent_, ui::Rect{}, 10);
      html::SetLinkHandler(view_, [this](const std::u16string& target) {
        std::lock_guard lk(mu_);
        followed_.push_back(plat::ToUtf8(target));
      });
      ui::SetFocusTo(view_);
    });
  }
  void TearDown() override {
    // Destroy runs on the UI thread while the thread still exists; the thread itself is released
    // only afterwards.
    ui_->Call([this] { ui::Destroy(parent_); });  // the view frees its page with its window
    ui_.reset();
    ui::ResetForTests();
  }

  void Show(const std::u16string& css, const std::u16string& page) {
    ui_->Call([&] {
      // Each call builds the page fresh: clear, then the style, then the text, then the end of the
      // source.
      html::Clear(view_);
      html::AddStyle(view_, css);
      html::AddText(view_, page);
      html::EndOfSource(view_);
    });
    driver_.WaitIdle();
  }
  std::vector<std::string> Followed() {
    std::lock_guard lk(mu_);
    // exchange returns the collected targets and empties the list, so each call sees only the
    // links followed since the last call.
    return std::exchange(followed_, {});
  }
  template <typename T>
  T OnUi(const std::function<T()>& fn) {
    // T must be default-constructible. out is assigned inside the UI call and returned afterwards.
    T out{};
    ui_->Call([&] { out = fn(); });
    return out;
  }

  std::unique_ptr<plat::testkit::UiThread> ui_;
  plat::testkit::Driver driver_;
  WindowId parent_, view_;
  std::mutex mu_;
  std::vector<std::string> followed_;
};

// Forty rows of filler in a table between two links, so that the page scrolls.
std::u16string LongPage() {
  // The two links are the only anchors, so Links lists them as index 0 (first) and index 1 (last).
  // The 40 rows make the page taller than the 300-pixel view.
  std::u16string page = u"<html><body><p><a href=\"http://first.example\">first</a></p><table>";
  for (int i = 0; i < 40; ++i)
    page += u"<tr><td>Line of filler text " + plat::FromUtf8(std::to_string(i)) + u"</td></tr>";
  page += u"</table><p><a href=\"mailto:last@example.org\">last</a></p></body></html>";
  return page;
}

}  // namespace

TEST_F(HtmlViewTest, PaintsThePageWithItsStyleSheet) {
  Show(u"body { background-color:#00ff00; color:#000000; }", u"<html><body><p>Hello</p></body></html>");
  // (200,250) lies away from the text, so it shows only the body background.
  const ui::ColorRef corner = OnUi<ui::ColorRef>([] { return ui::Screen()->GetPixel(200, 250); });
  EXPECT_EQ(corner, plat::gdi::Rgb(0, 255, 0));
  // Text was drawn: some dark pixel in the first lines.
  bool dark = OnUi<bool>([] {
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 120; ++x)
        if (ui::Screen()->GetPixel(x, y) == 0 || (ui::Screen()->GetPixel(x, y) & 0xFF) < 0x60) return true;
    return false;
  });
  EXPECT_TRUE(dark);
}

TEST_F(HtmlViewTest, TappedLinkGoesToTheHandler) {
  Show(u"",
       u"<html><body><a href=\"tel:0301234567\">0301234567</a> and <a "
       u"href=\"mailto:a@b.org\">a@b.org</a></body></html>");
  // Links gives each target with its rectangle on screen. The tap goes to the centre of the second
  // rectangle.
  const auto links = OnUi<std::vector<html::LinkInfo>>([this] { return html::Links(view_); });
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(plat::ToUtf8(links[0].target), "tel:0301234567");
  const ui::Rect r = links[1].rect;
  driver_.Tap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  EXPECT_EQ(Followed(), std::vector<std::string>{"mailto:a@b.org"});
  // A tap beside the links follows nothing.
  driver_.Tap(200, 250);
  EXPECT_TRUE(Followed().empty());
}

TEST_F(HtmlViewTest, KeysFocusLinksInViewScrollAndFollow) {
  Show(u"", LongPage());
  // The page has to be taller than the view for the scrolling steps below to mean anything.
  ASSERT_GT(OnUi<int>([this] { return html::PageHeight(view_); }), 300);
  driver_.Key(ui::key::Down);  // the first link is in view: it takes the focus
  EXPECT_EQ(OnUi<int>([this] { return html::FocusedLink(view_); }), 0);
  EXPECT_EQ(OnUi<int>([this] { return html::ScrollPos(view_); }), 0);
  driver_.Key(ui::key::Return);
  EXPECT_EQ(Followed(), std::vector<std::string>{"http://first.example"});
  driver_.Key(ui::key::Down);  // no further link in view: a line down
  EXPECT_GT(OnUi<int>([this] { return html::ScrollPos(view_); }), 0);
  // End scrolls to the largest position, the page height minus the client height.
  driver_.Key(ui::key::End);
  const int bottom = OnUi<int>([this] { return html::ScrollPos(view_); });
  EXPECT_EQ(bottom, OnUi<int>([this] { return html::PageHeight(view_) - ui::ClientRect(view_).Height(); }));
  // At the bottom the last link is in view, so Down gives the focus to link 1 instead of
  // scrolling.
  driver_.Key(ui::key::Down);
  EXPECT_EQ(OnUi<int>([this] { return html::FocusedLink(view_); }), 1);
  driver_.Key(ui::key::Return);
  EXPECT_EQ(Followed(), std::vector<std::string>{"mailto:last@example.org"});
  driver_.Key(ui::key::Home);
  EXPECT_EQ(OnUi<int>([this] { return html::ScrollPos(view_); }), 0);
  driver_.Key(ui::key::Right);  // a page
  // Right moves by a page, more than 200 pixels from the top.
  EXPECT_GT(OnUi<int>([this] { return html::ScrollPos(view_); }), 200);
}

TEST_F(HtmlViewTest, StylusDragScrollsWithoutFollowingALink) {
  Show(u"", LongPage());
  const auto links = OnUi<std::vector<html::LinkInfo>>([this] { return html::Links(view_); });
  ASSERT_EQ(links.size(), 2u);
  const int x = links[0].rect.left + 2, y = links[0].rect.top + 2;
  // The press starts 100 pixels below the link's corner and moves up 40 twice before release. The
  // page scrolls by the 80-pixel drag, and no link is followed.
  ui::InjectInput({ui::InputKind::PointerDown, x, y + 100});
  ui::InjectInput({ui::InputKind::PointerMove, x, y + 60});
  ui::InjectInput({ui::InputKind::PointerMove, x, y + 20});
  ui::InjectInput({ui::InputKind::PointerUp, x, y + 20});
  driver_.WaitIdle();
  EXPECT_EQ(OnUi<int>([this] { return html::ScrollPos(view_); }), 80);
  EXPECT_TRUE(Followed().empty());
}

TEST_F(HtmlViewTest, MissingPictureIsLeftOutAndUnknownFaceFallsBack) {
  Show(u"body { font-family:NoSuchFaceAnywhere; }",
       u"<html><body><img alt=\"icon\" src=\"file://\\nowhere\\missing.png\"/><p>Text</p></body></html>");
  // A missing image and an unknown face still give a page of nonzero height.
  EXPECT_GT(OnUi<int>([this] { return html::PageHeight(view_); }), 0);
  // Clear returns false for a window that is not an HTML view.
  EXPECT_FALSE(html::Clear(parent_));  // not an HTML view
}

TEST_F(HtmlViewTest, AScrolledPageIsDrawnFromItsTopEdge) {
  Show(u"body { color:#000000; }", LongPage());
  ui_->Call([this] {
    // UpdateNow repaints at once on the UI thread, so the pixels read next belong to the scrolled
    // page.
    html::ScrollTo(view_, 300);
    ui::UpdateNow(view_);
  });
  driver_.WaitIdle();
  // Text in the first rows of the view: the lines just above the old bottom.
  const bool dark = OnUi<bool>([] {
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 200; ++x)
        if ((ui::Screen()->GetPixel(x, y) & 0xFF) < 0x60) return true;
    return false;
  });
  EXPECT_TRUE(dark);
  EXPECT_EQ(OnUi<int>([this] { return html::ScrollPos(view_); }), 300);
}

TEST_F(HtmlViewTest, ScrollingInStepsShowsWhatAFullDrawShows) {
  Show(u"body { color:#000000; }", LongPage());
  // Repaints the view, then reads every pixel of its window rectangle from the screen, row by row.
  auto capture = [this] {
    std::vector<ui::ColorRef> pixels;
    ui_->Call([&] {
      ui::UpdateNow(view_);
      const ui::Rect r = ui::WindowRect(view_);
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) pixels.push_back(ui::Screen()->GetPixel(x, y));
    });
    return pixels;
  };
  for (int pos : {40, 80, 120, 100}) {  // steps smaller than the view: only bands are drawn
    ui_->Call([&] { html::ScrollTo(view_, pos); });
  }
  const std::vector<ui::ColorRef> stepped = capture();
  ui_->Call([&] {
    html::ScrollTo(view_, 100000);  // far away: the whole view is drawn again
    html::ScrollTo(view_, 100);
  });
  // The stepped drawing at position 100 must match, pixel for pixel, the full redraw at the same
  // position.
  EXPECT_EQ(capture(), stepped);
}

TEST_F(HtmlViewTest, BackgroundPicturesOfThePageAndOfATable) {
  dmtest::TempDir dir;
  // The device file system is rooted in the temp directory, so "\\red.png" resolves there.
  plat::fs::SetRoot(dir.str());
  // Solid 8x8 pictures: opaque red, and opaque blue below.
  plat::imaging::ArgbImage red = plat::imaging::MakeImage(8, 8, 0xFFFF0000u);
  plat::imaging::ArgbImage blue = plat::imaging::MakeImage(8, 8, 0xFF0000FFu);
  ASSERT_TRUE(plat::fs::WriteFileAtomic(u"\\red.png", plat::imaging::EncodePng(red)));
  ASSERT_TRUE(plat::fs::WriteFileAtomic(u"\\blue.png", plat::imaging::EncodePng(blue)));
  Show(u"body { background-repeat:repeat; }",
       u"<html><body background=\"file://\\red.png\"><p>x</p><table background=\"file://\\blue.png\" "
       u"width=\"100\"><tr><td height=\"40\">y</td></tr></table></body></html>");
  // The page's picture tiles the view; the table's fills the table.
  EXPECT_EQ(OnUi<ui::ColorRef>([] { return ui::Screen()->GetPixel(220, 280); }), plat::gdi::Rgb(255, 0, 0));
  const int bluePixels = OnUi<int>([] {
    int n = 0;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 240; ++x) n += ui::Screen()->GetPixel(x, y) == plat::gdi::Rgb(0, 0, 255) ? 1 : 0;
    return n;
  });
  // The table is 100 wide with a 40-high cell. The bounds leave room for borders, padding and the
  // cell's text.
  EXPECT_GT(bluePixels, 80 * 30);
  EXPECT_LT(bluePixels, 100 * 50);
}

TEST_F(HtmlViewTest, ALineWithoutBlanksWrapsToTheViewsWidth) {
  const std::u16string css = u"pre { font-size:9pt; }";
  Show(css, u"<html><body><pre>x</pre></body></html>");
  // The height of a one-line page, used as the unit below. That height includes the page margins,
  // which is why the check halves it.
  const int oneLine = OnUi<int>([this] { return html::PageHeight(view_); });
  // 6,000 characters: at least a hundred lines on a screen 240 pixels wide.
  Show(css, u"<html><body><pre>" + std::u16string(6000, u'w') + u"</pre></body></html>");
  const int wrapped = OnUi<int>([this] { return html::PageHeight(view_); });
  EXPECT_GT(wrapped, 100 * oneLine / 2) << oneLine;
  // Every line is drawn inside the view: the right half of the first lines has text too.
  const bool right = OnUi<bool>([] {
    for (int y = 0; y < 40; ++y)
      for (int x = 120; x < 230; ++x)
        if ((ui::Screen()->GetPixel(x, y) & 0xFF) < 0x60) return true;
    return false;
  });
  EXPECT_TRUE(right);
}
