// CNavBar: the strip at the top of a calendar view on touch devices: the
// view's title on a gradient, and the "gototoday", "arrowleft" and
// "arrowright" buttons at its right end. A press on a button posts the owner
// view's window kMsgViewShowToday, kMsgViewPageBack or kMsgViewPageForward; a
// press on the title posts kMsgViewPickDate. The focus goes back to the owner
// after every press and release.
//
// On devices without a touch screen the bar is a title strip only: the title
// on the gradient, no buttons, presses do nothing (the keys move the date),
// so the day or month a view shows is always on screen.
//
// The bar is a small window of its own class ("NavBar.1", not a CWindow) that
// sits right above the owner view's window in the same parent: the view's
// window starts below it, so the view lays out and hit-tests its own client
// area as it is (see CView::FitArea).
//
// Threads: the window thread only.
#pragma once

#include <string>

#include "platform/gdi/Types.h"
#include "platform/window/Window.h"

class CNavBar {
 public:
  static constexpr int kChildId = 2000;
  static constexpr char16_t kClassName[] = u"NavBar.1";

  // Sizes and button places of a bar of a given width (device pixels).
  struct Geometry {
    int barHeight = 0;    // h: the shell's bar height
    int borderLines = 1;  // black lines along the bottom
    int height = 0;       // the window: h + borderLines
    int iconSize = 16;
    int buttonWidth = 0;
    int buttonTop = 0;
    int iconOffset = 0;
    plat::gdi::Rect next;   // "arrowright"
    plat::gdi::Rect prev;   // "arrowleft"
    plat::gdi::Rect today;  // "gototoday"
  };
  // dpiX/dpiY: the screen's; shellBarHeight: the shell's bar height (0: none).
  // A title strip has no buttons (empty rectangles at the right end) and is
  // as high as titleHeight (the title font's height) and a little room.
  static Geometry Layout(int width, int dpiX, int dpiY, int shellBarHeight);
  static Geometry TitleStripLayout(int width, int dpiY, int titleHeight);
  // The icon size of the bar and the filter status icon at a resolution.
  static int IconSizeFor(int dpi);

  CNavBar() = default;
  ~CNavBar();
  CNavBar(const CNavBar&) = delete;
  CNavBar& operator=(const CNavBar&) = delete;

  // Makes the bar (hidden) in `parent` at `top`, as wide as `width`; owner:
  // the view's window that receives the bar's messages.
  bool Create(plat::ui::WindowId parent, plat::ui::WindowId owner, int left, int top, int width,
              bool titleOnly = false);
  bool TitleOnly() const { return titleOnly_; }
  void Destroy();
  plat::ui::WindowId Handle() const { return window_; }
  bool Exists() const;
  int Height() const { return geometry_.height; }
  const Geometry& Geom() const { return geometry_; }

  // Stores the title and repaints.
  void SetText(const std::u16string& text);
  const std::u16string& Text() const { return text_; }
  // Places the bar at (left, top) with the given width (its height stays).
  void Fit(int left, int top, int width);
  void Show(bool show);
  // The title's hit rectangle (the measured text at the bar's top-left corner).
  plat::gdi::Rect TitleHit() const { return titleHit_; }

 private:
  static std::intptr_t Proc(plat::ui::WindowId w, std::uint32_t message, std::uintptr_t wparam,
                            std::intptr_t lparam);
  void Paint();
  void Press(int x, int y);
  void MeasureTitle();
  Geometry LayoutFor(int width) const;

  plat::ui::WindowId window_;
  plat::ui::WindowId owner_;
  std::u16string text_;
  Geometry geometry_;
  plat::gdi::Rect titleHit_;
  bool titleOnly_ = false;
};
