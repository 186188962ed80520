/*
 * Lays out, paints and handles presses for a small strip window that shows a view's title on a
 * gradient and, unless it is title-only, three buttons at its right end. Create and Fit compute a
 * Geometry from the width and the screen's resolutions, MeasureTitle sets the title's hit
 * rectangle, and Paint and Press read both. The window's user data holds the CNavBar pointer, so
 * Proc can route paint and mouse messages to the object.
 */
#include "views/NavBar.h"

#include <algorithm>

#include "appearance/ImageCache.h"
#include "base/FontSet.h"
#include "base/WindowMessages.h"
#include "platform/controls/SoftKeyBar.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Dpi.h"
#include "platform/gdi/Text.h"
#include "platform/window/Messages.h"
#include "views/ViewResources.h"

namespace ui = plat::ui;
namespace gdi = plat::gdi;

// A resolution of exactly 131 gets 22-pixel icons; any lower one gets 16 and any higher one 32.
int CNavBar::IconSizeFor(int dpi) {
  if (dpi == 131) return 22;
  return dpi < 131 ? 16 : 32;
}

CNavBar::Geometry CNavBar::Layout(int width, int dpiX, int dpiY, int shellBarHeight) {
  Geometry g;
  g.barHeight = shellBarHeight > 0 ? shellBarHeight : gdi::ScaleForDpi(22, dpiY);
  g.borderLines = dpiY > 131 ? 2 : 1;
  g.height = g.barHeight + g.borderLines;
  g.iconSize = IconSizeFor(dpiX);
  // The button is the icon plus a scaled two-pixel margin on each side, but never taller than the
  // bar; buttonTop centres it in the bar and iconOffset centres the icon in it.
  g.buttonWidth = std::min(g.iconSize + 2 * gdi::ScaleForDpi(2, dpiX), g.barHeight);
  g.buttonTop = (g.barHeight - g.buttonWidth) / 2;
  g.iconOffset = (g.buttonWidth - g.iconSize) / 2;
  // The right edge is the last column (width - 1); rectangles are half-open.
  const int edge = width - 1;
  // The next button ends at width - 2 (half-open). For example, width 240 and buttonWidth 20 give
  // next = [220, 238); with a step of 22, prev starts at 198 and today at 176.
  g.next = gdi::Rect{edge - g.buttonWidth + 1, g.buttonTop, edge - 2 + 1, g.buttonTop + g.buttonWidth};
  const int step = g.buttonWidth + gdi::ScaleForDpi(2, dpiX);
  g.prev = g.next.Offset(-step, 0);
  g.today = g.prev.Offset(-step, 0);
  return g;
}

CNavBar::Geometry CNavBar::TitleStripLayout(int width, int dpiY, int titleHeight) {
  Geometry g;
  g.barHeight = std::max(titleHeight, 1) + 2 * gdi::ScaleForDpi(1, dpiY);
  g.borderLines = dpiY > 131 ? 2 : 1;
  g.height = g.barHeight + g.borderLines;
  g.buttonWidth = 0;
  // Empty rectangles at the right edge hit nothing, and the title's paint area runs up to
  // today.left, which here is the full width.
  g.next = g.prev = g.today = gdi::Rect{width, 0, width, 0};
  return g;
}

CNavBar::Geometry CNavBar::LayoutFor(int width) const {
  const CViewResources& res = ViewResources();
  if (!titleOnly_) return Layout(width, res.dpiX, res.dpiY, ui::SoftKeyBarHeight());
  // Without a title font the strip is sized for a scaled 12-pixel title.
  int titleHeight = gdi::ScaleForDpi(12, res.dpiY);
  if (CFontSet* fonts = ItemFontSet())
    if (const gdi::FontPtr font = fonts->TitleFont()) titleHeight = font->Metrics().height;
  return TitleStripLayout(width, res.dpiY, titleHeight);
}

CNavBar::~CNavBar() { Destroy(); }

bool CNavBar::Exists() const { return window_ && ui::Exists(window_); }

bool CNavBar::Create(ui::WindowId parent, ui::WindowId owner, int left, int top, int width, bool titleOnly) {
  if (Exists()) return true;
  if (!ui::IsClassDefined(kClassName) && !ui::DefineClass(ui::WindowClass{kClassName, &CNavBar::Proc}))
    return false;
  owner_ = owner;
  titleOnly_ = titleOnly;
  // The height comes from the geometry, so it is computed before the window is made.
  geometry_ = LayoutFor(width);
  ui::WindowParams p;
  p.className = kClassName;
  p.style = ui::style::Child;
  p.rect = gdi::Rect{left, top, left + width, top + geometry_.height};
  p.parent = parent;
  p.controlId = kChildId;
  p.createParam = reinterpret_cast<std::intptr_t>(this);
  window_ = ui::MakeWindow(p);
  if (!window_) return false;
  // Until this is set, Proc finds no bar and passes every message to the default procedure.
  ui::SetUserData(window_, reinterpret_cast<std::intptr_t>(this));
  MeasureTitle();
  return true;
}

void CNavBar::Destroy() {
  if (Exists()) {
    // Clearing the user data first sends messages that arrive during destruction to the default
    // procedure rather than to this object, which the destructor may be tearing down.
    ui::SetUserData(window_, 0);
    ui::Destroy(window_);
  }
  window_ = {};
}

void CNavBar::SetText(const std::u16string& text) {
  if (text == text_) return;
  text_ = text;
  MeasureTitle();
  if (Exists()) ui::Invalidate(window_);
}

void CNavBar::Fit(int left, int top, int width) {
  if (!Exists()) return;
  // The button places hang on the right edge, so a new width needs a new layout.
  geometry_ = LayoutFor(width);
  ui::Place(window_, gdi::Rect{left, top, left + width, top + geometry_.height});
  MeasureTitle();
  ui::Invalidate(window_);
}

void CNavBar::Show(bool show) {
  if (Exists()) ui::Show(window_, show);
}

void CNavBar::MeasureTitle() {
  // An empty title leaves the hit rectangle empty, so no press picks a date. Otherwise a 1×1
  // scratch bitmap gives a device context for measuring with the title font.
  titleHit_ = {};
  if (text_.empty()) return;
  gdi::Bitmap scratch(1, 1);
  gdi::Dc dc(scratch);
  if (CFontSet* fonts = ItemFontSet()) dc.SelectFont(fonts->TitleFont());
  const gdi::Size size = dc.TextExtent(text_);
  titleHit_ = gdi::Rect{0, 0, size.cx, size.cy};
}

void CNavBar::Paint() {
  ui::PaintScope scope(window_);
  gdi::Dc& dc = scope.dc();
  const gdi::Rect client = ui::ClientRect(window_);
  const CViewResources& res = ViewResources();
  const Geometry& g = geometry_;
  dc.FillGradient(client, res.Colour(u"Opt.TitleBar1"), res.Colour(u"Opt.TitleBar2"),
                  gdi::GradientDirection::Horizontal);
  for (int i = 0; i < g.borderLines; ++i)
    dc.FillRect(gdi::Rect{client.left, client.bottom - 1 - i, client.right, client.bottom - i}, gdi::kBlack);
  if (res.images && !titleOnly_) {
    const struct {
      const char16_t* name;
      const gdi::Rect* button;
    } buttons[] = {{u"gototoday", &g.today}, {u"arrowleft", &g.prev}, {u"arrowright", &g.next}};
    for (const auto& b : buttons) {
      if (auto icon = res.images->Icon(CImageCache::IconIndex(b.name), g.iconSize))
        dc.DrawIcon(*icon, b.button->left + g.iconOffset, b.button->top + g.iconOffset, g.iconSize, g.iconSize);
    }
  }
  if (!text_.empty()) {
    if (CFontSet* fonts = ItemFontSet()) dc.SelectFont(fonts->TitleFont());
    dc.SetTextColor(res.Colour(u"Opt.TitleBarTxt"));
    dc.SetBkMode(gdi::BkMode::Transparent);
    // The title stops a scaled two pixels left of the today button and above the border lines, and
    // is cut with an ellipsis when it does not fit.
    const gdi::Rect area{client.left + res.ScaleX(2), client.top, g.today.left - res.ScaleX(2), g.barHeight - 1};
    dc.DrawText(text_, area, gdi::TextFlags::SingleLine | gdi::TextFlags::VCenter | gdi::TextFlags::EndEllipsis);
  }
}

void CNavBar::Press(int x, int y) {
  if (titleOnly_) return;
  const gdi::Point at{x, y};
  std::uint32_t message = 0;
  // The buttons are tested before the title, so an overlap goes to the button; message 0 means
  // nothing was hit and nothing is posted.
  if (geometry_.next.Contains(at)) message = kMsgViewPageForward;
  else if (geometry_.prev.Contains(at)) message = kMsgViewPageBack;
  else if (geometry_.today.Contains(at)) message = kMsgViewShowToday;
  else if (titleHit_.Contains(at)) message = kMsgViewPickDate;
  if (message && owner_) ui::Post(owner_, message, 0, 0);
}

std::intptr_t CNavBar::Proc(ui::WindowId w, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  auto* bar = reinterpret_cast<CNavBar*>(ui::UserData(w));
  if (!bar) return ui::DefaultProc(w, message, wparam, lparam);
  switch (message) {
    case ui::msg::Paint:
      bar->Paint();
      return 0;
    case ui::msg::EraseBackground:
      // Paint covers the whole client with the gradient, so erasing is reported as done.
      return 1;
    case ui::msg::LButtonDown:
      bar->Press(ui::SignedLow(lparam), ui::SignedHigh(lparam));
      // The focus returns to the owner if it still exists, so the owner rather than the bar gets
      // the keys.
      if (bar->owner_ && ui::Exists(bar->owner_)) ui::SetFocusTo(bar->owner_);
      return 0;
    case ui::msg::LButtonUp:
      if (bar->owner_ && ui::Exists(bar->owner_)) ui::SetFocusTo(bar->owner_);
      return 0;
    default:
      return ui::DefaultProc(w, message, wparam, lparam);
  }
}
