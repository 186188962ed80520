/*
 * Draws a grid of four rows of ten keys and turns stylus taps on them into injected key and
 * character events. The window procedure records the key under a press. On release over that same
 * key, Type maps the key's mark to events through Send and InjectInput. The shift state and the
 * pressed key are file-level state shared by Type, Paint and the procedure, and Destroy resets
 * both.
 */
#include "platform/controls/InputPanel.h"

#include <atomic>
#include <string>

#include "platform/controls/Controls.h"
#include "platform/gdi/Dc.h"

namespace plat::ui {

namespace {

constexpr int kRows = 4, kColumns = 10;
// The keys, row by row; the named keys stand where their marks are.
constexpr char16_t kShift = u'\u21E7', kBackspace = u'\u232B', kBlank = u'\u2423', kEnter = u'\u21B5';
// Each row holds kColumns marks plus the terminating zero, so key index i maps to row i / kColumns
// and column i % kColumns.
constexpr char16_t kLayout[kRows][kColumns + 1] = {
    u"1234567890",
    u"qwertyuiop",
    u"asdfghjkl\u232B",
    u"\u21E7zxcvbnm\u2423\u21B5",
};

constexpr gdi::ColorRef kPanelColor = 0xC8C8C8, kKeyColor = 0xF8F8F8, kNamedKeyColor = 0xE0E0E0;

std::atomic<bool> g_shift{false};  // the next letter is a capital
int g_pressed = -1;                // the key under the stylus (input thread only)

// Splits the client area into equal cells and insets each by one pixel on every side; for a 200x80
// client, key 23 sits at column 3, row 2, with x 61, y 41 and size 18x18.
Rect KeyRect(const Rect& client, int index) {
  const int kw = client.Width() / kColumns, kh = client.Height() / kRows;
  return Rect::FromSize((index % kColumns) * kw + 1, (index / kColumns) * kh + 1, kw - 2, kh - 2);
}

// Returns -1 for points in the one-pixel gaps between keys or outside the grid.
int KeyAt(const Rect& client, Point p) {
  for (int i = 0; i < kRows * kColumns; ++i)
    if (KeyRect(client, i).Contains(p)) return i;
  return -1;
}

char16_t KeyMark(int index) { return kLayout[index / kColumns][index % kColumns]; }

bool Letter(char16_t c) { return c >= u'a' && c <= u'z'; }

void Send(InputKind kind, std::uint32_t key, bool ofKey = false) {
  InputEvent e;
  e.kind = kind;
  e.key = key;
  e.ofKey = ofKey;
  InjectInput(e);
}

// A key with its text, as a keyboard delivers it.
void PressWithText(std::uint32_t key, char16_t text) {
  Send(InputKind::KeyDown, key);
  Send(InputKind::Char, text, true);
  Send(InputKind::KeyUp, key);
}

// Shift only toggles and repaints; Backspace and Enter go out as a key press carrying their text,
// and the blank as a bare space character.
void Type(WindowId panel, int index) {
  const char16_t c = KeyMark(index);
  switch (c) {
    case kShift:
      g_shift = !g_shift;
      Invalidate(panel);
      return;
    case kBackspace:
      PressWithText(key::Backspace, 8);
      return;
    case kEnter:
      PressWithText(key::Return, u'\r');
      return;
    case kBlank:
      Send(InputKind::Char, u' ');
      return;
    default:
      break;
  }
  // exchange(false) reads and clears shift in one step, so shift capitalizes a single letter; the
  // repaint then shows lower-case marks again.
  if (Letter(c) && g_shift.exchange(false)) {
    Send(InputKind::Char, static_cast<char16_t>(c - u'a' + u'A'));
    Invalidate(panel);
    return;
  }
  Send(InputKind::Char, c);
}

void Paint(WindowId w) {
  PaintScope ps(w);
  gdi::Dc& dc = ps.dc();
  const Rect r = ClientRect(w);
  dc.FillRect(r, kPanelColor);
  dc.SelectFont(ControlsFont(9, false));
  dc.SetBkMode(gdi::BkMode::Transparent);
  const bool shift = g_shift;
  for (int i = 0; i < kRows * kColumns; ++i) {
    const char16_t c = KeyMark(i);
    const Rect k = KeyRect(r, i);
    // Keys whose mark is neither a letter nor a digit get the named-key colour.
    const bool named = !Letter(c) && !(c >= u'0' && c <= u'9');
    const bool lit = i == g_pressed || (c == kShift && shift);
    dc.FillRect(k, lit ? kHighlightColor : named ? kNamedKeyColor : kKeyColor);
    dc.SetTextColor(lit ? gdi::kWhite : gdi::kBlack);
    const char16_t shown = Letter(c) && shift ? static_cast<char16_t>(c - u'a' + u'A') : c;
    dc.DrawText(std::u16string(1, shown), k,
                gdi::TextFlags::SingleLine | gdi::TextFlags::Center | gdi::TextFlags::VCenter);
  }
}

}  // namespace

int InputPanelHeight() { return Scaled(80); }

std::intptr_t InputPanelProc(WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
  switch (m) {
    case msg::Paint:
      Paint(w);
      return 0;
    case msg::EraseBackground:
      // Paint fills the whole client area, so erasing is skipped.
      return 1;
    case msg::LButtonDown:
      // Remembers the key under the press and repaints it lit; this is -1 when the press lands
      // between keys.
      g_pressed = KeyAt(ClientRect(w), Point{SignedLow(lp), SignedHigh(lp)});
      Invalidate(w);
      return 0;
    case msg::LButtonUp: {
      const int key = KeyAt(ClientRect(w), Point{SignedLow(lp), SignedHigh(lp)});
      // A key types only when the stylus is lifted over the same key it went down on; sliding off
      // cancels the tap.
      if (key >= 0 && key == g_pressed) Type(w, key);
      g_pressed = -1;
      Invalidate(w);
      return 0;
    }
    case msg::Destroy:
      // Clears the press and the shift so a panel created later starts unshifted.
      g_pressed = -1;
      g_shift = false;
      return 0;
    default:
      return DefaultProc(w, m, wp, lp);
  }
}

}  // namespace plat::ui
