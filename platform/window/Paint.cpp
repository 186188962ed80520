// Invalidation and paint, screen Dcs and the screen itself.
#include <algorithm>
#include <cstdlib>

#include "platform/window/WindowState.h"

namespace plat::ui {
namespace detail {

// The area is the client (or whole-window) rectangle in screen coordinates, clipped to the screen
// and to each ancestor's client area. The excluded list holds the screen rectangles of visible
// children. It also holds the visible siblings that follow this window in its own sibling list,
// and those that follow each ancestor in theirs.
Visibility VisibilityOf(State& s, const Win& w, bool wholeWindow) {
  Visibility v;
  v.origin = OriginOf(s, w);
  v.area = wholeWindow ? ScreenRectOf(s, w) : ScreenClientOf(s, w);
  if (s.screen) v.area = v.area.Intersect(Rect{0, 0, s.screen->Width(), s.screen->Height()});
  for (WindowId c : w.children) {
    const Win* cw = Find(s, c);
    if (cw && cw->visible) v.excluded.push_back(ScreenRectOf(s, *cw));
  }
  const Win* node = &w;
  for (;;) {
    auto& sib = SiblingsOf(s, *node);
    // A window missing from its sibling list excludes nothing at that level, but the walk still
    // climbs.
    auto pos = std::find(sib.begin(), sib.end(), node->id);
    if (pos != sib.end()) {
      for (auto it = pos + 1; it != sib.end(); ++it) {
        const Win* o = Find(s, *it);
        if (o && o->visible) v.excluded.push_back(ScreenRectOf(s, *o));
      }
    }
    const Win* parent = Find(s, node->parent);
    if (!parent) break;
    v.area = v.area.Intersect(ScreenClientOf(s, *parent));
    node = parent;
  }
  return v;
}

namespace {

gdi::Bitmap& NoSurface() {
  // Created once and never freed, so a Dc made over it stays usable for the life of the program.
  static gdi::Bitmap* none = new gdi::Bitmap();
  return *none;
}

}  // namespace

std::unique_ptr<gdi::Dc> MakeScreenDc(gdi::Bitmap* screen, const Visibility& v) {
  // With no screen or an empty visible area, the Dc is made over the empty bitmap.
  if (!screen || v.area.IsEmpty()) {
    auto dc = std::make_unique<gdi::Dc>(NoSurface());
    return dc;
  }
  gdi::DcOptions opt;
  opt.origin = v.origin;
  opt.area = v.area;
  opt.lock = true;
  auto dc = std::make_unique<gdi::Dc>(*screen, opt);
  // Excluded rectangles are in screen coordinates and are shifted into the Dc's frame. With origin
  // (10,20), a child at screen (30,40) becomes (20,20).
  for (const Rect& r : v.excluded) dc->ExcludeClip(r.Offset(-v.origin.x, -v.origin.y));
  return dc;
}

void AddDamage(State& s, const Rect& r) {
  if (r.IsEmpty()) return;
  // Damage is kept as a single bounding rectangle. KickInput wakes the input thread so Take can
  // present it.
  s.damage = s.damage.Union(r);
  KickInput(s);
}

void InvalidateScreenArea(State& s, const Rect& area) {
  if (area.IsEmpty()) return;
  for (auto& [id, wp] : s.wins) {
    Win& w = *wp;
    // Windows being destroyed, or hidden anywhere up their chain, are skipped.
    if (w.destroying || !VisibleChain(s, &w)) continue;
    Rect cr = ScreenClientOf(s, w);
    Rect hit = cr.Intersect(area);
    if (hit.IsEmpty()) {
      // Only the scroll bars are hit: a paint redraws them.
      if ((w.barShown[0] || w.barShown[1]) && !ScreenRectOf(s, w).Intersect(area).IsEmpty()) {
        w.invalid = w.invalid.Union(Rect{0, 0, 1, 1});
        Kick(s, *w.queue);
      }
      continue;
    }
    Point o = OriginOf(s, w);
    // The hit is stored in client coordinates and forces a background erase.
    w.invalid = w.invalid.Union(hit.Offset(-o.x, -o.y));
    w.erase = true;
    Kick(s, *w.queue);
  }
}

void Expose(const Rect& area) {
  State& s = S();
  gdi::Bitmap* screen;
  ColorRef desktop;
  {
    std::lock_guard lk(s.mu);
    screen = s.screen.get();
    desktop = s.desktop;
  }
  // The desktop colour is painted outside the lock. Damage and invalidation follow, so overlapping
  // windows repaint over it.
  if (screen && !area.IsEmpty()) {
    gdi::DcOptions opt;
    opt.lock = true;
    gdi::Dc dc(*screen, opt);
    dc.FillRect(area, desktop);
  }
  std::lock_guard lk(s.mu);
  AddDamage(s, area);
  InvalidateScreenArea(s, area);
}

void InvalidateTreeLocked(State& s, Win& w) {
  // The caller holds s.mu. The whole client area of the window and of every descendant becomes
  // invalid with erase set.
  Size c = ClientSizeOf(w);
  w.invalid = Rect{0, 0, c.cx, c.cy};
  w.erase = true;
  Kick(s, *w.queue);
  for (WindowId ch : w.children)
    if (Win* cw = Find(s, ch)) InvalidateTreeLocked(s, *cw);
}

}  // namespace detail

using namespace detail;

// ---- Painting -----------------------------------------------------------------
void Invalidate(WindowId w, const Rect* rect, bool erase) {
  State& s = S();
  std::lock_guard lk(s.mu);
  Win* win = Find(s, w);
  if (!win || win->destroying) return;
  Size c = ClientSizeOf(*win);
  Rect all{0, 0, c.cx, c.cy};
  // The rectangle is in client coordinates and clipped to the client area; null means all of it.
  // erase only accumulates here, and Validate or PaintScope clears it.
  Rect r = rect ? rect->Intersect(all) : all;
  if (r.IsEmpty()) return;
  win->invalid = win->invalid.Union(r);
  win->erase = win->erase || erase;
  Kick(s, *win->queue);
}

void Validate(WindowId w) {
  State& s = S();
  std::lock_guard lk(s.mu);
  if (Win* win = Find(s, w)) {
    win->invalid = Rect{};
    win->erase = false;
  }
}

Rect InvalidRect(WindowId w) {
  State& s = S();
  std::lock_guard lk(s.mu);
  Win* win = Find(s, w);
  return win ? win->invalid : Rect{};
}

void UpdateNow(WindowId w) {
  if (InvalidRect(w).IsEmpty()) return;
  // Paints synchronously on the calling thread without going through the queue.
  Dispatch(Message{w, msg::Paint, 0, 0, Now()});
}

PaintScope::PaintScope(WindowId w) : window_(w) {
  State& s = S();
  Visibility v;
  gdi::Bitmap* screen = nullptr;
  bool erase = false;
  {
    std::lock_guard lk(s.mu);
    Win* win = Find(s, w);
    if (win) {
      // The invalid rectangle and erase flag are taken and cleared under the lock, so a later
      // Paint does not repeat them. A hidden window is cleared as well, but gets a Dc over the
      // empty bitmap.
      rect_ = win->invalid;
      erase = win->erase;
      win->invalid = Rect{};
      win->erase = false;
      if (VisibleChain(s, win)) {
        v = VisibilityOf(s, *win);
        screen = s.screen.get();
      }
    }
  }
  dc_ = MakeScreenDc(screen, v);
  if (!rect_.IsEmpty()) dc_->IntersectClip(rect_);
  else dc_->IntersectClip(Rect{0, 0, 0, 0});
  if (erase && !rect_.IsEmpty()) {
    // The Dc pointer travels in wparam, and erased_ records whether the handler returned nonzero.
    erased_ = Send(w, msg::EraseBackground, reinterpret_cast<std::uintptr_t>(dc_.get()), 0) != 0;
  }
  if (screen && !v.area.IsEmpty()) {
    std::lock_guard lk(s.mu);
    // Only the part that was invalid, moved to screen coordinates, is counted as damage.
    AddDamage(s, v.area.Intersect(rect_.Offset(v.origin.x, v.origin.y)));
  }
}

PaintScope::~PaintScope() { dc_.reset(); }

std::unique_ptr<gdi::Dc> WindowDc(WindowId w) {
  State& s = S();
  Visibility v;
  gdi::Bitmap* screen = nullptr;
  {
    std::lock_guard lk(s.mu);
    Win* win = Find(s, w);
    if (win && VisibleChain(s, win)) {
      v = VisibilityOf(s, *win);
      screen = s.screen.get();
    }
  }
  auto dc = MakeScreenDc(screen, v);
  if (screen) {
    std::lock_guard lk(s.mu);
    // The whole visible area is counted as damage, because what the caller will draw is unknown.
    AddDamage(s, v.area);
  }
  return dc;
}

void MakeScreen(int width, int height, ColorRef desktop) {
  State& s = S();
  // The bitmap is built and filled before the lock is taken. Afterwards the whole screen is
  // damaged and every visible top-level tree repaints.
  auto bmp = std::make_unique<gdi::Bitmap>(width, height);
  bmp->Fill(desktop);
  std::lock_guard lk(s.mu);
  s.screen = std::move(bmp);
  s.desktop = desktop;
  s.damage = Rect{0, 0, width, height};
  for (auto& [id, w] : s.wins)
    if (!w->parent && VisibleChain(s, w.get())) InvalidateTreeLocked(s, *w);
}

namespace {

// One side of a top-level window after the screen's side went from `was` to
// `now` (see ResizeScreen). An edge within an eighth of the screen from the
// far side counts as touching it (bars above a bottom bar); a window with
// equal margins on both sides is centred.
void RefitSide(int& low, int& high, int was, int now) {
  // With the screen going from 800 to 600 (d = −200), a window at 600..800 touches the far side
  // and moves to 400..600. A centred window at 200..600 shifts by d/2 to 100..500. A window at
  // 0..800 keeps its low edge and ends at 600.
  const int d = now - was;
  const bool atLow = low <= 0;
  const bool atHigh = high >= was - was / 8;
  const bool centred = !atLow && std::abs(low - (was - high)) <= 1;
  if (atLow && atHigh) {
    high += d;
  } else if (atHigh && !centred) {
    low += d;
    high += d;
  } else if (!atLow) {
    low += d / 2;
    high += d / 2;
  }
  // A side pushed past the new edge is slid back inside. A width that collapses becomes 1.
  if (high > now) {
    low -= high - now;
    high = now;
  }
  if (low < 0) low = 0;
  if (high <= low) high = low + 1;
}

}  // namespace

void ResizeScreen(int width, int height) {
  State& s = S();
  std::vector<std::pair<WindowId, Rect>> places;
  {
    std::lock_guard lk(s.mu);
    // Non-positive sizes, an unchanged size, or a bitmap that fails to allocate leave everything
    // as it was.
    if (!s.screen || width <= 0 || height <= 0) return;
    const Size was{s.screen->Width(), s.screen->Height()};
    if (was.cx == width && was.cy == height) return;
    auto bmp = std::make_unique<gdi::Bitmap>(width, height);
    if (!bmp->Valid()) return;
    bmp->Fill(s.desktop);
    // The old bitmap is kept alive, so a pointer that Screen() returned earlier still refers to a
    // live bitmap.
    s.retiredScreens.push_back(std::move(s.screen));
    s.screen = std::move(bmp);
    s.damage = Rect{0, 0, width, height};
    for (WindowId t : s.tops) {
      Win* w = Find(s, t);
      if (!w) continue;
      Rect r = w->rect;
      RefitSide(r.left, r.right, was.cx, width);
      RefitSide(r.top, r.bottom, was.cy, height);
      places.emplace_back(t, r);
    }
    for (auto& [id, w] : s.wins)
      if (!w->parent && VisibleChain(s, w.get())) InvalidateTreeLocked(s, *w);
    KickInput(s);
  }
  // The new places are computed under the lock, but Place and Post run after it is released. Each
  // top-level window then gets SettingChange with kSettingScreenSize.
  for (const auto& [w, r] : places) Place(w, r);
  for (const auto& [w, r] : places) Post(w, msg::SettingChange, kSettingScreenSize, 0);
}

Size ScreenSize() {
  State& s = S();
  std::lock_guard lk(s.mu);
  return s.screen ? Size{s.screen->Width(), s.screen->Height()} : Size{};
}

gdi::Bitmap* Screen() {
  State& s = S();
  std::lock_guard lk(s.mu);
  return s.screen.get();
}

Rect TakeScreenDamage() {
  State& s = S();
  std::lock_guard lk(s.mu);
  // Each damaged area is handed out once, because taking it clears it.
  Rect d = s.damage;
  s.damage = Rect{};
  return d;
}

}  // namespace plat::ui
