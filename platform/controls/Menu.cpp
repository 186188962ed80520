/*
 * Keeps menu items in a vector whose lookups recurse into submenus, and tracks a popup modally as
 * a stack of levels, each its own topmost window. TrackPopup sets the file-level g_tracking, opens
 * the first level with OpenLevel, captures the pointer and runs a modal loop. Key and pointer
 * messages to a level window reach OnKey and OnPointer through MenuProc. These open or close
 * levels and end the loop with the chosen id, or with 0 to cancel. Afterwards every level window
 * is destroyed, the earlier focus comes back, and the owner is told the result.
 */
#include "platform/controls/Menu.h"

#include <algorithm>

#include "platform/controls/Controls.h"
#include "platform/controls/SoftKeyBar.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Text.h"

namespace plat::ui {

// ---- Menu -------------------------------------------------------------------
void Menu::Append(std::uint32_t id, const std::u16string& text, std::uint32_t flags) {
  // Popup is stripped, since only AppendSubmenu marks an item as carrying a submenu.
  items_.push_back(MenuItem{id, text, flags & ~menuflag::Popup, nullptr});
}

void Menu::AppendSeparator() { items_.push_back(MenuItem{0, {}, menuflag::Separator, nullptr}); }

void Menu::AppendSubmenu(const std::u16string& text, MenuPtr submenu, std::uint32_t flags) {
  items_.push_back(MenuItem{0, text, flags | menuflag::Popup, std::move(submenu)});
}

void Menu::Insert(std::size_t pos, const MenuItem& item) {
  // A position past the end is clamped, so the item is appended.
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(std::min(pos, items_.size())), item);
}

bool Menu::Remove(std::size_t pos) {
  if (pos >= items_.size()) return false;
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(pos));
  return true;
}

// Searches depth-first in item order, so with duplicate ids the first match wins; items carrying a
// submenu are never matched themselves, and separators are skipped.
MenuItem* Menu::FindById(std::uint32_t id) {
  for (auto& it : items_) {
    if (it.submenu) {
      if (MenuItem* m = it.submenu->FindById(id)) return m;
    } else if (!(it.flags & menuflag::Separator) && it.id == id) {
      return &it;
    }
  }
  return nullptr;
}

bool Menu::Check(std::uint32_t id, bool checked) {
  MenuItem* it = FindById(id);
  if (!it) return false;
  it->flags = checked ? (it->flags | menuflag::Checked) : (it->flags & ~menuflag::Checked);
  return true;
}

bool Menu::Enable(std::uint32_t id, bool enabled) {
  MenuItem* it = FindById(id);
  if (!it) return false;
  it->flags = enabled ? (it->flags & ~menuflag::Grayed) : (it->flags | menuflag::Grayed);
  return true;
}

bool Menu::CheckRadio(std::uint32_t first, std::uint32_t last, std::uint32_t id) {
  MenuItem* target = FindById(id);
  if (!target) return false;
  // The break at last stops the loop before ++i could wrap past the largest unsigned value back to
  // 0; the target's own marks are cleared here when it lies in range, then set again below.
  for (std::uint32_t i = first; i <= last && i >= first; ++i) {
    if (MenuItem* m = FindById(i)) m->flags &= ~(menuflag::Checked | menuflag::Radio);
    if (i == last) break;
  }
  target->flags |= menuflag::Checked | menuflag::Radio;
  return true;
}

// ---- Tracking -------------------------------------------------------------------
namespace {

// One open menu window: items holds each item's rectangle as filled by Layout, and selected is the
// highlighted item or -1.
struct Level {
  MenuPtr menu;
  WindowId window;
  int selected = -1;
  std::vector<Rect> items;  // client coordinates
};

struct Tracking {
  std::vector<Level> levels;
  ModalLoop loop{0};
  WindowId owner;
  // Set by the first stylus press on any level; until then, moves and releases are ignored.
  bool downSeen = false;
};

// Non-null only while TrackPopup runs; the tracking helpers from CloseLevelsAbove on expect it to
// be set.
Tracking* g_tracking = nullptr;  // input thread only

bool Choosable(const MenuItem& it) {
  return !(it.flags & (menuflag::Separator | menuflag::Grayed));
}

int ItemHeight() { return ControlsFont()->Metrics().height + Scaled(6); }

// Width is the widest text plus a left margin for the check mark, a right margin for the submenu
// arrow, padding, and a one-pixel frame on each side, so text 50 wide at scale 1 gives 90. Items
// stack from y 1, with separators 7 tall.
void Layout(Level& lv, int& width, int& height) {
  auto font = ControlsFont();
  int textW = 0;
  for (std::size_t i = 0; i < lv.menu->Count(); ++i)
    textW = std::max(textW, gdi::MeasureText(*font, lv.menu->At(i).text).cx);
  width = textW + Scaled(16) + Scaled(14) + Scaled(8) + 2;
  int y = 1;
  lv.items.clear();
  for (std::size_t i = 0; i < lv.menu->Count(); ++i) {
    int h = (lv.menu->At(i).flags & menuflag::Separator) ? Scaled(7) : ItemHeight();
    lv.items.push_back(Rect{1, y, width - 1, y + h});
    y += h;
  }
  height = y + 1;
}

Level* LevelOf(WindowId w) {
  if (!g_tracking) return nullptr;
  for (auto& lv : g_tracking->levels)
    if (lv.window == w) return &lv;
  return nullptr;
}

void PaintLevel(WindowId w) {
  PaintScope ps(w);
  Level* lv = LevelOf(w);
  if (!lv) return;
  gdi::Dc& dc = ps.dc();
  Rect all = ClientRect(w);
  dc.FillRect(all, kMenuColor);
  dc.FrameRect(all, kMenuFrameColor);
  dc.SelectFont(ControlsFont());
  dc.SetBkMode(gdi::BkMode::Transparent);
  for (std::size_t i = 0; i < lv->menu->Count() && i < lv->items.size(); ++i) {
    const MenuItem& it = lv->menu->At(i);
    Rect r = lv->items[i];
    if (it.flags & menuflag::Separator) {
      int y = (r.top + r.bottom) / 2;
      dc.FillRect(Rect{r.left + Scaled(2), y, r.right - Scaled(2), y + 1}, kGreyTextColor);
      continue;
    }
    bool sel = static_cast<int>(i) == lv->selected;
    if (sel) dc.FillRect(r, kHighlightColor);
    gdi::ColorRef fg = (it.flags & menuflag::Grayed) ? kGreyTextColor : sel ? gdi::kWhite : gdi::kBlack;
    dc.SetTextColor(fg);
    // The text sits between the mark margin on the left and the arrow margin on the right.
    Rect tr{r.left + Scaled(16), r.top, r.right - Scaled(14), r.bottom};
    dc.DrawText(it.text, tr, gdi::TextFlags::SingleLine | gdi::TextFlags::VCenter);
    int cy = (r.top + r.bottom) / 2;
    int cx = r.left + Scaled(8);
    if (it.flags & menuflag::Checked) {
      if (it.flags & menuflag::Radio) {
        int d = Scaled(3);
        dc.SetPen(gdi::Pen{fg, 1});
        dc.SetBrush(fg);
        dc.Ellipse(Rect{cx - d, cy - d, cx + d + 1, cy + d + 1});
      } else {
        int d = Scaled(3);
        dc.SetPen(gdi::Pen{fg, 2});
        dc.Polyline({Point{cx - d, cy}, Point{cx - 1, cy + d}, Point{cx + d + 1, cy - d - 1}});
      }
    }
    if (it.submenu) {
      int ax = r.right - Scaled(8);
      int d = Scaled(3);
      dc.SetPen(gdi::Pen{fg, 1});
      dc.SetBrush(fg);
      dc.Polygon({Point{ax - d / 2, cy - d}, Point{ax + d / 2 + 1, cy}, Point{ax - d / 2, cy + d}});
    }
  }
}

// Each level leaves the stack before its window is destroyed, so LevelOf no longer finds it while
// it goes; focus then moves to the new innermost level.
void CloseLevelsAbove(std::size_t keep) {
  while (g_tracking->levels.size() > keep) {
    WindowId w = g_tracking->levels.back().window;
    g_tracking->levels.pop_back();
    Destroy(w);
  }
  if (!g_tracking->levels.empty()) SetFocusTo(g_tracking->levels.back().window);
}

bool OpenLevel(MenuPtr menu, int x, int y, unsigned flags, const Rect* beside);

// Sets the level window's text to the item texts joined by |, with - standing for each separator.
void SetText(Level& lv) {
  std::u16string t;
  for (std::size_t i = 0; i < lv.menu->Count(); ++i) {
    const MenuItem& it = lv.menu->At(i);
    if (i) t += u"|";
    if (it.flags & menuflag::Separator) t += u"-";
    else t += it.text;
  }
  ui::SetText(lv.window, t);
}

void OpenSubmenu(std::size_t levelIndex, int item) {
  Level& lv = g_tracking->levels[levelIndex];
  const MenuItem& it = lv.menu->At(static_cast<std::size_t>(item));
  if (!it.submenu || (it.flags & menuflag::Grayed)) return;
  // Any deeper level, including another open submenu, closes first.
  CloseLevelsAbove(levelIndex + 1);
  Rect wr = WindowRect(lv.window);
  Rect ir = lv.items[static_cast<std::size_t>(item)].Offset(wr.left, wr.top);
  // beside is the item's row across the parent level in screen coordinates; OpenLevel uses it to
  // flip the submenu to the parent's left when it would run off the right edge.
  Rect beside{wr.left, ir.top, wr.right, ir.bottom};
  MenuPtr sub = it.submenu;  // the owner may rebuild the menu when told it opens
  OpenLevel(sub, wr.right - 2, ir.top, 0, &beside);
  // OpenLevel can fail, so the new level is checked for before its first non-separator item is
  // selected.
  if (g_tracking->levels.size() > levelIndex + 1) {
    Level& sub = g_tracking->levels.back();
    for (std::size_t i = 0; i < sub.menu->Count(); ++i)
      if (!(sub.menu->At(i).flags & menuflag::Separator)) {
        sub.selected = static_cast<int>(i);
        break;
      }
    Invalidate(sub.window);
  }
}

void Choose(std::size_t levelIndex, int item) {
  Level& lv = g_tracking->levels[levelIndex];
  if (item < 0 || static_cast<std::size_t>(item) >= lv.menu->Count()) return;
  const MenuItem& it = lv.menu->At(static_cast<std::size_t>(item));
  // Grey items and separators do nothing, and an item with a submenu opens it instead of ending
  // the tracking.
  if (!Choosable(it)) return;
  if (it.submenu) {
    OpenSubmenu(levelIndex, item);
    return;
  }
  g_tracking->loop.End(static_cast<int>(it.id));
}

void Select(std::size_t levelIndex, int item) {
  Level& lv = g_tracking->levels[levelIndex];
  if (lv.selected == item) return;
  lv.selected = item;
  Invalidate(lv.window);
}

void MoveSelection(Level& lv, int dir) {
  int n = static_cast<int>(lv.menu->Count());
  if (n == 0) return;
  int i = lv.selected;
  for (int k = 0; k < n; ++k) {
    // Steps with wrap-around, skipping separators: moving down from item 2 of 3 gives 0. With no
    // selection, Down starts at the first item and Up at the last. The item count bounds the
    // search.
    i = i < 0 ? (dir > 0 ? 0 : n - 1) : (i + dir + n) % n;
    if (!(lv.menu->At(static_cast<std::size_t>(i)).flags & menuflag::Separator)) break;
  }
  lv.selected = i;
  Invalidate(lv.window);
}

void OnKey(std::uint32_t vk) {
  // Keys always act on the innermost level.
  std::size_t li = g_tracking->levels.size() - 1;
  Level& lv = g_tracking->levels[li];
  switch (vk) {
    case key::Up:
      MoveSelection(lv, -1);
      break;
    case key::Down:
      MoveSelection(lv, +1);
      break;
    case key::Right:
      if (lv.selected >= 0 && lv.menu->At(static_cast<std::size_t>(lv.selected)).submenu)
        OpenSubmenu(li, lv.selected);
      break;
    case key::Return:
      Choose(li, lv.selected);
      break;
    case key::Left:
    case key::Back:
      // Left or Back closes the innermost submenu; on the first level, only Back cancels.
      if (li > 0) CloseLevelsAbove(li);
      else if (vk == key::Back) g_tracking->loop.End(0);
      break;
    default:
      break;
  }
}

void OnPointer(WindowId w, std::uint32_t m, std::intptr_t lp) {
  // The point is turned into screen coordinates so it can be tested against every level's window
  // rectangle, whichever window received it.
  Point p = ToScreen(w, Point{SignedLow(lp), SignedHigh(lp)});
  // The deepest level under the point.
  for (std::size_t li = g_tracking->levels.size(); li-- > 0;) {
    Level& lv = g_tracking->levels[li];
    Rect wr = WindowRect(lv.window);
    if (!wr.Contains(p)) continue;
    Point c{p.x - wr.left, p.y - wr.top};
    int hit = -1;
    for (std::size_t i = 0; i < lv.items.size(); ++i)
      if (lv.items[i].Contains(c)) hit = static_cast<int>(i);
    if (m == msg::LButtonDown) g_tracking->downSeen = true;
    if (!g_tracking->downSeen) return;
    if (hit < 0 || (lv.menu->At(static_cast<std::size_t>(hit)).flags & menuflag::Separator)) return;
    // Touching a different item of an outer level closes the submenus opened from it.
    if (li + 1 < g_tracking->levels.size() && lv.selected != hit) CloseLevelsAbove(li + 1);
    Select(li, hit);
    const MenuItem& it = lv.menu->At(static_cast<std::size_t>(hit));
    // A press on a submenu item opens it; a release chooses the item, which for a submenu item
    // opens it through Choose.
    if (it.submenu && m == msg::LButtonDown) OpenSubmenu(li, hit);
    else if (m == msg::LButtonUp) Choose(li, hit);
    return;
  }
  if (m == msg::LButtonDown) g_tracking->loop.End(0);  // a tap outside cancels
}

std::intptr_t MenuProc(WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
  // Messages that arrive while no menu is tracked get default handling.
  if (!g_tracking) return DefaultProc(w, m, wp, lp);
  switch (m) {
    case msg::Paint:
      PaintLevel(w);
      return 0;
    case msg::EraseBackground:
      return 1;
    case msg::KeyDown: {
      auto vk = static_cast<std::uint32_t>(wp);
      Tracking* t = g_tracking;
      OnKey(vk);
      // When this key ended the loop, IgnoreKeyRelease is called for it, because focus goes back
      // to the earlier window before the key comes up.
      if (t->loop.Ended()) IgnoreKeyRelease(vk);
      return 0;
    }
    case msg::HotKey:
      // Only the press of a hot key acts; the up flag is in lp's low word and the key in its high
      // word.
      if (!(LowWord(static_cast<std::uintptr_t>(lp)) & kHotKeyUp)) OnKey(HighWord(static_cast<std::uintptr_t>(lp)));
      return 0;
    case msg::LButtonDown:
    case msg::LButtonUp:
    case msg::MouseMove:
      OnPointer(w, m, lp);
      return 0;
    case msg::GetDialogCode:
      return dlgcode::WantAllKeys;
    default:
      return DefaultProc(w, m, wp, lp);
  }
}

bool OpenLevel(MenuPtr menu, int x, int y, unsigned flags, const Rect* beside) {
  if (!IsClassDefined(kMenuClass)) DefineClass(WindowClass{kMenuClass, MenuProc, kMenuColor});
  Level lv;
  lv.menu = menu;
  // The owner is told before layout, so items it changes in response are measured.
  if (g_tracking->owner)
    Send(g_tracking->owner, msg::InitMenuPopup, reinterpret_cast<std::uintptr_t>(menu.get()),
         static_cast<std::intptr_t>(g_tracking->levels.size()));
  int w, h;
  Layout(lv, w, h);
  Size screen = ScreenSize();
  // A screen size of 0 is treated as 10000 so that the clamping below still works.
  int sw = screen.cx > 0 ? screen.cx : 10000;
  int sh = screen.cy > 0 ? screen.cy : 10000;
  int left = (flags & track::AlignRight) ? x - w : x;
  int top = (flags & track::AlignBottom) ? y - h : y;
  // With screen width 240, parent level from x 100 to 220 and w 80, left 218 would overflow, so it
  // becomes 100 - 80 + 2 = 22.
  if (beside && left + w > sw) left = beside->left - w + 2;
  left = std::clamp(left, 0, std::max(0, sw - w));
  // Every level stays above the soft-key bar (a submenu low in its parent goes up).
  const int bottom = sh - (FindTopLevel(kSoftKeyBarClass) ? SoftKeyBarHeight() : 0);
  top = std::clamp(top, 0, std::max(0, bottom - h));
  WindowParams params;
  params.className = kMenuClass;
  params.style = style::Popup;
  params.exStyle = exstyle::Topmost | exstyle::NoActivate;
  params.rect = Rect::FromSize(left, top, w, h);
  params.owner = g_tracking->owner ? TopLevelOf(g_tracking->owner) : WindowId{};
  lv.window = MakeWindow(params);
  if (!lv.window) return false;
  g_tracking->levels.push_back(lv);
  SetText(g_tracking->levels.back());
  Show(lv.window, true);
  SetFocusTo(lv.window);
  return true;
}

}  // namespace

std::uint32_t TrackPopup(const MenuPtr& menu, unsigned flags, int x, int y, WindowId owner) {
  // A null menu, or a call while a menu is already tracked, returns 0 at once.
  if (!menu || g_tracking) return 0;
  Tracking t;
  t.owner = owner;
  Tracking* outer = g_tracking;
  g_tracking = &t;
  WindowId oldFocus = FocusedWindow();
  // The owner sees EnterMenuLoop, then each level's InitMenuPopup, then ExitMenuLoop once every
  // level is gone.
  if (owner) Send(owner, msg::EnterMenuLoop, 1, 0);
  int id = 0;
  if (OpenLevel(menu, x, y, flags, nullptr)) {
    Level& first = t.levels.front();
    // The first non-separator item starts selected, so Enter acts at once.
    for (std::size_t i = 0; i < first.menu->Count(); ++i)
      if (!(first.menu->At(i).flags & menuflag::Separator)) {
        first.selected = static_cast<int>(i);
        break;
      }
    CapturePointer(t.levels.front().window);
    id = t.loop.Run();
  }
  // Capture is released only if the first level still holds it.
  if (PointerCapture() && !t.levels.empty() && PointerCapture() == t.levels.front().window) ReleasePointer();
  CloseLevelsAbove(0);
  g_tracking = outer;
  // Focus returns only to a window that still exists.
  if (oldFocus && Exists(oldFocus)) SetFocusTo(oldFocus);
  if (owner) Send(owner, msg::ExitMenuLoop, 1, 0);
  // With ReturnCommand, the id is returned as is and nothing is posted.
  if (flags & track::ReturnCommand) return static_cast<std::uint32_t>(id);
  // When id 42 is chosen with an owner and no NoNotify, a Command carrying 42 is posted and 1 is
  // returned; a cancel returns 0.
  if (id != 0 && owner && !(flags & track::NoNotify)) Post(owner, msg::Command, MakeParam(id, 0), 0);
  return id != 0 ? 1 : 0;
}

void CancelPopup() {
  if (g_tracking) g_tracking->loop.End(0);
}

WindowId OpenPopupWindow() {
  if (!g_tracking || g_tracking->levels.empty()) return {};
  return g_tracking->levels.back().window;
}

}  // namespace plat::ui
