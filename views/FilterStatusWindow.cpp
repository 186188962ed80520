/*
 * Draws and positions the small filter-state square that sits in a view's corner. Update records
 * the state, creates the child window when it is first needed, places it and shows or hides it.
 * OnPaint draws the frame and the state's icon from the image cache.
 */
#include "views/FilterStatusWindow.h"

#include "appearance/ImageCache.h"
#include "views/NavBar.h"
#include "views/ViewResources.h"

namespace ui = plat::ui;
namespace gdi = plat::gdi;

int CFilterStatusWindow::IconIndexOf(State state) {
  switch (state) {
    case State::kFilter:
      return CImageCache::IconIndex(u"filter");
    case State::kClock:
      return CImageCache::IconIndex(u"clock");
    default:
      return -1;
  }
}

int CFilterStatusWindow::IconSize() const { return CNavBar::IconSizeFor(ViewResources().dpiX); }

bool CFilterStatusWindow::Visible() const { return window_ && ui::IsVisible(window_); }

void CFilterStatusWindow::Place(WindowId view) {
  if (!window_ || !view) return;
  const Rect client = ui::ClientRect(view);
  // 3 pixels on each side around the icon: a white border, a black frame and a white inner frame.
  // A 16-pixel icon in a 200x100 client gives the rectangle (177,77,199,99).
  const int side = IconSize() + 6;
  SetPosition(Rect{client.right - 1 - side, client.bottom - 1 - side, client.right - 1, client.bottom - 1});
}

void CFilterStatusWindow::Update(WindowId view, State state) {
  const bool changed = state != state_;
  // The state is recorded even when the window is hidden or cannot be made yet, so Shown() reports
  // the last request.
  state_ = state;
  if (state == State::kNone) {
    if (window_) ui::Show(window_, false);
    return;
  }
  if (!window_) {
    if (!view) return;
    if (!Create(kClassName, u"", ui::style::Child, ui::exstyle::Topmost | ui::exstyle::NoActivate, Rect{},
                view))
      return;
  }
  Place(view);
  // Repainting is needed only when the icon changes or the square was hidden.
  if (changed || !ui::IsVisible(window_)) ui::Invalidate(window_);
  ui::Show(window_, true);
}

void CFilterStatusWindow::OnPaint(gdi::Dc& dc, const Rect&) {
  SetHandled(0);
  const Rect r = ui::ClientRect(window_);
  dc.FillRect(r, gdi::kWhite);
  dc.FrameRect(r.Deflate(1, 1), gdi::kBlack);
  dc.FrameRect(r.Deflate(2, 2), gdi::kWhite);
  const CViewResources& res = ViewResources();
  const int index = IconIndexOf(state_);
  // Without an image cache, or for kNone, only the frame is drawn.
  if (!res.images || index < 0) return;
  const int size = IconSize();
  if (auto icon = res.images->Icon(index, size)) dc.DrawIcon(*icon, r.left + 3, r.top + 3, size, size);
}
