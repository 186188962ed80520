/*
 * Recognises tap-and-hold with a nested message loop, and keeps the on-screen input panel's state.
 * RecognizeTapAndHold starts a timer and pumps messages until the timer fires, the stylus lifts,
 * or the stylus moves too far; it hands the ending messages back to the queue. ShowInputPanel
 * creates or destroys the panel window and notifies top-level windows.
 */
#include "platform/controls/TapAndHold.h"

#include <atomic>
#include <cstdlib>

#include "platform/controls/Controls.h"
#include "platform/controls/InputPanel.h"
#include "platform/controls/SoftKeyBar.h"
#include "platform/gdi/Dc.h"

namespace plat::ui {

namespace {
constexpr std::uintptr_t kHoldTimer = 0xFFFF0A01u;
std::atomic<bool> g_touch{true};
}  // namespace

void SetTouchScreen(bool touch) { g_touch = touch; }
bool TouchScreen() { return g_touch; }

int RecognizeTapAndHold(WindowId w, Point client, unsigned flags) {
  if (!g_touch || !Exists(w)) return 0;
  Point origin = ToScreen(w, client);
  StartTimer(w, kHoldTimer, kHoldMilliseconds);
  Message m;
  int result = 0;
  for (;;) {
    // NextMessage fails on a quit request. The quit is posted again so the outer loop still sees
    // it and ends.
    if (!NextMessage(m)) {
      PostQuit(static_cast<int>(m.wparam));
      break;
    }
    // Only this window's hold timer counts; other timers are dispatched like any other message.
    if (m.id == msg::Timer && m.window == w && m.wparam == kHoldTimer) {
      result = kGestureHold;
      break;
    }
    if (m.id == msg::LButtonUp) {
      // Put back so the caller's loop delivers the lift or move as usual, while the result stays
      // 0.
      PutBack(m);
      break;
    }
    if (m.id == msg::MouseMove) {
      Point p = ToScreen(m.window, Point{SignedLow(m.lparam), SignedHigh(m.lparam)});
      // Moving beyond kHoldSlop on either axis ends the wait. From (100, 100), a move to (106,
      // 100) is 6 > 5 and cancels, while (105, 105) keeps waiting.
      if (std::abs(p.x - origin.x) > kHoldSlop || std::abs(p.y - origin.y) > kHoldSlop) {
        PutBack(m);
        break;
      }
      continue;
    }
    Dispatch(m);
    // A dispatched message may destroy the window; the wait then ends with 0.
    if (!Exists(w)) break;
  }
  StopTimer(w, kHoldTimer);
  if (result == kGestureHold && (flags & kHoldNotify))
    Send(w, msg::ContextMenu, w.value, MakeParam(origin.x, origin.y));
  return result;
}

// ---- Input panel ------------------------------------------------------------
namespace {
std::atomic<bool> g_panel{false};
WindowId g_panelWindow;  // input thread only

}  // namespace

bool InputPanelShown() { return g_panel; }

void ShowInputPanel(bool show) {
  // exchange returns the old state, so asking for the current state does nothing and sends no
  // notice.
  if (g_panel.exchange(show) == show) return;
  if (show) {
    if (!IsClassDefined(kInputPanelClass)) DefineClass(WindowClass{kInputPanelClass, InputPanelProc, 0xC8C8C8});
    Size s = ScreenSize();
    int h = InputPanelHeight();
    // The panel's bottom edge sits on the top of the soft-key bar.
    int bottom = s.cy - SoftKeyBarHeight();
    WindowParams params;
    params.className = kInputPanelClass;
    params.style = style::Popup | style::Visible;
    params.exStyle = exstyle::Topmost | exstyle::NoActivate;
    params.rect = Rect{0, bottom - h, s.cx, bottom};
    g_panelWindow = MakeWindow(params);
  } else if (g_panelWindow) {
    Destroy(g_panelWindow);
    g_panelWindow = WindowId{};
  }
  // Every top-level window except the panel itself is told of the change.
  for (WindowId t : TopLevelWindows())
    if (ClassName(t) != kInputPanelClass) Post(t, msg::SettingChange, kSettingInputPanel, 0);
}

}  // namespace plat::ui
