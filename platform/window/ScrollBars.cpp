// Scroll bars: their state, their room beside the client area, the stylus on
// them, and the call of the installed painter (the drawing belongs to the
// controls, platform/controls/ScrollBar.h).
#include <algorithm>
#include <atomic>

#include "platform/window/WindowState.h"

namespace plat::ui {

using namespace detail;

namespace {

// The installed painter. It is atomic so SetScrollBarPainter may run on any thread while
// DrawScrollBars reads it without State::mu; while it is null no bar is drawn.
std::atomic<ScrollBarPainter> g_painter{nullptr};

// ---- Scroll bar geometry (window coordinates) ----------------------------
struct BarGeometry {
  Rect track;
  Rect thumb;
};

// The track sits just outside the client area: to its right for the vertical bar, below it for the
// horizontal one. The thumb length is len*page/range, raised to kScrollBarWidth and capped at len,
// and its offset is (len-thumb)*(pos-min)/(range-page). Example: len 100, min 0, max 99, page 25
// and pos 75 give range 100, thumb 25 (if kScrollBarWidth is no more), span 75 and offset 75. The
// thumb then ends flush with the track. The products go through long long so large ranges do not
// overflow int.
BarGeometry GeometryOf(const Win& w, Bar bar) {
  BarGeometry g;
  Size c = ClientSizeOf(w);
  const ScrollState& st = w.scroll[static_cast<int>(bar)];
  bool vert = bar == Bar::Vertical;
  g.track = vert ? Rect{c.cx, 0, c.cx + kScrollBarWidth, c.cy} : Rect{0, c.cy, c.cx, c.cy + kScrollBarWidth};
  int len = vert ? g.track.Height() : g.track.Width();
  int range = st.max - st.min + 1;
  int page = std::max(1, st.page);
  int thumb = range > 0 ? std::max(kScrollBarWidth, static_cast<int>(static_cast<long long>(len) * page / range)) : len;
  thumb = std::min(thumb, len);
  int span = range - page;
  // When the page covers the whole range there is no room to move, and the thumb stays at the
  // track's start.
  int at = span > 0 ? static_cast<int>(static_cast<long long>(len - thumb) * (st.pos - st.min) / span) : 0;
  g.thumb = vert ? Rect{g.track.left, at, g.track.right, at + thumb}
                 : Rect{at, g.track.top, at + thumb, g.track.bottom};
  return g;
}

}  // namespace

void SetScrollBarPainter(ScrollBarPainter painter) { g_painter = painter; }

namespace detail {

// The painter runs only after State::mu is released, because the screen Dc takes the bitmap's own
// lock.
void DrawScrollBars(WindowId id) {
  const ScrollBarPainter paint = g_painter.load();
  if (!paint) return;
  State& s = S();
  Visibility v;
  gdi::Bitmap* screen;
  BarGeometry geo[2];
  bool shown[2];
  {
    std::lock_guard lk(s.mu);
    Win* w = Find(s, id);
    if (!w || !VisibleChain(s, w) || !s.screen) return;
    shown[0] = w->barShown[0];
    shown[1] = w->barShown[1];
    if (!shown[0] && !shown[1]) return;
    // The whole-window rect is used because the bars lie outside the client area that VisibilityOf
    // would otherwise give.
    v = VisibilityOf(s, *w, true);
    // The parent's clip is the parent's client; the bars lie inside the window's own rect.
    geo[0] = GeometryOf(*w, Bar::Vertical);
    geo[1] = GeometryOf(*w, Bar::Horizontal);
    screen = s.screen.get();
  }
  auto dc = MakeScreenDc(screen, v);
  for (int i = 0; i < 2; ++i) {
    if (!shown[i]) continue;
    paint(*dc, ScrollBarParts{i == 0 ? Bar::Vertical : Bar::Horizontal, geo[i].track, geo[i].thumb});
  }
  // The Dc, and with it the screen lock, is dropped before State::mu is taken again.
  dc.reset();
  std::lock_guard lk(s.mu);
  AddDamage(s, v.area);
}

// A press above or below the thumb pages once and ends the scroll. A press on the thumb starts a
// drag that remembers where in the thumb the stylus landed. Later moves and the release map the
// thumb's new start to a position. With len 100, thumbLen 25 and span 75, a thumb start of 50
// gives position 50.
void ScrollTap(WindowId w, Bar bar, Point client, InputKind kind) {
  State& s = S();
  BarGeometry g;
  ScrollState st;
  {
    std::lock_guard lk(s.mu);
    Win* win = Find(s, w);
    if (!win) return;
    g = GeometryOf(*win, bar);
    st = win->scroll[static_cast<int>(bar)];
  }
  bool vert = bar == Bar::Vertical;
  int at = vert ? client.y : client.x;
  std::uint32_t m = vert ? msg::VScroll : msg::HScroll;
  int thumbStart = vert ? g.thumb.top : g.thumb.left;
  int thumbEnd = vert ? g.thumb.bottom : g.thumb.right;
  int len = vert ? g.track.Height() : g.track.Width();
  int thumbLen = thumbEnd - thumbStart;
  int span = st.max - st.min + 1 - std::max(1, st.page);
  auto posAt = [&](int pix) {
    if (len - thumbLen <= 0 || span <= 0) return st.min;
    return st.min + static_cast<int>(static_cast<long long>(std::clamp(pix, 0, len - thumbLen)) * span / (len - thumbLen));
  };
  if (kind == InputKind::PointerDown) {
    if (at < thumbStart) {
      Send(w, m, scroll::PageUp, 0);
    } else if (at >= thumbEnd) {
      Send(w, m, scroll::PageDown, 0);
    } else {
      std::lock_guard lk(s.mu);
      s.drag = ScrollDrag{w, bar, at - thumbStart};
      // Capture is set directly, so no msg::CaptureChanged reaches the previous holder.
      s.capture = w;
      return;
    }
    Send(w, m, scroll::EndScroll, 0);
    return;
  }
  int grab;
  {
    std::lock_guard lk(s.mu);
    grab = s.drag.grab;
    if (kind == InputKind::PointerUp) {
      s.drag = ScrollDrag{};
      if (s.capture == w) s.capture = WindowId{};
    } else {
      // trackPos follows the drag so GetScroll reports it while the thumb moves; pos is left for
      // the window to set.
      if (Win* win = Find(s, w)) win->scroll[static_cast<int>(bar)].trackPos = posAt(at - grab);
    }
  }
  int pos = posAt(at - grab);
  if (kind == InputKind::PointerMove) {
    Send(w, m, MakeParam(scroll::ThumbTrack, pos), 0);
  } else {
    Send(w, m, MakeParam(scroll::ThumbPosition, pos), 0);
    Send(w, m, scroll::EndScroll, 0);
  }
}

}  // namespace detail

// ---- Scroll bars -------------------------------------------------------------------
void SetScroll(WindowId w, Bar bar, const ScrollState& state, bool redraw) {
  // The position is clamped to [min, max-page+1], with a page under 1 counted as 1. Example: min
  // 0, max 99, page 25 clamps pos 90 to 75. Showing or hiding a bar changes the client size, so
  // the tree is repainted and msg::Size goes out after the lock is released.
  State& s = S();
  bool resized = false;
  Size client;
  {
    std::lock_guard lk(s.mu);
    Win* win = Find(s, w);
    if (!win) return;
    int i = static_cast<int>(bar);
    ScrollState st = state;
    int top = std::max(st.min, st.max - std::max(st.page, 1) + 1);
    st.pos = std::clamp(st.pos, st.min, std::max(st.min, top));
    st.trackPos = std::clamp(st.trackPos, st.min, std::max(st.min, top));
    win->scroll[i] = st;
    std::uint32_t need = bar == Bar::Vertical ? style::VScroll : style::HScroll;
    bool show = (win->style & need) && st.max - st.min + 1 > st.page && st.page > 0;
    if (show != win->barShown[i]) {
      win->barShown[i] = show;
      resized = true;
      client = ClientSizeOf(*win);
      if (VisibleChain(s, win)) InvalidateTreeLocked(s, *win);
    }
  }
  if (resized) Send(w, msg::Size, 0, MakeParam(client.cx, client.cy));
  if (redraw) DrawScrollBars(w);
}

ScrollState GetScroll(WindowId w, Bar bar) {
  DM_WIN_GET(win->scroll[static_cast<int>(bar)], ScrollState{});
}

bool ScrollBarShown(WindowId w, Bar bar) { DM_WIN_GET(win->barShown[static_cast<int>(bar)], false); }

}  // namespace plat::ui
