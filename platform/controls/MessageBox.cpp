/*
 * Shows modal message boxes and keeps the shared state that lets tests and scripts see and answer
 * them. ShowMessageBox sizes and creates the popup, gives it a soft-key bar, records it in the log
 * and the open list, then runs it modally. BoxProc turns soft-key commands, taps, Enter, Back,
 * Esc, Close and queued answers into End, which ends the modal loop only with an answer the style
 * offers. One mutex guards the log, the open list and the answer queue; helpers copy a box's data
 * out under it, so painting and input run unlocked. When the modal loop returns, the box's log
 * record gets the result and the box leaves the open list.
 */
#include "platform/controls/MessageBox.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "platform/controls/Controls.h"
#include "platform/controls/SoftKeyBar.h"
#include "platform/controls/TapAndHold.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Text.h"

namespace plat::ui {

namespace {

// Posted with the answer in the last parameter. BoxProc passes it to End, so an answer the box
// does not offer leaves the box open.
constexpr std::uintptr_t kTakeQueuedAnswer = 0x0393;  // private message to the box

// One per open box: its window, what it shows, and record, the index of its entry in g_log, so the
// result can be written back when the box closes.
struct BoxData {
  WindowId window;
  std::u16string text;
  std::u16string caption;
  std::uint32_t style = 0;
  std::size_t record = 0;
};

std::mutex g_mu;
std::vector<MessageBoxRecord> g_log;
std::deque<int> g_queued;
std::vector<BoxData> g_open;  // innermost last

// Copies the box's data out so callers can use it after the lock is released. Returns false for a
// window not in g_open, and every caller then does nothing.
bool Find(WindowId w, BoxData& out) {
  std::lock_guard lk(g_mu);
  for (auto& b : g_open)
    if (b.window == w) {
      out = b;
      return true;
    }
  return false;
}

// Answers outside the seven known ones get an empty label.
const char16_t* LabelOf(int a) {
  switch (a) {
    case answer::Ok: return u"OK";
    case answer::Cancel: return u"Cancel";
    case answer::Abort: return u"Abort";
    case answer::Retry: return u"Retry";
    case answer::Ignore: return u"Ignore";
    case answer::Yes: return u"Yes";
    case answer::No: return u"No";
    default: return u"";
  }
}

// kind is the style's icon bits, and zero draws nothing. Warning is a triangle with a black mark;
// error, question and any other kind are a circle with a white mark.
void DrawIcon(gdi::Dc& dc, std::uint32_t kind, const Rect& r) {
  if (kind == 0) return;
  gdi::ColorRef fill = kind == mbstyle::IconError ? gdi::Rgb(200, 0, 0)
                       : kind == mbstyle::IconWarning ? gdi::Rgb(240, 200, 0)
                                                      : gdi::Rgb(0, 90, 200);
  dc.SetPen(gdi::Pen{gdi::kBlack, 1});
  dc.SetBrush(fill);
  if (kind == mbstyle::IconWarning) {
    dc.Polygon({Point{(r.left + r.right) / 2, r.top}, Point{r.right - 1, r.bottom - 1}, Point{r.left, r.bottom - 1}});
  } else {
    dc.Ellipse(r);
  }
  const char16_t* sym = kind == mbstyle::IconError ? u"X" : kind == mbstyle::IconQuestion ? u"?"
                        : kind == mbstyle::IconWarning ? u"!" : u"i";
  dc.SelectFont(ControlsFont(12, true));
  dc.SetBkMode(gdi::BkMode::Transparent);
  dc.SetTextColor(kind == mbstyle::IconWarning ? gdi::kBlack : gdi::kWhite);
  Rect tr = r;
  // The mark is pushed down a fifth of the height so it sits lower inside the triangle.
  if (kind == mbstyle::IconWarning) tr.top += r.Height() / 5;
  dc.DrawText(sym, tr, gdi::TextFlags::SingleLine | gdi::TextFlags::Center | gdi::TextFlags::VCenter);
}

int CaptionHeight() { return ControlsFont(9, true)->Metrics().height + Scaled(6); }
int IconSize() { return Scaled(32); }
int Margin() { return Scaled(8); }

// On a touch screen a box whose answers do not all fit on the soft keys shows
// every answer as a button in a row at its foot.
bool ButtonRowShown(std::uint32_t style) { return TouchScreen() && ButtonsOf(style).size() > 2; }
int ButtonRowHeight() { return ControlsFont(9, false)->Metrics().height + Scaled(12); }
// Lays the buttons side by side at equal widths between the margins, with a gap between each, on
// the bottom margin. Returns an empty list when no row is shown. With a client 240 wide, margin 8
// and gap 6, three buttons are (240 - 16 - 12) / 3 = 70 wide, at x 8, 84 and 160.
std::vector<Rect> ButtonRects(const Rect& client, std::uint32_t style) {
  std::vector<Rect> rects;
  if (!ButtonRowShown(style)) return rects;
  const int n = static_cast<int>(ButtonsOf(style).size());
  const int m = Margin(), gap = Scaled(6);
  // The max keeps each width at least one pixel on a client too narrow for the margins and gaps.
  const int w = std::max(1, (client.Width() - 2 * m - (n - 1) * gap) / n);
  const int top = client.bottom - m - ButtonRowHeight();
  for (int i = 0; i < n; ++i) rects.push_back(Rect::FromSize(m + i * (w + gap), top, w, ButtonRowHeight()));
  return rects;
}

void Paint(WindowId w) {
  PaintScope ps(w);
  BoxData b;
  if (!Find(w, b)) return;
  gdi::Dc& dc = ps.dc();
  Rect r = ClientRect(w);
  dc.FillRect(r, gdi::kWhite);
  dc.FrameRect(r, gdi::kBlack);
  int ch = CaptionHeight();
  // The caption strip starts one pixel in, so the frame drawn just before it stays visible.
  Rect cap{1, 1, r.right - 1, ch};
  dc.FillGradient(cap, kBarColor, 0x804020, gdi::GradientDirection::Horizontal);
  dc.SelectFont(ControlsFont(9, true));
  dc.SetBkMode(gdi::BkMode::Transparent);
  dc.SetTextColor(gdi::kWhite);
  dc.DrawText(b.caption, cap.Deflate(Scaled(4), 0),
              gdi::TextFlags::SingleLine | gdi::TextFlags::VCenter | gdi::TextFlags::EndEllipsis);
  int m = Scaled(8);
  int x = m;
  if (b.style & mbstyle::IconMask) {
    DrawIcon(dc, b.style & mbstyle::IconMask, Rect::FromSize(m, ch + m, IconSize(), IconSize()));
    x += IconSize() + m;
  }
  dc.SelectFont(ControlsFont(9, false));
  dc.SetTextColor(gdi::kBlack);
  const std::vector<Rect> rects = ButtonRects(r, b.style);
  // The text stops a margin above the button row when there is one, so wrapped lines do not run
  // under the buttons.
  const int textBottom = rects.empty() ? r.bottom - m : rects.front().top - m;
  dc.DrawText(b.text, Rect{x, ch + m, r.right - m, textBottom}, gdi::TextFlags::WordBreak);
  const std::vector<int> buttons = ButtonsOf(b.style);
  // rects and buttons come from the same style, so index i names the same answer in both.
  for (std::size_t i = 0; i < rects.size(); ++i) {
    dc.FillRect(rects[i], 0xF0F0F0);
    dc.FrameRect(rects[i], gdi::kBlack);
    dc.DrawText(LabelOf(buttons[i]), rects[i], gdi::TextFlags::SingleLine | gdi::TextFlags::Center |
                                                   gdi::TextFlags::VCenter);
  }
}

// The answer of the button under a client point (0 when none).
int ButtonAt(WindowId w, Point p) {
  BoxData b;
  if (!Find(w, b)) return 0;
  const std::vector<Rect> rects = ButtonRects(ClientRect(w), b.style);
  const std::vector<int> buttons = ButtonsOf(b.style);
  for (std::size_t i = 0; i < rects.size(); ++i)
    if (rects[i].Contains(p)) return buttons[i];
  return 0;
}

// The only path that ends a box. The answer must be one of the style's buttons, so a stray Command
// id or queued answer is ignored and the box keeps running.
void End(WindowId w, int a) {
  BoxData b;
  if (!Find(w, b)) return;
  std::vector<int> buttons = ButtonsOf(b.style);
  if (std::find(buttons.begin(), buttons.end(), a) == buttons.end()) return;
  EndModal(w, a);
}

std::intptr_t BoxProc(WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
  switch (m) {
    case msg::Paint:
      Paint(w);
      return 0;
    case msg::EraseBackground:
      return 1;
    case msg::Command:
      // The soft-key bar packs its command with MakeParam into the low word, and that command is
      // the answer itself.
      End(w, static_cast<int>(LowWord(wp)));
      return 0;
    case kTakeQueuedAnswer:
      End(w, static_cast<int>(lp));
      return 0;
    case msg::HotKey: {
      BoxData b;
      // Back and Esc answer Cancel (No where there is no Cancel) on their release.
      const std::uint32_t k = HighWord(static_cast<std::uintptr_t>(lp));
      if ((k == key::Back || k == key::Escape) && (LowWord(static_cast<std::uintptr_t>(lp)) & kHotKeyUp) &&
          Find(w, b))
        End(w, CancelAnswerOf(b.style));
      return 0;
    }
    case msg::KeyDown: {
      BoxData b;
      if (wp == key::Return && Find(w, b)) {
        std::vector<int> buttons = ButtonsOf(b.style);
        // DefaultButton3 takes precedence over DefaultButton2, and min clamps the index to the
        // last button. So DefaultButton3 on YesNo gives min(2, 1) = 1 and chooses No, and any
        // default on an OK box chooses OK.
        std::size_t def = (b.style & mbstyle::DefaultButton3) ? 2 : (b.style & mbstyle::DefaultButton2) ? 1 : 0;
        End(w, buttons[std::min(def, buttons.size() - 1)]);
        // The box ends on the press, so the matching Return release is marked to be ignored.
        IgnoreKeyRelease(key::Return);
      }
      return 0;
    }
    case msg::LButtonUp:
      // Only a lift over a button-row rect answers; ButtonAt gives 0 elsewhere and whenever no row
      // is shown.
      if (const int a = ButtonAt(w, Point{SignedLow(lp), SignedHigh(lp)})) End(w, a);
      return 0;
    case msg::GetDialogCode:
      return dlgcode::WantAllKeys;
    case msg::Close: {
      BoxData b;
      // Closing the window gives the same answer as Back: the style's cancelling answer.
      if (Find(w, b)) End(w, CancelAnswerOf(b.style));
      return 0;
    }
    default:
      return DefaultProc(w, m, wp, lp);
  }
}

}  // namespace

// Button bits outside the five listed cases, Ok among them, give a single OK button.
std::vector<int> ButtonsOf(std::uint32_t style) {
  switch (style & mbstyle::ButtonMask) {
    case mbstyle::OkCancel: return {answer::Ok, answer::Cancel};
    case mbstyle::AbortRetryIgnore: return {answer::Abort, answer::Retry, answer::Ignore};
    case mbstyle::YesNoCancel: return {answer::Yes, answer::No, answer::Cancel};
    case mbstyle::YesNo: return {answer::Yes, answer::No};
    case mbstyle::RetryCancel: return {answer::Retry, answer::Cancel};
    default: return {answer::Ok};
  }
}

// Each style's answer here is one of that style's buttons in ButtonsOf, so End always accepts it.
int CancelAnswerOf(std::uint32_t style) {
  switch (style & mbstyle::ButtonMask) {
    case mbstyle::OkCancel:
    case mbstyle::YesNoCancel:
    case mbstyle::RetryCancel: return answer::Cancel;
    case mbstyle::YesNo: return answer::No;
    case mbstyle::AbortRetryIgnore: return answer::Abort;
    default: return answer::Ok;
  }
}

int ShowMessageBox(WindowId owner, const std::u16string& text, const std::u16string& caption,
                   std::uint32_t style) {
  // The window class is defined on first use.
  if (!IsClassDefined(kMessageBoxClass)) DefineClass(WindowClass{kMessageBoxClass, BoxProc, gdi::kWhite});
  std::u16string cap = caption.empty() ? u"Error" : caption;
  Size screen = ScreenSize();
  // A screen size of zero or less falls back to 240 by 320.
  int sw = screen.cx > 0 ? screen.cx : 240;
  int sh = screen.cy > 0 ? screen.cy : 320;
  int m = Margin();
  int textX = m + ((style & mbstyle::IconMask) ? IconSize() + m : 0);
  int textW = std::max(1, sw - textX - m);
  int textH = gdi::WrappedTextHeight(*ControlsFont(9, false), text, textW);
  // The height stacks the caption, a margin, the taller of text and icon, and a margin; the button
  // row and its margin are added below.
  int h = CaptionHeight() + m + std::max(textH, (style & mbstyle::IconMask) ? IconSize() : 0) + m;
  if (ButtonRowShown(style)) h += ButtonRowHeight() + m;
  // The height is capped to the room above the soft-key bar, and the box is centred there. With a
  // 320 screen, a 26 bar and a box 150 tall, top is (320 - 26 - 150) / 2 = 72. A box taller than
  // 294 is cut to 294 and placed at 0.
  h = std::min(h, sh - SoftKeyBarHeight());
  int top = std::max(0, (sh - SoftKeyBarHeight() - h) / 2);

  WindowParams params;
  params.className = kMessageBoxClass;
  params.text = text;
  params.style = style::Popup;
  params.rect = Rect{0, top, sw, top + h};
  params.owner = owner ? TopLevelOf(owner) : WindowId{};
  WindowId w = MakeWindow(params);
  // With no window there is no box: nothing is logged and the answer is 0.
  if (!w) return 0;
  std::vector<int> buttons = ButtonsOf(style);
  // Answer values double as command ids, so a soft key or menu choice reaches BoxProc's Command
  // case as the answer itself.
  SoftKey left{LabelOf(buttons[0]), static_cast<std::uint32_t>(buttons[0]), nullptr, true};
  SoftKey right;
  if (buttons.size() == 2) {
    right = SoftKey{LabelOf(buttons[1]), static_cast<std::uint32_t>(buttons[1]), nullptr, true};
  } else if (buttons.size() == 3) {
    auto menu = Menu::Make();
    menu->Append(static_cast<std::uint32_t>(buttons[1]), LabelOf(buttons[1]));
    menu->Append(static_cast<std::uint32_t>(buttons[2]), LabelOf(buttons[2]));
    right = SoftKey{u"Menu", 0, menu, true};
  }
  MakeSoftKeyBar(w, left, right);
  // Back and Esc are overridden for the box, and BoxProc's HotKey case is where they get answered.
  OverrideKey(w, key::Back);
  OverrideKey(w, key::Escape);
  bool queued = false;
  int queuedAnswer = 0;
  {
    std::lock_guard lk(g_mu);
    g_log.push_back(MessageBoxRecord{text, cap, style, 0});
    g_open.push_back(BoxData{w, text, cap, style, g_log.size() - 1});
    if (!g_queued.empty()) {
      queued = true;
      queuedAnswer = g_queued.front();
      g_queued.pop_front();
    }
  }
  // The answer is posted before the modal loop starts, and the loop delivers it, so the box ends
  // right after it is shown.
  if (queued) Post(w, static_cast<std::uint32_t>(kTakeQueuedAnswer), 0, queuedAnswer);
  int result = RunModal(w, owner ? TopLevelOf(owner) : WindowId{});
  {
    std::lock_guard lk(g_mu);
    // The box is found by its window. The index check keeps a log cleared while the box was open
    // from being written out of range.
    for (auto it = g_open.begin(); it != g_open.end(); ++it)
      if (it->window == w) {
        if (it->record < g_log.size()) g_log[it->record].result = result;
        g_open.erase(it);
        break;
      }
  }
  return result;
}

std::vector<MessageBoxRecord> MessageBoxLog() {
  std::lock_guard lk(g_mu);
  return g_log;
}

void ClearMessageBoxLog() {
  std::lock_guard lk(g_mu);
  g_log.clear();
  g_queued.clear();
}

WindowId OpenMessageBox() {
  std::lock_guard lk(g_mu);
  return g_open.empty() ? WindowId{} : g_open.back().window;
}

// Clears only the queue of answers; the log is kept.
std::size_t TakeUnusedAnswers() {
  std::lock_guard lk(g_mu);
  const std::size_t left = g_queued.size();
  g_queued.clear();
  return left;
}

// With no box open, the answer waits in the queue for the next ShowMessageBox. Otherwise it is
// posted to the innermost box outside the lock, and End drops it if that box lacks the button.
void AnswerMessageBox(int a) {
  WindowId open;
  {
    std::lock_guard lk(g_mu);
    if (g_open.empty()) {
      g_queued.push_back(a);
      return;
    }
    open = g_open.back().window;
  }
  Post(open, static_cast<std::uint32_t>(kTakeQueuedAnswer), 0, a);
}

}  // namespace plat::ui
