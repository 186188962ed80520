// The window tree and its geometry: classes, making and destroying windows,
// properties, showing, placing and z-order.
#include <algorithm>

#include "platform/time/Clock.h"
#include "platform/window/WindowState.h"

namespace plat::ui {
namespace detail {

// Each shown bar takes kScrollBarWidth off one side: barShown[0] (vertical) off the width,
// barShown[1] (horizontal) off the height, floored at 0. The client shares the window's top-left
// corner, so the bars sit on the right and bottom edges.
Size ClientSizeOf(const Win& w) {
  int cx = w.rect.Width() - (w.barShown[0] ? kScrollBarWidth : 0);
  int cy = w.rect.Height() - (w.barShown[1] ? kScrollBarWidth : 0);
  return Size{std::max(0, cx), std::max(0, cy)};
}

// Screen position of a window's top-left corner. Needs s.mu.
Point OriginOf(State& s, const Win& w) {
  // Child rects are measured from the parent's client, whose (0,0) is the parent's own corner, so
  // summing left and top up the chain gives the screen position. Example: a child at (5,5) in a
  // top-level window at (10,20) lands at (15,25).
  Point p{w.rect.left, w.rect.top};
  const Win* parent = Find(s, w.parent);
  while (parent) {
    p.x += parent->rect.left;
    p.y += parent->rect.top;
    parent = Find(s, parent->parent);
  }
  return p;
}

Rect ScreenRectOf(State& s, const Win& w) {
  Point o = OriginOf(s, w);
  return Rect::FromSize(o.x, o.y, w.rect.Width(), w.rect.Height());
}

Rect ScreenClientOf(State& s, const Win& w) {
  Point o = OriginOf(s, w);
  Size c = ClientSizeOf(w);
  return Rect::FromSize(o.x, o.y, c.cx, c.cy);
}

// True only when the window and every ancestor Find yields are visible, so a hidden ancestor hides
// the whole subtree.
bool VisibleChain(State& s, const Win* w) {
  while (w) {
    if (!w->visible) return false;
    w = Find(s, w->parent);
  }
  return true;
}

// The same walk for enabled: disabling a window shuts input off from all its descendants.
bool EnabledChain(State& s, const Win* w) {
  while (w) {
    if (!w->enabled) return false;
    w = Find(s, w->parent);
  }
  return true;
}

// Returns an empty id when w is unknown.
WindowId TopOf(State& s, WindowId w) {
  Win* win = Find(s, w);
  while (win && win->parent) win = Find(s, win->parent);
  return win ? win->id : WindowId{};
}

// Returns the very z-order list holding the window, which callers edit in place: the parent's
// children, or s.tops when no parent is found.
std::vector<WindowId>& SiblingsOf(State& s, const Win& w) {
  if (Win* p = Find(s, w.parent)) return p->children;
  return s.tops;
}


// Removing the id first keeps it from appearing twice. A plain top-level window goes just under
// the first topmost window so topmost ones stay above it; children and topmost windows go to the
// end. Example: [A, T, U] with T and U topmost, plus B, gives [A, B, T, U].
void InsertTop(State& s, std::vector<WindowId>& list, Win& w) {
  list.erase(std::remove(list.begin(), list.end(), w.id), list.end());
  if (!w.parent && !(w.ex & exstyle::Topmost)) {
    auto it = std::find_if(list.begin(), list.end(), [&](WindowId o) {
      const Win* ow = Find(s, o);
      return ow && (ow->ex & exstyle::Topmost);
    });
    list.insert(it, w.id);
  } else {
    list.push_back(w.id);
  }
}

// Lists are bottom first, so walking them backwards tries the uppermost window first. The first
// visible, live window whose rect holds p wins. Its children are searched only when p is in its
// client area, so a point on a scroll bar hits the window itself.
WindowId HitLocked(State& s, const std::vector<WindowId>& list, Point p) {
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    Win* w = Find(s, *it);
    if (!w || !w->visible || w->destroying) continue;
    if (!ScreenRectOf(s, *w).Contains(p)) continue;
    if (ScreenClientOf(s, *w).Contains(p)) {
      WindowId c = HitLocked(s, w->children, p);
      if (c) return c;
    }
    return w->id;
  }
  return {};
}

}  // namespace detail

using namespace detail;

// ---- Classes ----------------------------------------------------------------
bool DefineClass(const WindowClass& params) {
  // emplace never replaces, so defining a name twice returns false and the first class stays.
  if (!params.proc || params.name.empty()) return false;
  State& s = S();
  std::lock_guard lk(s.mu);
  return s.classes.emplace(params.name, params).second;
}

bool IsClassDefined(const std::u16string& name) {
  State& s = S();
  std::lock_guard lk(s.mu);
  return s.classes.count(name) != 0;
}

WindowProc ClassProc(const std::u16string& name) {
  State& s = S();
  std::lock_guard lk(s.mu);
  auto it = s.classes.find(name);
  return it == s.classes.end() ? WindowProc{} : it->second.proc;
}

// ---- Windows ----------------------------------------------------------------
WindowId MakeWindow(const WindowParams& params) {
  // The window is built and linked under the lock. msg::Create then runs without the lock; a
  // result of -1 destroys the window and returns an empty id. msg::Size follows, and Show for the
  // Visible style.
  State& s = S();
  WindowId id;
  WindowProc proc;
  bool visible;
  {
    std::lock_guard lk(s.mu);
    auto cit = s.classes.find(params.className);
    if (cit == s.classes.end()) return {};
    Win* parent = nullptr;
    if (params.parent) {
      parent = Find(s, params.parent);
      // A parent already being destroyed is refused, so nothing attaches to a dying subtree.
      if (!parent || parent->destroying) return {};
    }
    auto w = std::make_unique<Win>();
    w->id = WindowId{s.next++};
    w->cls = params.className;
    w->text = params.text;
    w->style = params.style;
    w->ex = params.exStyle;
    w->rect = params.rect;
    w->parent = parent ? params.parent : WindowId{};
    // Only top-level windows keep an owner; for a child params.owner is dropped.
    w->owner = parent ? WindowId{} : params.owner;
    w->controlId = params.controlId;
    // The window belongs to the creating thread's queue, and its procedure is called on that
    // thread.
    w->queue = MyQueue(s);
    w->proc = cit->second.proc;
    w->background = cit->second.background;
    w->visible = false;  // shown after creation
    w->enabled = !(params.style & style::Disabled);
    id = w->id;
    proc = w->proc;
    visible = (params.style & style::Visible) != 0;
    Win& ref = *w;
    s.wins[id.value] = std::move(w);
    InsertTop(s, parent ? parent->children : s.tops, ref);
    // The first top-level window fixes the input thread unless SetInputThread already has.
    if (!parent && !s.inputThreadSet) {
      s.inputThread = std::this_thread::get_id();
      s.inputThreadSet = true;
    }
  }
  {
    // The clock listener wakes loops waiting on a fixed clock.
    static std::once_flag once;
    std::call_once(once, [] { Clock::AddListener([] { ClockMoved(); }); });
  }
  std::intptr_t r = CallProc(proc, id, msg::Create, 0, reinterpret_cast<std::intptr_t>(&params));
  if (r == -1) {
    Destroy(id);
    return {};
  }
  // The Create handler may itself have destroyed the window.
  if (!Exists(id)) return {};
  Rect cr = ClientRect(id);
  Send(id, msg::Size, 0, MakeParam(cr.Width(), cr.Height()));
  if (visible) Show(id, true);
  return id;
}

bool Exists(WindowId w) {
  State& s = S();
  std::lock_guard lk(s.mu);
  Win* win = Find(s, w);
  return win && !win->destroying;
}

// Destruction runs in this order. It marks the window destroying, destroys the top-level windows
// it owns, sends msg::Destroy and destroys the children. It then unlinks the window, clears every
// reference to it, repaints what it covered and hands activation on.
void Destroy(WindowId w) {
  State& s = S();
  std::vector<WindowId> owned;
  bool wasVisible;
  Rect screenRect;
  {
    std::unique_lock lk(s.mu);
    Win* win = Find(s, w);
    if (!win || win->destroying) return;
    // The private request is sent synchronously, so this returns only after the owning thread has
    // run Destroy.
    if (win->queue->thread != std::this_thread::get_id()) {
      // Only the owning thread destroys a window.
      lk.unlock();
      Send(w, kMsgDestroyRequest);
      return;
    }
    // Setting the flag first makes nested Destroy calls for the same window return at once and
    // makes Exists report false during teardown.
    win->destroying = true;
    for (WindowId t : s.tops) {
      Win* tw = Find(s, t);
      if (tw && tw->owner == w) owned.push_back(t);
    }
    wasVisible = VisibleChain(s, win);
    screenRect = ScreenRectOf(s, *win);
  }
  for (WindowId o : owned) Destroy(o);
  {
    WindowProc proc = GetProc(w);
    {
      std::lock_guard lk(s.mu);
      if (Win* win = Find(s, w)) proc = win->proc;
    }
    // The procedure sees msg::Destroy while its children still exist.
    if (proc) CallProc(proc, w, msg::Destroy, 0, 0);
  }
  // Children returns a copy, so children erasing themselves from the list do not disturb the loop.
  for (WindowId c : Children(w)) Destroy(c);
  bool wasActive = false;
  WindowId ownerOf;
  ModalLoop* endModal = nullptr;  // ended once the lock is released (End wakes the queues, which locks)
  {
    std::lock_guard lk(s.mu);
    Win* win = Find(s, w);
    if (!win) return;
    auto& sib = SiblingsOf(s, *win);
    sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
    auto inside = [&](WindowId x) {
      for (Win* n = Find(s, x); n; n = Find(s, n->parent))
        if (n->id == w) return true;
      return false;
    };
    if (s.focus && inside(s.focus)) s.focus = WindowId{};
    if (s.capture && inside(s.capture)) s.capture = WindowId{};
    if (s.active == w) {
      s.active = WindowId{};
      wasActive = true;
    }
    if (s.drag.window == w) s.drag = ScrollDrag{};
    ownerOf = win->owner;
    // Each Send still queued for this window is marked done with its initial result 0, so its
    // sender stops waiting.
    for (auto& [tid, q] : s.queues) {
      for (auto it = q->sent.begin(); it != q->sent.end();) {
        if ((*it)->m.window == w) {
          (*it)->done = true;
          (*it)->sender->cv.notify_all();
          it = q->sent.erase(it);
        } else {
          ++it;
        }
      }
    }
    endModal = win->modal;
    s.wins.erase(w.value);
    // Soft-key targets naming this window are cleared, so no key is routed to its dead id.
    for (auto& [k, v] : s.wins)
      if (v->softKeys == w) v->softKeys = WindowId{};
  }
  if (endModal) endModal->End(0);
  if (wasVisible) Expose(screenRect);
  // Activation goes back to the owner if it still exists and shows. Otherwise the loop keeps the
  // last match in the bottom-first list: the uppermost visible, enabled, activatable top-level
  // window.
  if (wasActive) {
    WindowId next = ownerOf;
    if (!next || !Exists(next) || !IsVisible(next)) {
      next = WindowId{};
      for (WindowId t : TopLevelWindows()) {
        if (IsVisible(t) && !(ExStyle(t) & exstyle::NoActivate) && IsEnabled(t)) next = t;
      }
    }
    if (next) Activate(next);
  }
}

// ---- Properties ---------------------------------------------------------------

std::u16string ClassName(WindowId w) { DM_WIN_GET(win->cls, std::u16string()); }
std::u16string Text(WindowId w) { DM_WIN_GET(win->text, std::u16string()); }
std::intptr_t UserData(WindowId w) { DM_WIN_GET(win->userData, 0); }
std::uint32_t Style(WindowId w) { DM_WIN_GET(win->style, 0u); }
std::uint32_t ExStyle(WindowId w) { DM_WIN_GET(win->ex, 0u); }
int ControlId(WindowId w) { DM_WIN_GET(win->controlId, 0); }
WindowId Parent(WindowId w) { DM_WIN_GET(win->parent, WindowId{}); }
WindowId Owner(WindowId w) { DM_WIN_GET(win->owner, WindowId{}); }
std::vector<WindowId> Children(WindowId w) { DM_WIN_GET(win->children, std::vector<WindowId>{}); }

void SetText(WindowId w, const std::u16string& text) {
  State& s = S();
  std::lock_guard lk(s.mu);
  Win* win = Find(s, w);
  if (!win) return;
  win->text = text;
}

void SetUserData(WindowId w, std::intptr_t data) {
  State& s = S();
  std::lock_guard lk(s.mu);
  if (Win* win = Find(s, w)) win->userData = data;
}

// Only the bits change; visible, enabled and the shown scroll bars are not recomputed.
void SetStyle(WindowId w, std::uint32_t st) {
  State& s = S();
  std::lock_guard lk(s.mu);
  if (Win* win = Find(s, w)) win->style = st;
}

// Children are searched bottom first, so with repeated ids the lowest child wins.
WindowId ChildById(WindowId parent, int controlId) {
  State& s = S();
  std::lock_guard lk(s.mu);
  Win* p = Find(s, parent);
  if (!p) return {};
  for (WindowId c : p->children)
    if (Win* cw = Find(s, c); cw && cw->controlId == controlId) return c;
  return {};
}

std::vector<WindowId> TopLevelWindows() {
  State& s = S();
  std::lock_guard lk(s.mu);
  return s.tops;
}

// Searches from the top so the uppermost match wins; a null title matches any text.
WindowId FindTopLevel(const std::u16string& className, const std::u16string* title) {
  State& s = S();
  std::lock_guard lk(s.mu);
  for (auto it = s.tops.rbegin(); it != s.tops.rend(); ++it) {
    Win* w = Find(s, *it);
    if (w && !w->destroying && w->cls == className && (!title || w->text == *title)) return w->id;
  }
  return {};
}

WindowId TopLevelOf(WindowId w) {
  State& s = S();
  std::lock_guard lk(s.mu);
  return TopOf(s, w);
}

// A window counts as its own ancestor.
bool IsAncestor(WindowId ancestor, WindowId w) {
  State& s = S();
  std::lock_guard lk(s.mu);
  for (Win* n = Find(s, w); n; n = Find(s, n->parent))
    if (n->id == ancestor) return true;
  return false;
}

// Showing invalidates the subtree and activates a top-level window without NoActivate. Hiding
// exposes the old screen rect only when the window was on screen before. msg::ShowWindow goes out
// only on a change, after the lock is released.
void Show(WindowId w, bool show) {
  State& s = S();
  Rect area;
  bool changed = false;
  bool activate = false;
  {
    std::lock_guard lk(s.mu);
    Win* win = Find(s, w);
    if (!win || win->visible == show) return;
    bool wasVisible = VisibleChain(s, win);
    area = ScreenRectOf(s, *win);
    win->visible = show;
    if (show) win->style |= style::Visible; else win->style &= ~style::Visible;
    changed = true;
    if (show) {
      InvalidateTreeLocked(s, *win);
      activate = !win->parent && !(win->ex & exstyle::NoActivate);
      area = Rect{};
    } else if (!wasVisible) {
      area = Rect{};
    }
  }
  if (!changed) return;
  Send(w, msg::ShowWindow, show ? 1 : 0, 0);
  if (!area.IsEmpty()) Expose(area);
  if (activate) Activate(w);
}

bool IsVisible(WindowId w) {
  State& s = S();
  std::lock_guard lk(s.mu);
  Win* win = Find(s, w);
  return win && VisibleChain(s, win);
}

// The enabled field and the Disabled style bit are kept in step; msg::Enable goes out only on a
// change.
void Enable(WindowId w, bool enable) {
  {
    State& s = S();
    std::lock_guard lk(s.mu);
    Win* win = Find(s, w);
    if (!win || win->enabled == enable) return;
    win->enabled = enable;
    if (enable) win->style &= ~style::Disabled; else win->style |= style::Disabled;
  }
  Send(w, msg::Enable, enable ? 1 : 0, 0);
}

bool IsEnabled(WindowId w) {
  State& s = S();
  std::lock_guard lk(s.mu);
  Win* win = Find(s, w);
  return win && EnabledChain(s, win);
}

// The new rect is in the parent's client coordinates. The subtree is invalidated at its new place,
// and the old screen rect is exposed so what lay beneath repaints. msg::Move carries the new left
// and top; msg::Size carries the new client size.
void Place(WindowId w, const Rect& rect) {
  State& s = S();
  Rect old;
  bool moved, sized, visible;
  Size client;
  {
    std::lock_guard lk(s.mu);
    Win* win = Find(s, w);
    if (!win) return;
    if (win->rect == rect) return;
    visible = VisibleChain(s, win);
    old = ScreenRectOf(s, *win);
    moved = rect.left != win->rect.left || rect.top != win->rect.top;
    sized = rect.Width() != win->rect.Width() || rect.Height() != win->rect.Height();
    win->rect = rect;
    client = ClientSizeOf(*win);
    if (visible) InvalidateTreeLocked(s, *win);
  }
  if (visible) Expose(old);
  if (moved) Send(w, msg::Move, 0, MakeParam(rect.left, rect.top));
  if (sized) Send(w, msg::Size, 0, MakeParam(client.cx, client.cy));
}

Rect WindowRect(WindowId w) {
  State& s = S();
  std::lock_guard lk(s.mu);
  Win* win = Find(s, w);
  return win ? ScreenRectOf(s, *win) : Rect{};
}

Rect ClientRect(WindowId w) {
  State& s = S();
  std::lock_guard lk(s.mu);
  Win* win = Find(s, w);
  if (!win) return {};
  Size c = ClientSizeOf(*win);
  return Rect{0, 0, c.cx, c.cy};
}

Point ToScreen(WindowId w, Point p) {
  State& s = S();
  std::lock_guard lk(s.mu);
  Win* win = Find(s, w);
  if (!win) return p;
  Point o = OriginOf(s, *win);
  return Point{p.x + o.x, p.y + o.y};
}

Point FromScreen(WindowId w, Point p) {
  State& s = S();
  std::lock_guard lk(s.mu);
  Win* win = Find(s, w);
  if (!win) return p;
  Point o = OriginOf(s, *win);
  return Point{p.x - o.x, p.y - o.y};
}

// Owned top-level windows are reinserted after it, in list order, so they stay above their owner.
// A window already last in its list is left as it is.
void BringToTop(WindowId w) {
  State& s = S();
  std::lock_guard lk(s.mu);
  Win* win = Find(s, w);
  if (!win) return;
  auto& sib = SiblingsOf(s, *win);
  if (!sib.empty() && sib.back() == w) return;
  InsertTop(s, sib, *win);
  if (VisibleChain(s, win)) InvalidateTreeLocked(s, *win);
  // Windows it owns stay above it.
  if (!win->parent) {
    std::vector<WindowId> owned;
    for (WindowId t : s.tops)
      if (Win* tw = Find(s, t); tw && tw->owner == w) owned.push_back(t);
    for (WindowId o : owned) {
      Win* ow = Find(s, o);
      InsertTop(s, s.tops, *ow);
      if (VisibleChain(s, ow)) InvalidateTreeLocked(s, *ow);
    }
  }
}


WindowId WindowAt(Point p) {
  State& s = S();
  std::lock_guard lk(s.mu);
  return HitLocked(s, s.tops, p);
}


}  // namespace plat::ui
