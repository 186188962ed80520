// The window system's state and message queues. See Window.h.
//
// Lock discipline: one mutex (State::mu) guards every window, class, queue and
// the focus/active/capture fields. It is never held while a window procedure
// runs, nor while the screen bitmap's own lock is taken; the screen lock may be
// held while taking State::mu (a Dc on the screen adds its damage that way).
#include "platform/window/Window.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

#include "platform/time/Clock.h"

namespace plat::ui {

namespace {

// Private messages that never reach a window procedure.
constexpr std::uint32_t kMsgDestroyRequest = 0x0391;
// These ids are caught by Send and Dispatch and handed to HandlePrivate, which runs Destroy or
// EndModal on the window's own thread.
constexpr std::uint32_t kMsgEndModal = 0x0392;

struct ThreadQueue;
using QueuePtr = std::shared_ptr<ThreadQueue>;

// One cross-thread Send: the target thread runs it, writes result, sets done and wakes the
// sender's cv. It is shared so it outlives either side's queue; a call failed rather than run
// keeps result 0.
struct SentCall {
  Message m;
  std::intptr_t result = 0;
  bool done = false;
  QueuePtr sender;
};

// One per thread that has touched the window system. The owning thread sleeps on cv in Take or
// Send while other threads push work and Kick it; only the input thread's queue receives input
// events. dead is set when the thread exits so Post and Send stop targeting it.
struct ThreadQueue {
  std::thread::id thread;
  std::deque<Message> posted;
  std::deque<std::shared_ptr<SentCall>> sent;
  std::deque<InputEvent> input;
  bool quit = false;
  int quitCode = 0;
  bool dead = false;
  std::condition_variable cv;
};

// due is an absolute tick count that may wrap; Take compares it by signed difference.
struct Timer {
  std::uint32_t period = 0;
  std::uint32_t due = 0;
};

struct Win {
  WindowId id;
  std::u16string cls;
  std::u16string text;
  std::uint32_t style = 0;
  std::uint32_t ex = 0;
  Rect rect;  // window rectangle in the parent's client area (screen for top-level)
  WindowId parent;
  WindowId owner;
  int controlId = 0;
  QueuePtr queue;
  WindowProc proc;
  std::intptr_t userData = 0;
  bool visible = false;
  bool enabled = true;
  bool destroying = false;
  ColorRef background = kNoBackground;
  std::vector<WindowId> children;  // bottom first
  // Pending repaint in client coordinates; while it is non-empty Take reports msg::Paint for the
  // window.
  Rect invalid;
  // Whether the next PaintScope sends msg::EraseBackground.
  bool erase = false;
  // Index 0 is the vertical bar and 1 the horizontal, matching static_cast<int>(Bar) throughout.
  ScrollState scroll[2];
  bool barShown[2] = {false, false};
  // Keyed by the caller's timer id, so starting an existing id replaces that timer.
  std::map<std::uintptr_t, Timer> timers;
  // Keys that RouteKey turns into msg::HotKey for this window.
  std::set<std::uint32_t> overrides;
  WindowId softKeys;
  // Points at a ModalLoop on RunModalLoop's stack, and only while that loop runs.
  ModalLoop* modal = nullptr;
};

// An empty window means no thumb drag is in progress.
struct ScrollDrag {
  WindowId window;
  Bar bar = Bar::Vertical;
  int grab = 0;  // offset of the stylus inside the thumb
};

struct State {
  std::mutex mu;
  std::map<std::u16string, WindowClass> classes;
  std::unordered_map<std::uint32_t, std::unique_ptr<Win>> wins;
  std::vector<WindowId> tops;  // bottom first
  // Ids only grow and are never handed out twice in a process, so a stale id finds nothing.
  std::uint32_t next = 1;
  std::map<std::thread::id, QueuePtr> queues;
  std::thread::id inputThread;
  bool inputThreadSet = false;
  WindowId focus, active, capture;
  std::unique_ptr<gdi::Bitmap> screen;
  ColorRef desktop = 0x404040;
  // Bounding rect of screen changes not yet presented.
  Rect damage;
  DisplayHooks hooks;
  std::condition_variable idleCv;
  // Set by the input thread when it is about to sleep with nothing to do, cleared by any new work.
  bool inputIdle = false;
  ScrollDrag drag;
  // Keys whose next release is dropped.
  std::set<std::uint32_t> ignoreRelease;
};

State& S() {
  static State* s = new State;  // lives for the whole process: threads may outlive main
  return *s;
}

// Returns null for an unknown id, including the id of an erased window.
Win* Find(State& s, WindowId w) {
  auto it = s.wins.find(w.value);
  return it == s.wins.end() ? nullptr : it->second.get();
}

void DetachQueue(std::thread::id id);

// One per thread; once the thread owns a queue, this object's destruction at thread exit detaches
// that queue.
struct QueueGuard {
  bool armed = false;
  ~QueueGuard() {
    if (armed) DetachQueue(std::this_thread::get_id());
  }
};
thread_local QueueGuard t_guard;

// The calling thread's queue, made on first use. Needs s.mu.
QueuePtr MyQueue(State& s) {
  auto id = std::this_thread::get_id();
  auto it = s.queues.find(id);
  if (it != s.queues.end()) return it->second;
  auto q = std::make_shared<ThreadQueue>();
  q->thread = id;
  s.queues[id] = q;
  // Arming the guard here ties the queue's removal to the thread's exit.
  t_guard.armed = true;
  return q;
}

bool IsInputQueue(State& s, const ThreadQueue& q) {
  return s.inputThreadSet && q.thread == s.inputThread;
}

// New work for a queue: wake its thread. Needs s.mu.
void Kick(State& s, ThreadQueue& q) {
  // Clearing inputIdle keeps WaitInputIdle from reporting idle while this work is pending.
  if (IsInputQueue(s, q)) s.inputIdle = false;
  q.cv.notify_all();
}

// Wakes the input thread even when no window work was queued, as for new screen damage; with no
// input thread set only the flag changes.
void KickInput(State& s) {
  s.inputIdle = false;
  if (!s.inputThreadSet) return;
  auto it = s.queues.find(s.inputThread);
  if (it != s.queues.end()) it->second->cv.notify_all();
}

// Senders waiting on calls this queue will never run are completed with result 0. Windows still
// holding the queue keep it alive through their shared pointer, but dead makes Post and Send
// refuse them.
void DetachQueue(std::thread::id id) {
  State& s = S();
  std::lock_guard lk(s.mu);
  auto it = s.queues.find(id);
  if (it == s.queues.end()) return;
  QueuePtr q = it->second;
  q->dead = true;
  for (auto& call : q->sent) {
    call->done = true;
    call->sender->cv.notify_all();
  }
  q->sent.clear();
  s.queues.erase(it);
}

// A window smaller than a bar gives a client extent of 0, never a negative one.
Size ClientSizeOf(const Win& w) {
  int cx = w.rect.Width() - (w.barShown[0] ? kScrollBarWidth : 0);
  int cy = w.rect.Height() - (w.barShown[1] ? kScrollBarWidth : 0);
  return Size{std::max(0, cx), std::max(0, cy)};
}

// Screen position of a window's top-left corner. Needs s.mu.
Point OriginOf(State& s, const Win& w) {
  // Each ancestor's left and top add up, because a child's rect is measured from its parent's
  // corner, which is also its client's corner.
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

// Same screen corner as the window rect, narrower or shorter by the shown bars.
Rect ScreenClientOf(State& s, const Win& w) {
  Point o = OriginOf(s, w);
  Size c = ClientSizeOf(w);
  return Rect::FromSize(o.x, o.y, c.cx, c.cy);
}

bool VisibleChain(State& s, const Win* w) {
  while (w) {
    if (!w->visible) return false;
    w = Find(s, w->parent);
  }
  return true;
}

bool EnabledChain(State& s, const Win* w) {
  while (w) {
    if (!w->enabled) return false;
    w = Find(s, w->parent);
  }
  return true;
}

WindowId TopOf(State& s, WindowId w) {
  Win* win = Find(s, w);
  while (win && win->parent) win = Find(s, win->parent);
  return win ? win->id : WindowId{};
}

// The returned list is edited in place by InsertTop, BringToTop and Destroy.
std::vector<WindowId>& SiblingsOf(State& s, const Win& w) {
  if (Win* p = Find(s, w.parent)) return p->children;
  return s.tops;
}

// Where a window's pixels show: the client area (clipped by its ancestors'
// client areas) less its visible children and whatever lies above it.
struct Visibility {
  Point origin;  // screen position of the client's (0,0)
  Rect area;     // screen
  std::vector<Rect> excluded;  // screen
};

// The area starts as the client, or the whole rect with wholeWindow. It is clipped to the screen
// and then to every ancestor's client area. The exclusions are the visible children and, at each
// level up, the visible siblings after the node in the bottom-first list, which lie above it. A
// child overlapped by a later sibling therefore never paints over that sibling.
Visibility VisibilityOf(State& s, const Win& w, bool wholeWindow = false) {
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

// An empty bitmap that lets a Dc exist when nothing is on screen; it is never freed.
gdi::Bitmap& NoSurface() {
  static gdi::Bitmap* none = new gdi::Bitmap();
  return *none;
}

// A Dc on the screen for a visibility (s.mu must NOT be held).
std::unique_ptr<gdi::Dc> MakeScreenDc(gdi::Bitmap* screen, const Visibility& v) {
  // Hidden windows and empty areas still get a Dc, so callers need no null check.
  if (!screen || v.area.IsEmpty()) {
    auto dc = std::make_unique<gdi::Dc>(NoSurface());
    return dc;
  }
  gdi::DcOptions opt;
  opt.origin = v.origin;
  opt.area = v.area;
  // The Dc takes the screen bitmap's lock, which is why State::mu must not be held here.
  opt.lock = true;
  auto dc = std::make_unique<gdi::Dc>(*screen, opt);
  // Exclusions are in screen coordinates but the Dc draws relative to v.origin, so they are
  // shifted back by it.
  for (const Rect& r : v.excluded) dc->ExcludeClip(r.Offset(-v.origin.x, -v.origin.y));
  return dc;
}

// The damage grows to the bounding rect of all areas, and the input thread is woken to present it.
void AddDamage(State& s, const Rect& r) {
  if (r.IsEmpty()) return;
  s.damage = s.damage.Union(r);
  KickInput(s);
}

// Marks a screen area for repainting by every visible window over it. Needs s.mu.
void InvalidateScreenArea(State& s, const Rect& area) {
  if (area.IsEmpty()) return;
  for (auto& [id, wp] : s.wins) {
    Win& w = *wp;
    if (w.destroying || !VisibleChain(s, &w)) continue;
    // Each window's share of the area is stored in its own client coordinates, with erase set.
    Rect cr = ScreenClientOf(s, w);
    Rect hit = cr.Intersect(area);
    if (hit.IsEmpty()) {
      // Only the scroll bars are hit: a paint redraws them.
      if ((w.barShown[0] || w.barShown[1]) && !ScreenRectOf(s, w).Intersect(area).IsEmpty()) {
        // A window hit only on its bars gets a 1x1 invalid rect and no erase. That is just enough
        // for Take to report a paint, after which Dispatch redraws the bars.
        w.invalid = w.invalid.Union(Rect{0, 0, 1, 1});
        Kick(s, *w.queue);
      }
      continue;
    }
    Point o = OriginOf(s, w);
    w.invalid = w.invalid.Union(hit.Offset(-o.x, -o.y));
    w.erase = true;
    Kick(s, *w.queue);
  }
}

// Fills an uncovered screen area with the desktop and has the windows over it
// repaint. Call without s.mu.
void Expose(const Rect& area) {
  State& s = S();
  gdi::Bitmap* screen;
  ColorRef desktop;
  {
    std::lock_guard lk(s.mu);
    screen = s.screen.get();
    desktop = s.desktop;
  }
  // The desktop is filled first and the windows are invalidated after, so their later paints land
  // on top of it.
  if (screen && !area.IsEmpty()) {
    gdi::DcOptions opt;
    opt.lock = true;
    gdi::Dc dc(*screen, opt);
    dc.FillRect(area, desktop);
  }
  // State::mu is taken only after the Dc above is gone, keeping to the lock order.
  std::lock_guard lk(s.mu);
  AddDamage(s, area);
  InvalidateScreenArea(s, area);
}

// Marks the whole client of the window and of every descendant for repaint with erase; needs s.mu.
void InvalidateTreeLocked(State& s, Win& w) {
  Size c = ClientSizeOf(w);
  w.invalid = Rect{0, 0, c.cx, c.cy};
  w.erase = true;
  Kick(s, *w.queue);
  for (WindowId ch : w.children)
    if (Win* cw = Find(s, ch)) InvalidateTreeLocked(s, *cw);
}

void InsertTop(State& s, std::vector<WindowId>& list, Win& w) {
  list.erase(std::remove(list.begin(), list.end(), w.id), list.end());
  // Topmost windows form a block at the end of a top-level list; a plain top-level window goes in
  // just before that block.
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

// ---- Scroll bar geometry (window coordinates) ----------------------------
struct BarGeometry {
  Rect track;
  Rect thumb;
};

// With track length L, range r and page p: thumb = clamp(L*p/r, kScrollBarWidth, L) and offset =
// (L-thumb)*(pos-min)/(r-p). Example: L 200, min 0, max 999, page 100, pos 450 give thumb 20 (if
// kScrollBarWidth is at most 20). The offset is then 180*450/900 = 90.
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
  int at = span > 0 ? static_cast<int>(static_cast<long long>(len - thumb) * (st.pos - st.min) / span) : 0;
  g.thumb = vert ? Rect{g.track.left, at, g.track.right, at + thumb}
                 : Rect{at, g.track.top, at + thumb, g.track.bottom};
  return g;
}

// Copies what it needs under State::mu, then draws without the lock. For each shown bar it fills
// the track, then the thumb inset by one pixel, in fixed colours, and adds the whole window area
// as damage.
void DrawScrollBars(WindowId id) {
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
    v = VisibilityOf(s, *w, true);
    // The parent's clip is the parent's client; the bars lie inside the window's own rect.
    geo[0] = GeometryOf(*w, Bar::Vertical);
    geo[1] = GeometryOf(*w, Bar::Horizontal);
    screen = s.screen.get();
  }
  auto dc = MakeScreenDc(screen, v);
  for (int i = 0; i < 2; ++i) {
    if (!shown[i]) continue;
    dc->FillRect(geo[i].track, 0xE0E0E0);
    dc->FillRect(geo[i].thumb.Deflate(1, 1), 0x808080);
  }
  dc.reset();
  std::lock_guard lk(s.mu);
  AddDamage(s, v.area);
}

// None comes back only from a non-blocking Take.
enum class Got { None, Message, Quit };

bool RouteInput(const InputEvent& e, Message& out);

// Ticks come from Clock, which may be a fixed clock that moves only when advanced.
std::uint32_t Now() { return Clock::TickCount(); }

// Takes the next message for the calling thread. Sent messages are handled
// inside. With `block`, waits for one.
Got Take(Message& out, bool block, bool remove, bool removeQuit) {
  State& s = S();
  std::unique_lock lk(s.mu);
  QueuePtr q = MyQueue(s);
  // Sources are tried in a fixed order: sent calls, posted messages, input, quit, paint, timers.
  // Only when none is ready does the thread present, poll or sleep.
  for (;;) {
    if (!q->sent.empty()) {
      auto call = q->sent.front();
      q->sent.pop_front();
      // The lock is dropped so the procedure can call back into the window system.
      lk.unlock();
      // Send on the window's own thread calls the procedure directly, or HandlePrivate for the
      // private ids.
      std::intptr_t r = Send(call->m.window, call->m.id, call->m.wparam, call->m.lparam);
      lk.lock();
      call->result = r;
      call->done = true;
      call->sender->cv.notify_all();
      continue;
    }
    if (!q->posted.empty()) {
      out = q->posted.front();
      if (remove) q->posted.pop_front();
      return Got::Message;
    }
    // Input is never peeked: without remove it stays queued, since routing has side effects such
    // as activation and scroll-bar drags.
    if (!q->input.empty() && remove) {
      InputEvent e = q->input.front();
      q->input.pop_front();
      lk.unlock();
      Message m;
      bool have = RouteInput(e, m);
      lk.lock();
      if (have) {
        out = m;
        return Got::Message;
      }
      // An event that routes to no message is dropped, and the sources are tried again. That
      // happens when it has no target or a scroll bar consumed it.
      continue;
    }
    // Quit waits until posted messages and input are drained. Without removeQuit the flag stays
    // set, so an enclosing loop sees it too.
    if (q->quit) {
      out = Message{WindowId{}, msg::Quit, static_cast<std::uintptr_t>(q->quitCode), 0, Now()};
      if (removeQuit) q->quit = false;
      return Got::Quit;
    }
    // Paint: parents before their children.
    Win* paint = nullptr;
    for (auto& [id, wp] : s.wins) {
      Win& w = *wp;
      if (w.queue != q || w.destroying || w.invalid.IsEmpty() || !VisibleChain(s, &w)) continue;
      // Ids grow with creation and a parent always exists before its child, so the lowest id is
      // never a descendant of another candidate.
      if (!paint || w.id.value < paint->id.value) paint = &w;
    }
    // The message itself does not clear invalid; Dispatch validates after the handler runs.
    if (paint) {
      out = Message{paint->id, msg::Paint, 0, 0, Now()};
      if (!remove) return Got::Message;
      return Got::Message;
    }
    std::uint32_t now = Now();
    bool anyTimer = false;
    std::uint32_t soonest = 0xFFFFFFFF;
    for (auto& [id, wp] : s.wins) {
      Win& w = *wp;
      if (w.queue != q || w.destroying) continue;
      for (auto& [tid, t] : w.timers) {
        // The signed difference survives wraparound: due 5 with now 0xFFFFFFF0 gives left 21,
        // still in the future.
        std::int32_t left = static_cast<std::int32_t>(t.due - now);
        if (left <= 0) {
          out = Message{w.id, msg::Timer, tid, 0, now};
          // The next due time counts from now, so a late timer fires once rather than catching up
          // on missed periods.
          if (remove) t.due = now + t.period;
          return Got::Message;
        }
        anyTimer = true;
        soonest = std::min<std::uint32_t>(soonest, static_cast<std::uint32_t>(left));
      }
    }
    if (!block) return Got::None;
    bool input = IsInputQueue(s, *q);
    if (input) {
      // The input thread presents the gathered damage before sleeping; the hook runs without the
      // lock and the loop then rechecks every source.
      if (!s.damage.IsEmpty() && s.hooks.present) {
        Rect d = s.damage;
        s.damage = Rect{};
        auto present = s.hooks.present;
        lk.unlock();
        present(d);
        lk.lock();
        continue;
      }
      if (s.hooks.poll) {
        auto poll = s.hooks.poll;
        lk.unlock();
        poll(0);
        lk.lock();
        // Anything the poll hook queued is handled before the thread declares itself idle.
        if (!q->input.empty() || !q->posted.empty() || !q->sent.empty()) continue;
      }
      // Reached only when no work was found, which lets WaitInputIdle return.
      s.inputIdle = true;
      s.idleCv.notify_all();
    }
    // Wait. A fixed clock moves only by Advance, which calls ClockMoved; the
    // real one is waited for; a display needs polling.
    int waitMs = -1;
    // Example: a timer due in 3000 ms on the real clock wakes the thread after 1000 ms to recheck.
    // On a fixed clock the thread waits in 50 ms slices, cut short by ClockMoved.
    if (anyTimer) waitMs = Clock::IsFixed() ? 50 : static_cast<int>(std::min<std::uint32_t>(soonest, 1000));
    if (input && s.hooks.poll) waitMs = waitMs < 0 ? 10 : std::min(waitMs, 10);
    if (waitMs < 0)
      q->cv.wait(lk);
    else
      q->cv.wait_for(lk, std::chrono::milliseconds(waitMs));
    if (input) s.inputIdle = false;
  }
}

void HandlePrivate(const Message& m);

}  // namespace

// ---- Classes ----------------------------------------------------------------
bool DefineClass(const WindowClass& params) {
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
    w->owner = parent ? WindowId{} : params.owner;
    w->controlId = params.controlId;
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
    // A new window starts on top of its siblings, below any topmost top-level windows.
    InsertTop(s, parent ? parent->children : s.tops, ref);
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
  // lparam points at params, which is valid only during this call.
  std::intptr_t r = CallProc(proc, id, msg::Create, 0, reinterpret_cast<std::intptr_t>(&params));
  if (r == -1) {
    Destroy(id);
    return {};
  }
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

void Destroy(WindowId w) {
  State& s = S();
  std::vector<WindowId> owned;
  bool wasVisible;
  Rect screenRect;
  {
    std::unique_lock lk(s.mu);
    Win* win = Find(s, w);
    if (!win || win->destroying) return;
    if (win->queue->thread != std::this_thread::get_id()) {
      // Only the owning thread destroys a window.
      lk.unlock();
      Send(w, kMsgDestroyRequest);
      return;
    }
    win->destroying = true;
    for (WindowId t : s.tops) {
      Win* tw = Find(s, t);
      if (tw && tw->owner == w) owned.push_back(t);
    }
    wasVisible = VisibleChain(s, win);
    screenRect = ScreenRectOf(s, *win);
  }
  // Owned windows go first, so a window owned by this one is gone before it.
  for (WindowId o : owned) Destroy(o);
  {
    WindowProc proc = GetProc(w);
    {
      std::lock_guard lk(s.mu);
      if (Win* win = Find(s, w)) proc = win->proc;
    }
    if (proc) CallProc(proc, w, msg::Destroy, 0, 0);
  }
  for (WindowId c : Children(w)) Destroy(c);
  bool wasActive = false;
  WindowId ownerOf;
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
    // A thumb drag on the window ends with it.
    if (s.drag.window == w) s.drag = ScrollDrag{};
    ownerOf = win->owner;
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
    if (win->modal) win->modal->End(0);
    s.wins.erase(w.value);
    for (auto& [k, v] : s.wins)
      if (v->softKeys == w) v->softKeys = WindowId{};
  }
  if (wasVisible) Expose(screenRect);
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

// ---- Messages ---------------------------------------------------------------
bool Post(WindowId w, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam) {
  // Refused for an unknown or dying window and for a queue whose thread has exited. Otherwise the
  // message is appended and the owning thread woken.
  State& s = S();
  std::lock_guard lk(s.mu);
  Win* win = Find(s, w);
  if (!win || win->destroying || win->queue->dead) return false;
  win->queue->posted.push_back(Message{w, id, wparam, lparam, Now()});
  Kick(s, *win->queue);
  return true;
}

std::intptr_t CallProc(const WindowProc& proc, WindowId w, std::uint32_t id, std::uintptr_t wparam,
                       std::intptr_t lparam) {
  if (!proc) return 0;
  return proc(w, id, wparam, lparam);
}

// On the window's own thread the procedure runs at once, without the lock. From another thread the
// call is queued on the target and the sender blocks. Meanwhile it runs calls others send to it,
// so two threads sending to each other do not deadlock. An unknown window or an exited thread
// yields 0.
std::intptr_t Send(WindowId w, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam) {
  State& s = S();
  std::unique_lock lk(s.mu);
  Win* win = Find(s, w);
  if (!win) return 0;
  if (win->queue->thread == std::this_thread::get_id()) {
    WindowProc proc = win->proc;
    lk.unlock();
    if (id == kMsgDestroyRequest || id == kMsgEndModal) {
      HandlePrivate(Message{w, id, wparam, lparam, 0});
      return 0;
    }
    return CallProc(proc, w, id, wparam, lparam);
  }
  if (win->queue->dead) return 0;
  QueuePtr me = MyQueue(s);
  auto call = std::make_shared<SentCall>();
  call->m = Message{w, id, wparam, lparam, Now()};
  call->sender = me;
  QueuePtr target = win->queue;
  target->sent.push_back(call);
  Kick(s, *target);
  // done is set under State::mu by the target thread, DetachQueue, Destroy or ResetForTests, and
  // each of them notifies this thread's cv.
  while (!call->done) {
    if (!me->sent.empty()) {
      auto in = me->sent.front();
      me->sent.pop_front();
      lk.unlock();
      std::intptr_t r = Send(in->m.window, in->m.id, in->m.wparam, in->m.lparam);
      lk.lock();
      in->result = r;
      in->done = true;
      in->sender->cv.notify_all();
      continue;
    }
    me->cv.wait(lk);
  }
  return call->result;
}

// Applies to the calling thread's queue only; a second call before the quit is taken replaces the
// code.
void PostQuit(int code) {
  State& s = S();
  std::lock_guard lk(s.mu);
  QueuePtr q = MyQueue(s);
  q->quit = true;
  q->quitCode = code;
  Kick(s, *q);
}

// Blocks; returns false once the quit is taken, which also clears the flag.
bool NextMessage(Message& out) { return Take(out, true, true, true) == Got::Message; }

// Never blocks; with remove it takes the message or clears the quit.
bool PeekNext(Message& out, bool remove) { return Take(out, false, remove, remove) != Got::None; }

namespace {
void HandlePrivate(const Message& m) {
  if (m.id == kMsgDestroyRequest) {
    Destroy(m.window);
  } else if (m.id == kMsgEndModal) {
    EndModal(m.window, static_cast<int>(m.lparam));
  }
}
}  // namespace

// A Paint is followed by Validate and a bar redraw. A window whose handler ignores Paint is not
// asked again, and its bars end up drawn over the client paint.
std::intptr_t Dispatch(const Message& m) {
  if (!m.window) return 0;
  if (m.id == kMsgDestroyRequest || m.id == kMsgEndModal) {
    HandlePrivate(m);
    return 0;
  }
  WindowProc proc = GetProc(m.window);
  if (!proc) return 0;
  std::intptr_t r = CallProc(proc, m.window, m.id, m.wparam, m.lparam);
  if (m.id == msg::Paint) {
    Validate(m.window);  // a handler that did not paint must not be asked again
    DrawScrollBars(m.window);
  }
  return r;
}

// Goes to the front of the posted queue, so it is the next message taken.
void PutBack(const Message& m) {
  State& s = S();
  std::lock_guard lk(s.mu);
  QueuePtr q = MyQueue(s);
  q->posted.push_front(m);
  Kick(s, *q);
}

// Returns false on quit without clearing it, leaving it for the enclosing loop; returns true once
// nothing is ready.
bool PumpPending() {
  Message m;
  for (;;) {
    Got g = Take(m, false, true, false);
    if (g == Got::None) return true;
    if (g == Got::Quit) return false;
    Dispatch(m);
  }
}

// Returns the code carried in the quit message's wparam.
int RunMessageLoop() {
  Message m;
  while (NextMessage(m)) Dispatch(m);
  return static_cast<int>(m.wparam);
}

std::intptr_t DefaultProc(WindowId w, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam) {
  switch (id) {
    case msg::Paint: {
      // PaintScope takes and clears the invalid area, which is all a default paint needs.
      PaintScope p(w);
      return 0;
    }
    case msg::EraseBackground: {
      State& s = S();
      ColorRef bg;
      {
        std::lock_guard lk(s.mu);
        Win* win = Find(s, w);
        if (!win) return 0;
        bg = win->background;
      }
      // wparam is the PaintScope's Dc; returning 1 tells PaintScope the background was erased.
      if (bg == kNoBackground || wparam == 0) return 0;
      auto* dc = reinterpret_cast<gdi::Dc*>(wparam);
      dc->FillRect(ClientRect(w), bg);
      return 1;
    }
    case msg::Close:
      Destroy(w);
      return 0;
    case msg::SetText:
      // lparam points to a NUL-terminated UTF-16 string; a null lparam sets empty text.
      SetText(w, lparam ? std::u16string(reinterpret_cast<const char16_t*>(lparam)) : std::u16string());
      return 1;
    case msg::GetText: {
      std::u16string t = Text(w);
      if (wparam == 0 || lparam == 0) return 0;
      // wparam is the buffer size in characters, terminator included. Example: text "hello" with
      // wparam 4 copies "hel", writes 0 at index 3 and returns 3.
      std::size_t n = std::min<std::size_t>(t.size(), wparam - 1);
      auto* buf = reinterpret_cast<char16_t*>(lparam);
      std::copy_n(t.data(), n, buf);
      buf[n] = 0;
      return static_cast<std::intptr_t>(n);
    }
    case msg::GetTextLength:
      return static_cast<std::intptr_t>(Text(w).size());
    case msg::Activate:
      // On activation, focus moves to the window unless it already rests on the window or a
      // descendant.
      if (LowWord(wparam) != 0) {
        WindowId f = FocusedWindow();
        if (!f || !IsAncestor(w, f)) SetFocusTo(w);
      }
      return 0;
    case msg::ContextMenu: {
      WindowId p = Parent(w);
      // Unhandled context menus bubble up to the parent; a top-level window returns 0.
      if (p) return Send(p, id, wparam, lparam);
      return 0;
    }
    default:
      return 0;
  }
}

WindowProc GetProc(WindowId w) {
  State& s = S();
  std::lock_guard lk(s.mu);
  Win* win = Find(s, w);
  return win ? win->proc : WindowProc{};
}

// A null proc is refused and yields an empty proc; otherwise the previous procedure comes back.
WindowProc SetProc(WindowId w, WindowProc proc) {
  State& s = S();
  std::lock_guard lk(s.mu);
  Win* win = Find(s, w);
  if (!win || !proc) return {};
  std::swap(win->proc, proc);
  return proc;
}

// ---- Properties ---------------------------------------------------------------
#define DM_WIN_GET(expr, fallback)    \
  State& s = S();                     \
  std::lock_guard lk(s.mu);           \
  Win* win = Find(s, w);              \
  if (!win) return fallback;          \
  return expr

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

void SetStyle(WindowId w, std::uint32_t st) {
  State& s = S();
  std::lock_guard lk(s.mu);
  if (Win* win = Find(s, w)) win->style = st;
}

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

bool IsAncestor(WindowId ancestor, WindowId w) {
  State& s = S();
  std::lock_guard lk(s.mu);
  for (Win* n = Find(s, w); n; n = Find(s, n->parent))
    if (n->id == ancestor) return true;
  return false;
}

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
    // The Visible style bit mirrors the visible field, so Style reflects Show.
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

void Place(WindowId w, const Rect& rect) {
  State& s = S();
  Rect old;
  bool moved, sized, visible;
  Size client;
  {
    std::lock_guard lk(s.mu);
    Win* win = Find(s, w);
    if (!win) return;
    // A pure move sends no msg::Size, and a pure resize no msg::Move.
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

void BringToTop(WindowId w) {
  State& s = S();
  std::lock_guard lk(s.mu);
  Win* win = Find(s, w);
  // Example: with tops [O, A, B] and B owned by O, raising O gives [A, B, O]. B is then
  // reinserted, ending with [A, O, B].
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

namespace {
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
}  // namespace

WindowId WindowAt(Point p) {
  State& s = S();
  std::lock_guard lk(s.mu);
  return HitLocked(s, s.tops, p);
}

// ---- Focus, activation, capture --------------------------------------------------
WindowId SetFocusTo(WindowId w) {
  // A non-empty unknown id leaves focus unchanged and returns the current focus. The old window
  // gets msg::KillFocus carrying the new id, then the new one gets msg::SetFocus carrying the old
  // id, both after the lock is released.
  State& s = S();
  WindowId old;
  {
    std::lock_guard lk(s.mu);
    if (w && !Find(s, w)) return s.focus;
    old = s.focus;
    if (old == w) return old;
    s.focus = w;
  }
  if (old) Send(old, msg::KillFocus, w.value, 0);
  if (w) Send(w, msg::SetFocus, old.value, 0);
  return old;
}

WindowId FocusedWindow() {
  State& s = S();
  std::lock_guard lk(s.mu);
  return s.focus;
}

void Activate(WindowId w) {
  // Any window activates its top-level window. That window is raised first. The old one then gets
  // msg::Activate with wparam 0 and the new one with wparam 1, each with the other's id in lparam.
  State& s = S();
  WindowId old;
  {
    std::lock_guard lk(s.mu);
    WindowId top = TopOf(s, w);
    Win* win = Find(s, top);
    if (!win || win->destroying) return;
    w = top;
    old = s.active;
    if (old == w) return;
    s.active = w;
  }
  BringToTop(w);
  if (old) Send(old, msg::Activate, 0, static_cast<std::intptr_t>(w.value));
  Send(w, msg::Activate, 1, static_cast<std::intptr_t>(old.value));
}

WindowId ActiveWindow() {
  State& s = S();
  std::lock_guard lk(s.mu);
  return s.active;
}

void CapturePointer(WindowId w) {
  WindowId old;
  {
    State& s = S();
    std::lock_guard lk(s.mu);
    old = s.capture;
    s.capture = w;
  }
  // Only a previous holder other than w hears msg::CaptureChanged; the new holder is not told.
  if (old && old != w) Send(old, msg::CaptureChanged, 0, static_cast<std::intptr_t>(w.value));
}

void ReleasePointer() { CapturePointer(WindowId{}); }

WindowId PointerCapture() {
  State& s = S();
  std::lock_guard lk(s.mu);
  return s.capture;
}

// ---- Painting -----------------------------------------------------------------
void Invalidate(WindowId w, const Rect* rect, bool erase) {
  State& s = S();
  std::lock_guard lk(s.mu);
  Win* win = Find(s, w);
  if (!win || win->destroying) return;
  Size c = ClientSizeOf(*win);
  Rect all{0, 0, c.cx, c.cy};
  // The rect is clipped to the client area, so an area wholly outside it is ignored; erase, once
  // asked for, stays until the paint.
  Rect r = rect ? rect->Intersect(all) : all;
  if (r.IsEmpty()) return;
  win->invalid = win->invalid.Union(r);
  win->erase = win->erase || erase;
  Kick(s, *win->queue);
}

// Drops the pending repaint without painting.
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

// Paints at once through Dispatch, outside the message loop, when anything is invalid.
void UpdateNow(WindowId w) {
  if (InvalidRect(w).IsEmpty()) return;
  Dispatch(Message{w, msg::Paint, 0, 0, Now()});
}

// Takes and clears the pending area and erase flag, and clips the Dc to that area; an empty area
// clips everything away. When asked, it lets the window erase through msg::EraseBackground. It
// then records the painted area, in screen coordinates, as damage.
PaintScope::PaintScope(WindowId w) : window_(w) {
  State& s = S();
  Visibility v;
  gdi::Bitmap* screen = nullptr;
  bool erase = false;
  {
    std::lock_guard lk(s.mu);
    Win* win = Find(s, w);
    if (win) {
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
    erased_ = Send(w, msg::EraseBackground, reinterpret_cast<std::uintptr_t>(dc_.get()), 0) != 0;
  }
  if (screen && !v.area.IsEmpty()) {
    std::lock_guard lk(s.mu);
    // rect_ is in client coordinates; shifting it by the origin puts it in screen coordinates to
    // match v.area.
    AddDamage(s, v.area.Intersect(rect_.Offset(v.origin.x, v.origin.y)));
  }
}

// Releasing the Dc releases the screen lock.
PaintScope::~PaintScope() { dc_.reset(); }

// Drawing through this Dc is not tracked, so the whole visible area counts as damage up front.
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
    AddDamage(s, v.area);
  }
  return dc;
}

// The bitmap is built and filled before the lock is taken. The whole screen becomes damage, and
// every visible top-level tree is repainted.
void MakeScreen(int width, int height, ColorRef desktop) {
  State& s = S();
  auto bmp = std::make_unique<gdi::Bitmap>(width, height);
  bmp->Fill(desktop);
  std::lock_guard lk(s.mu);
  s.screen = std::move(bmp);
  s.desktop = desktop;
  s.damage = Rect{0, 0, width, height};
  for (auto& [id, w] : s.wins)
    if (!w->parent && VisibleChain(s, w.get())) InvalidateTreeLocked(s, *w);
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

// Hands the accumulated damage to the caller and starts again from empty.
Rect TakeScreenDamage() {
  State& s = S();
  std::lock_guard lk(s.mu);
  Rect d = s.damage;
  s.damage = Rect{};
  return d;
}

// ---- Scroll bars -------------------------------------------------------------------
void SetScroll(WindowId w, Bar bar, const ScrollState& state, bool redraw) {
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
    // A page of 0 never shows the bar, whatever the range.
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

// ---- Timers -------------------------------------------------------------------------
void StartTimer(WindowId w, std::uintptr_t id, std::uint32_t milliseconds) {
  State& s = S();
  std::lock_guard lk(s.mu);
  Win* win = Find(s, w);
  if (!win || win->destroying) return;
  // A period of 0 becomes 1 ms. Restarting an id resets its due time, and the owner is woken so
  // its wait takes the timer into account.
  std::uint32_t period = std::max<std::uint32_t>(milliseconds, 1);
  win->timers[id] = Timer{period, Now() + period};
  Kick(s, *win->queue);
}

bool StopTimer(WindowId w, std::uintptr_t id) {
  State& s = S();
  std::lock_guard lk(s.mu);
  Win* win = Find(s, w);
  // True only when the timer existed.
  return win && win->timers.erase(id) != 0;
}

// Wakes every queue so waiting loops recompute their timers against the moved clock.
void ClockMoved() {
  State& s = S();
  std::lock_guard lk(s.mu);
  for (auto& [id, q] : s.queues) Kick(s, *q);
  s.inputIdle = false;
}

// ---- Keys ------------------------------------------------------------------------------
void OverrideKey(WindowId w, std::uint32_t vk, std::uint32_t flags) {
  State& s = S();
  std::lock_guard lk(s.mu);
  Win* win = Find(s, w);
  if (!win) return;
  // With kOverrideNotify the key joins the window's overrides; any other flags remove it.
  if (flags & kOverrideNotify) win->overrides.insert(vk);
  else win->overrides.erase(vk);
}

void RemoveKeyOverride(WindowId w, std::uint32_t vk) {
  State& s = S();
  std::lock_guard lk(s.mu);
  if (Win* win = Find(s, w)) win->overrides.erase(vk);
}

bool HasKeyOverride(WindowId w, std::uint32_t vk) { DM_WIN_GET(win->overrides.count(vk) != 0, false); }

// Only the next release is dropped, and a press of the same key cancels the request.
void IgnoreKeyRelease(std::uint32_t vk) {
  State& s = S();
  std::lock_guard lk(s.mu);
  s.ignoreRelease.insert(vk);
}

void SetSoftKeyTarget(WindowId topLevel, WindowId bar) {
  State& s = S();
  std::lock_guard lk(s.mu);
  if (Win* win = Find(s, topLevel)) win->softKeys = bar;
}

WindowId SoftKeyTarget(WindowId w) { DM_WIN_GET(win->softKeys, WindowId{}); }

// ---- Input -----------------------------------------------------------------------------
void InjectInput(const InputEvent& e) {
  State& s = S();
  std::lock_guard lk(s.mu);
  // Events are dropped when no input thread is set or that thread has exited.
  if (!s.inputThreadSet) return;
  auto it = s.queues.find(s.inputThread);
  if (it == s.queues.end()) return;
  it->second->input.push_back(e);
  Kick(s, *it->second);
}

void SetInputThread() {
  State& s = S();
  std::lock_guard lk(s.mu);
  // The queue is made first, so injected input has somewhere to go.
  MyQueue(s);
  s.inputThread = std::this_thread::get_id();
  s.inputThreadSet = true;
}

// True once the input thread has gone idle with no posted, sent or input work left; false if
// timeoutMs passes first.
bool WaitInputIdle(int timeoutMs) {
  State& s = S();
  std::unique_lock lk(s.mu);
  auto busy = [&] {
    if (!s.inputIdle) return true;
    auto it = s.queues.find(s.inputThread);
    if (it == s.queues.end()) return false;
    const ThreadQueue& q = *it->second;
    return !q.posted.empty() || !q.sent.empty() || !q.input.empty();
  };
  return s.idleCv.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] { return !busy(); });
}

namespace {

// Key routing: the focus (else the active window); a key that a window on the
// way up from there overrides becomes its hot key; the soft keys go to the
// top-level window's soft-key bar.
bool RouteKey(const InputEvent& e, Message& out) {
  State& s = S();
  std::unique_lock lk(s.mu);
  WindowId target = s.focus ? s.focus : s.active;
  Win* t = Find(s, target);
  if (!t) return false;
  bool up = e.kind == InputKind::KeyUp;
  // erase returns 1 only for a marked key, so that release is swallowed exactly once.
  if (up && s.ignoreRelease.erase(e.key)) return false;
  if (e.kind == InputKind::KeyDown) s.ignoreRelease.erase(e.key);
  // Characters go straight to the target, skipping overrides and soft keys.
  if (e.kind == InputKind::Char) {
    out = Message{target, msg::Char, e.key, 1, Now()};
    return true;
  }
  // The override nearest the target wins, walking up through parents.
  for (Win* n = t; n; n = Find(s, n->parent)) {
    if (n->overrides.count(e.key)) {
      out = Message{n->id, msg::HotKey, e.key,
                    MakeParam(up ? static_cast<int>(kHotKeyUp) : 0, static_cast<int>(e.key)), Now()};
      return true;
    }
  }
  if (e.key == key::SoftLeft || e.key == key::SoftRight) {
    Win* top = Find(s, TopOf(s, target));
    // A popup without a bar of its own (a menu) leaves the soft keys to its owner's bar.
    while (top && !top->softKeys && top->owner) top = Find(s, top->owner);
    if (top && top->softKeys && Find(s, top->softKeys)) target = top->softKeys;
  }
  std::intptr_t data = up ? static_cast<std::intptr_t>(0xC0000001u) : 1;
  out = Message{target, up ? msg::KeyUp : msg::KeyDown, e.key, data, Now()};
  return true;
}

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
  // The point is in the window's coordinates, where the client starts at the window corner, so it
  // compares directly with the track rects from GeometryOf.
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

// The captured window gets every event; otherwise the hit window gets it, unless it or any
// ancestor is disabled. Returns false when the event was consumed here or has no target.
bool RoutePointer(const InputEvent& e, Message& out) {
  State& s = S();
  Point p{e.x, e.y};
  WindowId target;
  ScrollDrag drag;
  {
    std::lock_guard lk(s.mu);
    drag = s.drag;
    target = s.capture ? s.capture : HitLocked(s, s.tops, p);
    Win* t = Find(s, target);
    if (!t) return false;
    if (!s.capture && !EnabledChain(s, t)) return false;
    if (!s.capture) {
      Win* top = Find(s, TopOf(s, target));
      if (top && !top->enabled) return false;
    }
  }
  // A thumb drag sets the capture to its window, so moves and the release reach ScrollTap until
  // the drag ends.
  if (drag.window && drag.window == target) {
    ScrollTap(target, drag.bar, FromScreen(target, p), e.kind);
    return false;
  }
  if (e.kind == InputKind::PointerDown) {
    WindowId top = TopLevelOf(target);
    // A press activates its top-level window unless that window is already active or marked
    // NoActivate.
    if (top != ActiveWindow() && !(ExStyle(top) & exstyle::NoActivate)) Activate(top);
    // The window's own scroll bars.
    Point c = FromScreen(target, p);
    Rect client = ClientRect(target);
    if (!client.Contains(c)) {
      // The vertical bar is checked first, so the corner square where both bars meet belongs to
      // it.
      if (ScrollBarShown(target, Bar::Vertical) && c.x >= client.right) {
        ScrollTap(target, Bar::Vertical, c, e.kind);
        return false;
      }
      if (ScrollBarShown(target, Bar::Horizontal) && c.y >= client.bottom) {
        ScrollTap(target, Bar::Horizontal, c, e.kind);
        return false;
      }
    }
  }
  Point c = FromScreen(target, p);
  std::uint32_t id = e.kind == InputKind::PointerDown ? msg::LButtonDown
                     : e.kind == InputKind::PointerUp ? msg::LButtonUp
                                                      : msg::MouseMove;
  // Every press and move carries kStylusDown; only a release carries 0.
  std::uintptr_t wp = e.kind == InputKind::PointerUp ? 0 : kStylusDown;
  out = Message{target, id, wp, MakeParam(c.x, c.y), Now()};
  return true;
}

// The key kinds and Char go to RouteKey; every other kind is treated as a pointer event.
bool RouteInput(const InputEvent& e, Message& out) {
  switch (e.kind) {
    case InputKind::KeyDown:
    case InputKind::KeyUp:
    case InputKind::Char:
      return RouteKey(e, out);
    default:
      return RoutePointer(e, out);
  }
}

}  // namespace

// ---- Modal loops ------------------------------------------------------------------------
int ModalLoop::Run() {
  Message m;
  while (!ended_) {
    // Quit is left set, so the loop returns and the enclosing loop still sees it.
    Got g = Take(m, true, true, false);
    if (g == Got::Quit) return code_;
    if (g == Got::Message) Dispatch(m);
  }
  return code_;
}

void ModalLoop::End(int code) {
  // A second End keeps the first code. ClockMoved wakes every queue, so a waiting loop rechecks
  // ended_.
  if (ended_) return;
  code_ = code;
  ended_ = true;
  ClockMoved();  // wakes the loop should it wait
}

bool ModalLoop::Ended() const { return ended_; }

namespace {
// The loop lives on this stack frame, and the dialog's modal points at it until Run returns. The
// owner is disabled meanwhile, then re-enabled and activated only if it was enabled before. The
// dialog is destroyed at the end whatever its code.
int RunModalLoop(WindowId dialog, WindowId owner, bool init, std::intptr_t initParam) {
  State& s = S();
  ModalLoop loop(0);
  {
    std::lock_guard lk(s.mu);
    Win* win = Find(s, dialog);
    if (!win || win->destroying) return 0;
    win->modal = &loop;
  }
  bool ownerWasEnabled = owner && IsEnabled(owner);
  if (owner) Enable(owner, false);
  if (init) Send(dialog, msg::InitDialog, 0, initParam);
  // The InitDialog handler may already have ended the loop or destroyed the dialog; in that case
  // it is not shown.
  if (!loop.Ended() && Exists(dialog)) {
    if (!IsVisible(dialog)) Show(dialog, true);
    Activate(dialog);
  }
  int code = loop.Run();
  {
    std::lock_guard lk(s.mu);
    if (Win* win = Find(s, dialog)) win->modal = nullptr;
  }
  if (owner && ownerWasEnabled) {
    Enable(owner, true);
    if (Exists(owner)) Activate(owner);
  }
  Destroy(dialog);
  return code;
}
}  // namespace

int RunModal(WindowId dialog, WindowId owner) { return RunModalLoop(dialog, owner, false, 0); }

int RunDialog(WindowParams params, WindowId owner) {
  // The dialog is forced to be a hidden top-level window owned by the owner's top-level window; -1
  // comes back when it cannot be made.
  params.style &= ~style::Visible;
  params.style &= ~style::Child;
  params.parent = WindowId{};
  WindowId top = owner ? TopLevelOf(owner) : WindowId{};
  params.owner = top;
  WindowId d = MakeWindow(params);
  if (!d) return -1;
  return RunModalLoop(d, top, true, params.createParam);
}

// From another thread, the end is posted to the dialog's queue as kMsgEndModal, which Dispatch
// turns into EndModal on the owning thread. True then means only that it was queued. False when
// the window runs no modal loop.
bool EndModal(WindowId dialog, int code) {
  State& s = S();
  ModalLoop* loop;
  {
    std::lock_guard lk(s.mu);
    Win* win = Find(s, dialog);
    if (!win || !win->modal) return false;
    if (win->queue->thread != std::this_thread::get_id()) {
      win->queue->posted.push_back(Message{dialog, kMsgEndModal, 0, code, Now()});
      Kick(s, *win->queue);
      return true;
    }
    loop = win->modal;
  }
  loop->End(code);
  return true;
}

bool IsModal(WindowId w) { DM_WIN_GET(win->modal != nullptr, false); }

std::intptr_t DialogDefaultProc(WindowId w, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam) {
  // A release of the Back key ends the dialog with 1, and the Ok and Cancel commands end it with
  // their own id. Close ends it with kCommandCancel, or destroys a window that runs no modal loop.
  switch (id) {
    case msg::HotKey:
      if (HighWord(static_cast<std::uintptr_t>(lparam)) == key::Back &&
          (LowWord(static_cast<std::uintptr_t>(lparam)) & kHotKeyUp)) {
        EndModal(w, 1);
      }
      return 1;
    case msg::Command:
      if (LowWord(wparam) == kCommandOk || LowWord(wparam) == kCommandCancel) {
        EndModal(w, static_cast<int>(LowWord(wparam)));
        return 1;
      }
      return 0;
    case msg::Close:
      if (!EndModal(w, kCommandCancel)) Destroy(w);
      return 0;
    default:
      return DefaultProc(w, id, wparam, lparam);
  }
}

void SetDisplayHooks(DisplayHooks hooks) {
  State& s = S();
  std::lock_guard lk(s.mu);
  s.hooks = std::move(hooks);
}

// Pending sends are completed with result 0, so no thread stays blocked. The queues themselves,
// the id counter and the recorded input thread id survive, but inputThreadSet is cleared.
void ResetForTests() {
  State& s = S();
  std::lock_guard lk(s.mu);
  for (auto& [id, q] : s.queues) {
    for (auto& call : q->sent) {
      call->done = true;
      call->sender->cv.notify_all();
    }
    q->sent.clear();
    q->posted.clear();
    q->input.clear();
    q->quit = false;
  }
  s.wins.clear();
  s.tops.clear();
  s.classes.clear();
  s.focus = s.active = s.capture = WindowId{};
  s.screen.reset();
  s.damage = Rect{};
  s.hooks = DisplayHooks{};
  s.inputThreadSet = false;
  s.inputIdle = false;
  s.drag = ScrollDrag{};
  s.ignoreRelease.clear();
}

}  // namespace plat::ui
