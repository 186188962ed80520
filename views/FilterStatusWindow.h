// CFilterStatusWindow: the small square in a view's bottom-right corner that
// shows the "clock" icon while the time-based category filter is in force
// and the "filter" icon while the view's own category filter is; it is hidden
// otherwise. Each view owns one, made on first need (CView::UpdateFilterStatus).
//
// Threads: the window thread only.
#pragma once

#include "views/WindowBase.h"

class CFilterStatusWindow : public CWindow {
 public:
  static constexpr char16_t kClassName[] = u"FilterStatWnd";

  // What the square shows.
  enum class State { kNone, kFilter, kClock };

  // The icon index of a state in the image cache ("filter", "clock"); -1 for none.
  static int IconIndexOf(State state);

  // Shows the state in the corner of `view` (making the window on first need
  // with anything to show); kNone hides it.
  void Update(WindowId view, State state);
  // Keeps the square in the view's bottom-right corner, one pixel from the edges.
  void Place(WindowId view);
  State Shown() const { return state_; }
  bool Visible() const;
  int IconSize() const;

 protected:
  void OnPaint(plat::gdi::Dc& dc, const Rect& rect) override;
  void OnEraseBkgnd(plat::gdi::Dc* dc) override { SetHandled(1); }

 private:
  State state_ = State::kNone;
};
