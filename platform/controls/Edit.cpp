/*
 * Implements the edit control as a window procedure over per-window state kept in a locked map by
 * window id, while the text itself is the window's text. Handlers copy their EditData out with
 * Get, change the copy and store it with Put, so a helper that Puts must finish before the next
 * one Gets. Replace is the one path for text changes: erasing, typing, pasting, cutting and
 * clearing set the selection and end in it. Multi-line layout comes from Lines, which caches
 * wrapped paragraphs per window; Paint, Reveal, MoveCaret and TapAt all measure against those
 * lines.
 */
#include "platform/controls/Edit.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/controls/Clipboard.h"
#include "platform/controls/Controls.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Text.h"

namespace plat::ui {

namespace {

// Timer id of the Back hold, started on Back down and stopped on Back up, on firing and on
// destroy.
constexpr std::uintptr_t kBackHoldTimer = 0xFFFF0E01u;

// Offsets are UTF-16 code units of the window text and can exceed its length after outside
// changes, so readers clamp them to the text size.
struct EditData {
  gdi::FontPtr font;
  std::size_t caret = 0;
  std::size_t anchor = 0;  // the selection runs from the anchor to the caret
  std::size_t limit = 0;
  int scrollY = 0;
  int scrollX = 0;
  bool modified = false;
  unsigned caps = 0;  // bit 0 first letter, bit 1 every word
  int inputMode = inputmode::Spell;
  // One-shot shift: capitalises the next typed letter and is cleared by any Replace.
  bool shift = false;
  // Whether Back is still held, checked when the hold timer fires.
  bool backDown = false;
};

std::mutex g_mu;
std::map<std::uint32_t, EditData> g_edits;

// Returns a copy, or default state for an unknown window; the lock ends on return, so Get and Put
// are not atomic together.
EditData Get(WindowId w) {
  std::lock_guard lk(g_mu);
  auto it = g_edits.find(w.value);
  return it == g_edits.end() ? EditData{} : it->second;
}

void Put(WindowId w, const EditData& d) {
  std::lock_guard lk(g_mu);
  g_edits[w.value] = d;
}

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// An offset moved back off the middle of a pair or a "\r\n".
std::size_t Snap(std::u16string_view t, std::size_t at) {
  at = std::min(at, t.size());
  // For "a\r\nb" an offset of 2, between \r and \n, becomes 1.
  if (at > 0 && at < t.size() &&
      ((IsHigh(t[at - 1]) && IsLow(t[at])) || (t[at - 1] == u'\r' && t[at] == u'\n')))
    --at;
  return at;
}

int Margin() { return Scaled(2); }

bool Multi(WindowId w) { return (Style(w) & editstyle::Multiline) != 0; }

gdi::FontPtr FontOf(const EditData& d) { return d.font ? d.font : ControlsFont(); }

bool Password(WindowId w) { return (Style(w) & editstyle::Password) != 0; }

// The text as shown: a password's characters as bullets (one a code unit,
// so offsets stay those of the text).
std::u16string Shown(WindowId w) {
  std::u16string text = Text(w);
  if (Password(w)) text.assign(text.size(), u'\u2022');
  return text;
}

// Wrapped paragraphs of each multi-line edit, by paragraph text: an edit
// wraps again only the paragraph it changed, so long texts stay quick to type
// in. Each paragraph (the text between hard line breaks) wraps on its own,
// as the drawing layer breaks paragraphs independently too.
struct WrapCache {
  const gdi::Font* font = nullptr;
  int width = 0;
  // Keyed by paragraph text, so equal paragraphs share one wrap and a paragraph moved by an edit
  // above it still hits.
  std::unordered_map<std::u16string, std::vector<gdi::TextLine>> paragraphs;
};
std::mutex g_wrapMu;
std::map<std::uint32_t, WrapCache> g_wraps;

std::vector<gdi::TextLine> Lines(WindowId w, const std::u16string& text, const gdi::Font& font) {
  // A single-line edit gets one line over the whole text and never touches the cache.
  if (!Multi(w)) {
    gdi::TextLine one;
    one.start = 0;
    one.length = text.size();
    return {one};
  }
  int width = ClientRect(w).Width() - 2 * Margin();
  std::lock_guard lk(g_wrapMu);
  WrapCache& cache = g_wraps[w.value];
  // The cached wraps hold only for the font and width they were made with; a change of either
  // empties them.
  if (cache.font != &font || cache.width != width) {
    cache.paragraphs.clear();
    cache.font = &font;
    cache.width = width;
  }
  // Gathers only this text's paragraphs and replaces the cache with them at the end, so wraps of
  // removed paragraphs are dropped.
  std::unordered_map<std::u16string, std::vector<gdi::TextLine>> used;
  std::vector<gdi::TextLine> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = start;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n' && text[end] != 0x2029) ++end;
    std::u16string para = text.substr(start, end - start);
    auto it = used.find(para);
    if (it == used.end()) {
      auto hit = cache.paragraphs.find(para);
      // A hit is moved out, not copied; the cache is replaced after the loop, and a repeated
      // paragraph is found in `used` first.
      std::vector<gdi::TextLine> wrapped =
          hit != cache.paragraphs.end() ? std::move(hit->second) : gdi::WrapText(font, para, width);
      it = used.emplace(para, std::move(wrapped)).first;
    }
    bool hardBreak = end < text.size();
    for (std::size_t i = 0; i < it->second.size(); ++i) {
      gdi::TextLine l = it->second[i];
      // Wrapped offsets are relative to the paragraph, so they are shifted by its start.
      l.start += start;
      // Only the last wrapped line of a paragraph that a break follows is marked as ending in a
      // hard break.
      l.hardBreak = hardBreak && i + 1 == it->second.size();
      lines.push_back(l);
    }
    if (!hardBreak) break;
    // "\r\n" is skipped as one break of two units; a lone \r, \n or U+2029 as one. A break at the
    // very end starts one more, empty paragraph.
    start = end + ((text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ? 2 : 1);
  }
  cache.paragraphs = std::move(used);
  return lines;
}

// The line holding the caret (the later line at a soft break).
std::size_t LineOf(const std::vector<gdi::TextLine>& lines, std::size_t caret) {
  // Returns 0 when no line starts at or before the caret, as for an empty list.
  for (std::size_t i = lines.size(); i-- > 0;)
    if (lines[i].start <= caret) return i;
  return 0;
}

// The x of offset `off` in a line. Exact caret positions (right-to-left runs
// included) cost one measurement per code unit; past kExactCaretUnits the
// width of the text before the offset stands in, so long lines stay quick.
constexpr std::size_t kExactCaretUnits = 512;

int CaretX(const gdi::Font& font, std::u16string_view line, std::size_t off) {
  off = std::min(off, line.size());
  if (line.size() > kExactCaretUnits) return off == 0 ? 0 : gdi::MeasureText(font, line.substr(0, off)).cx;
  auto xs = gdi::CaretPositions(font, line);
  // An offset past the measured positions takes the last one; no positions give 0.
  return off < xs.size() ? xs[off] : (xs.empty() ? 0 : xs.back());
}

// Scrolls so that the caret is in view.
void Reveal(WindowId w, EditData& d, const std::u16string& text) {
  auto font = FontOf(d);
  Rect r = ClientRect(w);
  if (Multi(w)) {
    auto lines = Lines(w, text, *font);
    int lh = std::max(font->Metrics().height, 1);
    int y = static_cast<int>(LineOf(lines, d.caret)) * lh;
    int view = r.Height() - 2 * Margin();
    // Vertical only: a caret line above the view scrolls to the view's top, one below to its
    // bottom; inside the view nothing moves.
    if (y < d.scrollY)
      d.scrollY = y;
    else if (y + lh > d.scrollY + view)
      d.scrollY = std::max(0, y + lh - view);
    return;
  }
  // Measured on bullets for a password, as Paint draws it.
  int x = CaretX(*font, Password(w) ? std::u16string(text.size(), u'\u2022') : text, d.caret);
  int view = r.Width() - 2 * Margin();
  // Going left places the caret a third into the view: for view 90, caret x 30 and scrollX 60,
  // scrollX becomes 0. Going right places it at the last visible pixel.
  if (x < d.scrollX)
    d.scrollX = std::max(0, x - view / 3);
  else if (x > d.scrollX + view - 1)
    d.scrollX = x - view + 1;
}

// The wheel scrolls a multi-line edit three lines a notch (the caret stays).
void WheelScroll(WindowId w, int distance) {
  EditData d = Get(w);
  const std::u16string text = Text(w);
  auto font = FontOf(d);
  const int lh = std::max(font->Metrics().height, 1);
  const int lines = static_cast<int>(Lines(w, text, *font).size());
  const int view = ClientRect(w).Height() - 2 * Margin();
  // Largest scroll that still fills the view; 0 when the text is shorter than the view.
  const int most = std::max(0, lines * lh - view);
  // A positive distance scrolls up; one full notch moves three lines, 48 pixels at a 16-pixel line
  // height.
  const int step = -distance * 3 * lh / kWheelNotch;
  d.scrollY = std::clamp(d.scrollY + step, 0, most);
  Put(w, d);
  Invalidate(w);
}

void Changed(WindowId w) {
  Invalidate(w);
  // The control id and kEditChanged go packed in the first parameter, the edit's window id in the
  // second.
  if (WindowId p = Parent(w))
    Send(p, msg::Command, MakeParam(ControlId(w), static_cast<int>(kEditChanged)), w.value);
}

void Paint(WindowId w) {
  PaintScope ps(w);
  gdi::Dc& dc = ps.dc();
  EditData d = Get(w);
  auto font = FontOf(d);
  // Paints the shown text, so a password draws as bullets with the real text's offsets.
  std::u16string text = Shown(w);
  Rect r = ClientRect(w);
  dc.FillRect(r, gdi::kWhite);
  dc.SelectFont(font);
  dc.SetBkMode(gdi::BkMode::Transparent);
  gdi::ColorRef ink = (Style(w) & editstyle::ReadOnly) ? kGreyTextColor : gdi::kBlack;
  auto lines = Lines(w, text, *font);
  int lh = font->Metrics().height;
  // Multi-line text starts at the top margin; a single line is centred vertically and shifted by
  // its horizontal scroll.
  int y0 = Multi(w) ? Margin() : (r.Height() - lh) / 2;
  int x0 = Margin() - (Multi(w) ? 0 : d.scrollX);
  std::size_t s0 = std::min({d.anchor, d.caret, text.size()}),
              s1 = std::min(std::max(d.anchor, d.caret), text.size());
  bool focused = FocusedWindow() == w;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int y = y0 + static_cast<int>(i) * lh - d.scrollY;
    if (y + lh < 0 || y > r.bottom) continue;
    std::u16string_view line = std::u16string_view(text).substr(lines[i].start, lines[i].length);
    std::size_t ls = lines[i].start, le = ls + lines[i].length;
    // A line takes part when the selection overlaps it or reaches its end, so a selected line
    // break can be highlighted.
    if (s0 < s1 && s0 <= le && s1 >= ls) {
      // The selected part: highlight behind it, written in white.
      std::size_t a = std::max(s0, ls) - ls, b = std::min(s1, le) - ls;
      int xa = x0 + CaretX(*font, line, a), xb = x0 + CaretX(*font, line, b);
      if (s1 > le) xb += Scaled(3);  // the line break is selected too
      // The line is drawn in ink, the selected span covered by the highlight (grey without focus)
      // and drawn again in white.
      dc.SetTextColor(ink);
      dc.TextOut(x0, y, line);
      dc.FillRect(Rect{xa, y, xb, y + lh}, focused ? kHighlightColor : kGreyTextColor);
      dc.SetTextColor(gdi::kWhite);
      if (b > a) dc.TextOut(xa, y, line.substr(a, b - a));
      continue;
    }
    dc.SetTextColor(ink);
    dc.TextOut(x0, y, line);
  }
  // The caret, one pixel wide and a line high, shows only with focus and no selection.
  if (focused && s0 == s1) {
    std::size_t li = LineOf(lines, d.caret);
    std::u16string_view line = std::u16string_view(text).substr(lines[li].start, lines[li].length);
    std::size_t off = std::min(std::min(d.caret, text.size()) - lines[li].start, line.size());
    int x = x0 + CaretX(*font, line, off);
    int y = y0 + static_cast<int>(li) * lh - d.scrollY;
    dc.FillRect(Rect{x, y, x + 1, y + lh}, gdi::kBlack);
  }
  // Only a child edit gets a grey frame.
  if (!(Style(w) & style::Child)) return;
  dc.FrameRect(r, 0x808080);
}

// Puts `s` in place of the selection. Returns false when nothing changed.
bool Replace(WindowId w, std::u16string_view s, bool notify = true) {
  // Refusing here also makes a cut on a read-only edit only copy.
  if (Style(w) & editstyle::ReadOnly) return false;
  EditData d = Get(w);
  std::u16string text = Text(w);
  std::size_t a = std::min({d.anchor, d.caret, text.size()});
  std::size_t b = std::min(std::max(d.anchor, d.caret), text.size());
  std::size_t room = s.size();
  if (d.limit) {
    // With a limit, `s` is cut to what fits once the selection goes: limit 10, 8 units with 2
    // selected keeps 6, so at most 4 are inserted; a full edit inserts nothing.
    std::size_t kept = text.size() - (b - a);
    room = d.limit > kept ? std::min(room, d.limit - kept) : 0;
    // Never keep half of a pair or of a line break.
    if (room < s.size() && room > 0 &&
        ((IsHigh(s[room - 1]) && IsLow(s[room])) || (s[room - 1] == u'\r' && s[room] == u'\n')))
      --room;
  }
  s = s.substr(0, room);
  // An empty insert over no selection is no change: no flag, no notification.
  if (s.empty() && a == b) return false;
  text.replace(a, b - a, s);
  // The caret lands after the inserted text with the selection collapsed, and the one-shot shift
  // is used up.
  d.caret = d.anchor = a + s.size();
  d.modified = true;
  d.shift = false;
  // Scrolling is fixed against the new text before the state is stored, so the repaint shows the
  // caret.
  Reveal(w, d, text);
  Put(w, d);
  SetText(w, text);
  if (notify)
    Changed(w);
  else
    Invalidate(w);
  return true;
}

void Erase(WindowId w, bool before) {
  if (Style(w) & editstyle::ReadOnly) return;
  EditData d = Get(w);
  std::u16string text = Text(w);
  d.caret = std::min(d.caret, text.size());
  d.anchor = std::min(d.anchor, text.size());
  // With no selection, one character beside the caret (a pair or "\r\n" as one) is selected and
  // stored first, because Replace reads the selection back with Get.
  if (d.anchor == d.caret) {
    if (before) {
      if (d.caret == 0) return;
      d.anchor = PreviousCharacter(text, d.caret);
    } else {
      if (d.caret >= text.size()) return;
      d.anchor = NextCharacter(text, d.caret);
    }
    Put(w, d);
  }
  Replace(w, {});
}

void TypeChar(WindowId w, char16_t c) {
  EditData d = Get(w);
  std::u16string text = Text(w);
  std::size_t at = std::min({d.anchor, d.caret, text.size()});
  // Only ASCII a to z is capitalised.
  bool lower = c >= u'a' && c <= u'z';
  if (lower) {
    bool startOfText = at == 0;
    // Bit 0 capitalises only at the start of the text; bit 1 also after a space, tab or line feed
    // (so after "\r\n", not after a lone \r); shift capitalises anywhere.
    bool afterBlank = at > 0 && (text[at - 1] == u' ' || text[at - 1] == u'\t' || text[at - 1] == u'\n');
    if (d.shift || ((d.caps & 1) && startOfText) || ((d.caps & 2) && (startOfText || afterBlank)))
      c = static_cast<char16_t>(c - u'a' + u'A');
  }
  Replace(w, std::u16string_view(&c, 1));
}

void MoveCaret(WindowId w, std::uint32_t vk) {
  EditData d = Get(w);
  std::u16string text = Text(w);
  auto font = FontOf(d);
  auto lines = Lines(w, text, *font);
  d.caret = std::min(d.caret, text.size());
  d.anchor = std::min(d.anchor, text.size());
  // Holding Shift keeps the anchor, so the move stretches the selection.
  bool extend = IsKeyDown(key::Shift);
  std::size_t s0 = std::min(d.anchor, d.caret), s1 = std::max(d.anchor, d.caret);
  std::size_t li = LineOf(lines, d.caret);
  auto lineView = [&](std::size_t i) {
    return std::u16string_view(text).substr(lines[i].start, lines[i].length);
  };
  switch (vk) {
    case key::Left:
      // Without Shift, Left and Right on a selection collapse it to its near edge instead of
      // moving.
      if (!extend && s0 != s1)
        d.caret = s0;
      else
        d.caret = PreviousCharacter(text, d.caret);
      break;
    case key::Right:
      if (!extend && s0 != s1)
        d.caret = s1;
      else
        d.caret = NextCharacter(text, d.caret);
      break;
    case key::Home:
      // Home and End go to the bounds of the wrapped line, not the paragraph.
      d.caret = lines[li].start;
      break;
    case key::End:
      d.caret = lines[li].start + lines[li].length;
      break;
    case key::Up:
    case key::Down: {
      // A single-line edit ignores Up and Down without revealing or repainting.
      if (!Multi(w)) return;
      std::size_t to = vk == key::Up ? (li == 0 ? li : li - 1) : std::min(li + 1, lines.size() - 1);
      // At the first or last line the caret stays, though the view still scrolls to it.
      if (to == li) break;
      auto xs = gdi::CaretPositions(*font, lineView(li));
      // The caret's x on its line picks the nearest offset on the target line, which is then
      // snapped off a pair or "\r\n".
      int x = xs[std::min(d.caret - lines[li].start, xs.size() - 1)];
      d.caret = Snap(text, lines[to].start + gdi::OffsetAtX(*font, lineView(to), x));
      break;
    }
    default:
      return;
  }
  if (!extend) d.anchor = d.caret;
  Reveal(w, d, text);
  Put(w, d);
  Invalidate(w);
}

void TapAt(WindowId w, Point p) {
  EditData d = Get(w);
  std::u16string text = Shown(w);
  auto font = FontOf(d);
  auto lines = Lines(w, text, *font);
  int lh = font->Metrics().height;
  int y0 = Multi(w) ? Margin() : 0;
  // The line comes from the tap's y plus the scroll, clamped to the lines there are; a single-line
  // edit uses its one line.
  std::size_t li = Multi(w) ? static_cast<std::size_t>(std::clamp((p.y + d.scrollY - y0) / std::max(lh, 1), 0,
                                                                  static_cast<int>(lines.size()) - 1))
                            : 0;
  // x is converted to text coordinates: less the margin, plus a single line's horizontal scroll.
  int x = p.x - Margin() + (Multi(w) ? 0 : d.scrollX);
  // A tap collapses the selection.
  d.caret = d.anchor =
      Snap(text,
           lines[li].start +
               gdi::OffsetAtX(*font, std::u16string_view(text).substr(lines[li].start, lines[li].length), x));
  Put(w, d);
  Invalidate(w);
}

void CopySelection(WindowId w, bool cut) {
  auto [a, b] = EditSelection(w);
  // Nothing is copied from an empty selection or a password edit.
  if (a == b || Password(w)) return;
  std::u16string text = Text(w);
  SetClipboardText(text.substr(a, b - a));
  // Cutting removes through Replace, so the parent hears of the change.
  if (cut) Replace(w, {});
}

void Paste(WindowId w) {
  auto t = ClipboardText();
  if (!t) return;
  std::u16string s = *t;
  if (!Multi(w)) {
    // One line: the text up to its first line break.
    std::size_t nl = s.find_first_of(u"\r\n");
    if (nl != std::u16string::npos) s.resize(nl);
  }
  Replace(w, s);
}

std::intptr_t EditProc(WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
  switch (m) {
    case msg::Create: {
      EditData d;
      d.caret = d.anchor = Text(w).size();
      Put(w, d);
      return 0;
    }
    case msg::Destroy: {
      // The timer, the wrap cache and the state are released in turn, each under its own lock.
      StopTimer(w, kBackHoldTimer);
      {
        std::lock_guard lk(g_wrapMu);
        g_wraps.erase(w.value);
      }
      std::lock_guard lk(g_mu);
      g_edits.erase(w.value);
      return 0;
    }
    case msg::Paint:
      Paint(w);
      return 0;
    case msg::EraseBackground:
      // Returning 1 leaves the background to Paint, which fills the whole client area.
      return 1;
    case msg::SetFocus:
    case msg::KillFocus:
    // Focus decides the caret and highlight colour and size decides the wrap width, so each
    // repaints.
    case msg::Size:
      Invalidate(w);
      return 0;
    case msg::GetDialogCode:
      return dlgcode::WantArrows | dlgcode::WantChars;
    case msg::MouseWheel:
      // Only a multi-line edit scrolls by the wheel; a single line passes it on.
      if (!Multi(w)) return DefaultProc(w, m, wp, lp);
      WheelScroll(w, SignedHigh(static_cast<std::intptr_t>(wp)));
      return 0;
    case msg::KeyDown:
      if (wp == key::Delete) {
        Erase(w, false);
      } else if (wp == key::Back) {
        EditData d = Get(w);
        d.backDown = true;
        Put(w, d);
        // Backspace erases at once; with ExClearOnBackHold the timer also starts, and the edit is
        // emptied if Back is still down when it fires.
        if (ExStyle(w) & editstyle::ExClearOnBackHold) StartTimer(w, kBackHoldTimer, kBackHoldMilliseconds);
        Erase(w, true);
      } else if (IsKeyDown(key::Control) && (wp == 'A' || wp == 'C' || wp == 'X' || wp == 'V')) {
        if (wp == 'A')
          EditSelectAll(w);
        else if (wp == 'C')
          CopySelection(w, false);
        else if (wp == 'X')
          CopySelection(w, true);
        else
          Paste(w);
      } else {
        MoveCaret(w, static_cast<std::uint32_t>(wp));
      }
      return 0;
    case msg::KeyUp:
      if (wp == key::Back) {
        StopTimer(w, kBackHoldTimer);
        EditData d = Get(w);
        d.backDown = false;
        Put(w, d);
      }
      return 0;
    case msg::Timer:
      if (wp == kBackHoldTimer) {
        StopTimer(w, kBackHoldTimer);
        if (Get(w).backDown) {
          EditSelectAll(w);
          Replace(w, {});
        }
        return 0;
      }
      return DefaultProc(w, m, wp, lp);
    case msg::Char: {
      char16_t c = static_cast<char16_t>(wp);
      if (IsKeyDown(key::Control) && c < 0x20) return 0;  // Ctrl+letter comes as a key
      if (c == 8)
        Erase(w, true);
      else if (c == u'\r') {
        if (Multi(w) && (Style(w) & editstyle::WantReturn)) Replace(w, u"\r\n");
      } else if (c >= 0x20 || c == u'\t') {
        TypeChar(w, c);
      }
      return 0;
    }
    case msg::LButtonDown:
      SetFocusTo(w);
      TapAt(w, Point{SignedLow(lp), SignedHigh(lp)});
      return 0;
    case msg::SetText: {
      // After the default handler stores the text, the caret moves to its end, the modified flag
      // clears and both scrolls reset.
      std::intptr_t r = DefaultProc(w, m, wp, lp);
      EditData d = Get(w);
      d.caret = d.anchor = Text(w).size();
      d.modified = false;
      d.scrollX = d.scrollY = 0;
      Put(w, d);
      Invalidate(w);
      return r;
    }
    case msg::SetFont: {
      EditData d = Get(w);
      // The first parameter points to a FontPtr, which is copied; a null one keeps the current
      // font.
      if (wp) d.font = *reinterpret_cast<const gdi::FontPtr*>(wp);
      Put(w, d);
      Invalidate(w);
      return 0;
    }
    case editmsg::GetSelection: {
      EditData d = Get(w);
      std::size_t n = Text(w).size();
      // Either pointer may be null; the return is the clamped caret.
      std::size_t a = std::min({d.anchor, d.caret, n}), b = std::min(std::max(d.anchor, d.caret), n);
      if (wp) *reinterpret_cast<std::size_t*>(wp) = a;
      if (lp) *reinterpret_cast<std::size_t*>(lp) = b;
      return static_cast<std::intptr_t>(std::min(d.caret, n));
    }
    case editmsg::SetSelection: {
      EditData d = Get(w);
      std::u16string text = Text(w);
      std::size_t n = text.size();
      // A negative offset means the end of the text; others are snapped off a pair or "\r\n".
      auto pos = [&](std::intptr_t v) { return v < 0 ? n : Snap(text, static_cast<std::size_t>(v)); };
      // Anchor -1 with caret 0 collapses the selection at the caret.
      if (static_cast<std::intptr_t>(wp) == -1 && lp == 0) {
        d.anchor = d.caret = std::min(d.caret, n);
      } else {
        d.anchor = pos(static_cast<std::intptr_t>(wp));
        d.caret = pos(lp);
      }
      Reveal(w, d, text);
      Put(w, d);
      Invalidate(w);
      return 0;
    }
    case editmsg::GetModify:
      return Get(w).modified ? 1 : 0;
    case editmsg::SetModify: {
      EditData d = Get(w);
      d.modified = wp != 0;
      Put(w, d);
      return 0;
    }
    case editmsg::ReplaceSelection:
      if (lp) Replace(w, reinterpret_cast<const char16_t*>(lp));
      return 0;
    case editmsg::Cut:
      CopySelection(w, true);
      return 0;
    case editmsg::Copy:
      CopySelection(w, false);
      return 0;
    case editmsg::Paste:
      Paste(w);
      return 0;
    case editmsg::Clear:
      Replace(w, {});
      return 0;
    case editmsg::GetLineCount: {
      EditData d = Get(w);
      return static_cast<std::intptr_t>(Lines(w, Text(w), *FontOf(d)).size());
    }
    case editmsg::LimitText: {
      EditData d = Get(w);
      d.limit = wp;
      Put(w, d);
      return 0;
    }
    case editmsg::SetCapitalise: {
      EditData d = Get(w);
      // Only the two capitalisation bits are kept.
      d.caps = static_cast<unsigned>(wp & 3);
      Put(w, d);
      return 0;
    }
    case editmsg::GetCapitalise:
      return Get(w).caps;
    case editmsg::SetInputMode: {
      EditData d = Get(w);
      d.inputMode = static_cast<int>(wp);
      d.shift = lp != 0;
      Put(w, d);
      return 0;
    }
    case editmsg::GetInputMode: {
      EditData d = Get(w);
      return d.inputMode | (d.shift ? 0x100 : 0);
    }
    default:
      return DefaultProc(w, m, wp, lp);
  }
}

}  // namespace

std::size_t PreviousCharacter(std::u16string_view t, std::size_t at) {
  at = std::min(at, t.size());
  if (at == 0) return 0;
  // A pair or "\r\n" before `at` is stepped over whole: for "a\r\n" at 3 the result is 1.
  if (at >= 2 && ((IsLow(t[at - 1]) && IsHigh(t[at - 2])) || (t[at - 2] == u'\r' && t[at - 1] == u'\n')))
    return at - 2;
  return at - 1;
}

std::size_t NextCharacter(std::u16string_view t, std::size_t at) {
  // At or past the end the result is the text size.
  if (at >= t.size()) return t.size();
  if (at + 1 < t.size() && ((IsHigh(t[at]) && IsLow(t[at + 1])) || (t[at] == u'\r' && t[at + 1] == u'\n')))
    return at + 2;
  return at + 1;
}

void DefineEditClass() {
  // Defines the class once; later calls do nothing.
  if (!IsClassDefined(kEditClass)) DefineClass(WindowClass{kEditClass, EditProc, gdi::kWhite});
}

WindowId MakeEdit(WindowId parent, const Rect& rect, int controlId, std::uint32_t st,
                  const std::u16string& text, std::uint32_t exStyle) {
  DefineEditClass();
  WindowParams params;
  params.className = kEditClass;
  params.text = text;
  params.style = style::Child | style::Visible | st;
  params.exStyle = exStyle;
  params.rect = rect;
  params.parent = parent;
  params.controlId = controlId;
  return MakeWindow(params);
}

void SetEditFont(WindowId edit, gdi::FontPtr font) {
  // Passes the address of the local FontPtr, whose pointer the handler copies.
  Send(edit, msg::SetFont, reinterpret_cast<std::uintptr_t>(&font), 0);
}

int EditOneLineHeight(WindowId edit) {
  return FontOf(Get(edit))->Metrics().height + 2 * Margin() + 2;
}

int EditLineCount(WindowId edit) { return static_cast<int>(Send(edit, editmsg::GetLineCount)); }

std::size_t EditCaret(WindowId edit) { return static_cast<std::size_t>(Send(edit, editmsg::GetSelection)); }

std::pair<std::size_t, std::size_t> EditSelection(WindowId edit) {
  std::size_t a = 0, b = 0;
  Send(edit, editmsg::GetSelection, reinterpret_cast<std::uintptr_t>(&a),
       reinterpret_cast<std::intptr_t>(&b));
  return {a, b};
}

void EditSetSelection(WindowId edit, std::size_t anchor, std::size_t caret) {
  Send(edit, editmsg::SetSelection, anchor, static_cast<std::intptr_t>(caret));
}

// Anchor 0 and caret -1 select from the start to the end.
void EditSelectAll(WindowId edit) { Send(edit, editmsg::SetSelection, 0, -1); }

void EditReplaceSelection(WindowId edit, const std::u16string& text) {
  Send(edit, editmsg::ReplaceSelection, 0, reinterpret_cast<std::intptr_t>(text.c_str()));
}

bool EditModified(WindowId edit) { return Send(edit, editmsg::GetModify) != 0; }

}  // namespace plat::ui
