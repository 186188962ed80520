/*
 * Implements soft-key bars as topmost, non-activating popups across the foot of the screen. Each
 * bar's keys and menu state live in a map keyed by window value and guarded by a mutex.
 * MakeSoftKeyBar creates a bar and makes it the soft-key target of its owner's top-level window.
 * Device keys and taps reach BarProc, which calls PressSoftKey. PressSoftKey either posts a key's
 * command to the owner or tracks its menu, highlighting the key while the menu is open. Destroy
 * removes the bar's entry.
 */
#include "platform/controls/SoftKeyBar.h"

#include <map>
#include <mutex>

#include "platform/controls/Controls.h"
#include "platform/gdi/Dc.h"

namespace plat::ui {

namespace {

struct BarData {
  WindowId owner;
  SoftKey keys[2];
  // -1 when no menu is open; Paint highlights the key with this index.
  int open = -1;  // the key whose menu is being tracked
};

std::mutex g_mu;
std::map<std::uint32_t, BarData> g_bars;

// Copies the entry out, so callers read it without holding the lock.
bool DataOf(WindowId bar, BarData& out) {
  std::lock_guard lk(g_mu);
  auto it = g_bars.find(bar.value);
  if (it == g_bars.end()) return false;
  out = it->second;
  return true;
}

void UpdateText(WindowId bar) {
  BarData d;
  if (!DataOf(bar, d)) return;
  // The window text mirrors both labels with a bar between them.
  SetText(bar, d.keys[0].label + u" | " + d.keys[1].label);
}

void Paint(WindowId w) {
  PaintScope ps(w);
  BarData d;
  if (!DataOf(w, d)) return;
  gdi::Dc& dc = ps.dc();
  Rect r = ClientRect(w);
  dc.FillGradient(r, kBarColor, 0x804020, gdi::GradientDirection::Vertical);
  dc.SelectFont(ControlsFont(9, true));
  dc.SetBkMode(gdi::BkMode::Transparent);
  int half = r.Width() / 2;
  for (int i = 0; i < 2; ++i) {
    const SoftKey& k = d.keys[i];
    dc.SetTextColor(k.enabled ? kBarTextColor : kGreyTextColor);
    // The left key spans x from 0 to half and the right key from half to the edge, the same split
    // BarProc uses for taps; a bar 240 wide splits at 120.
    Rect kr{i == 0 ? 0 : half, 0, i == 0 ? half : r.right, r.bottom};
    if (d.open == i) dc.FillRect(kr.Deflate(1, 1), kHighlightColor);
    dc.DrawText(k.label, kr, gdi::TextFlags::SingleLine | gdi::TextFlags::VCenter | gdi::TextFlags::Center |
                                 gdi::TextFlags::EndEllipsis);
  }
  // A one-pixel divider at the split, inset from the top and bottom.
  dc.FillRect(Rect{half, Scaled(4), half + 1, r.bottom - Scaled(4)}, 0x906040);
}

void SetOpen(WindowId bar, int which) {
  {
    std::lock_guard lk(g_mu);
    auto it = g_bars.find(bar.value);
    if (it == g_bars.end()) return;
    it->second.open = which;
  }
  Invalidate(bar);
}

std::intptr_t BarProc(WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
  switch (m) {
    case msg::Paint:
      Paint(w);
      return 0;
    case msg::EraseBackground:
      return 1;
    case msg::KeyDown:
      if (wp == key::SoftLeft) PressSoftKey(w, 0);
      else if (wp == key::SoftRight) PressSoftKey(w, 1);
      return 0;
    case msg::LButtonUp: {
      int x = SignedLow(lp);
      // Taps left of the middle press key 0; taps at or right of the middle press key 1.
      PressSoftKey(w, x < ClientRect(w).Width() / 2 ? 0 : 1);
      return 0;
    }
    case msg::Destroy: {
      std::lock_guard lk(g_mu);
      // Once the entry is gone, every function here that looks up this bar does nothing.
      g_bars.erase(w.value);
      return 0;
    }
    default:
      return DefaultProc(w, m, wp, lp);
  }
}

}  // namespace

int SoftKeyBarHeight() { return Scaled(26); }

WindowId MakeSoftKeyBar(WindowId owner, const SoftKey& left, const SoftKey& right) {
  if (!IsClassDefined(kSoftKeyBarClass)) DefineClass(WindowClass{kSoftKeyBarClass, BarProc, kBarColor});
  WindowId top = TopLevelOf(owner);
  // An existing bar is destroyed only when it was made for this same owner. A bar of another
  // window under the same top level stays, though the target moves to the new bar.
  if (WindowId old = SoftKeyTarget(top)) {
    BarData d;
    if (DataOf(old, d) && d.owner == owner) Destroy(old);
  }
  Size screen = ScreenSize();
  int h = SoftKeyBarHeight();
  WindowParams params;
  params.className = kSoftKeyBarClass;
  params.style = style::Popup;
  params.exStyle = exstyle::Topmost | exstyle::NoActivate;
  params.rect = Rect{0, screen.cy - h, screen.cx, screen.cy};
  params.owner = top;
  WindowId bar = MakeWindow(params);
  if (!bar) return {};
  {
    std::lock_guard lk(g_mu);
    // The data is stored before the bar becomes the target and is shown, so messages it then
    // receives find it.
    g_bars[bar.value] = BarData{owner, {left, right}, -1};
  }
  SetSoftKeyTarget(top, bar);
  UpdateText(bar);
  Show(bar, true);
  return bar;
}

WindowId SoftKeyBarOf(WindowId owner) { return SoftKeyTarget(TopLevelOf(owner)); }

void SetSoftKey(WindowId bar, int which, const SoftKey& k) {
  if (which < 0 || which > 1) return;
  {
    std::lock_guard lk(g_mu);
    auto it = g_bars.find(bar.value);
    if (it == g_bars.end()) return;
    it->second.keys[which] = k;
  }
  UpdateText(bar);
  Invalidate(bar);
}

SoftKey GetSoftKey(WindowId bar, int which) {
  BarData d;
  if (which < 0 || which > 1 || !DataOf(bar, d)) return {};
  return d.keys[which];
}

void PressSoftKey(WindowId bar, int which) {
  BarData d;
  if (which < 0 || which > 1 || !DataOf(bar, d)) return;
  if (OpenPopupWindow()) {
    // A soft key pressed while a menu is open closes it.
    CancelPopup();
    return;
  }
  const SoftKey& k = d.keys[which];
  if (!k.enabled) return;
  if (k.menu) {
    Rect r = WindowRect(bar);
    SetOpen(bar, which);
    // The menu opens upward from the bar's top edge: at the left edge for key 0, and right-aligned
    // to the right edge for key 1.
    unsigned flags = track::AlignBottom | (which == 1 ? track::AlignRight : 0);
    TrackPopup(k.menu, flags, which == 1 ? r.right : r.left, r.top, d.owner);
    // The bar may be destroyed while the menu is tracked, so its highlight is cleared only if the
    // bar still exists.
    if (Exists(bar)) SetOpen(bar, -1);
  } else if (k.command) {
    // The command goes in the low word of the first parameter, where BoxProc and other owners read
    // it.
    Post(d.owner, msg::Command, MakeParam(static_cast<int>(k.command), 0), 0);
  }
}

}  // namespace plat::ui
