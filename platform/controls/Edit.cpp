#include "platform/controls/Edit.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/controls/Controls.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Text.h"

namespace plat::ui {

namespace {

struct EditData {
  gdi::FontPtr font;
  std::size_t caret = 0;
  std::size_t limit = 0;
  int scrollY = 0;
};

std::mutex g_mu;
std::map<std::uint32_t, EditData> g_edits;

EditData Get(WindowId w) {
  std::lock_guard lk(g_mu);
  auto it = g_edits.find(w.value);
  return it == g_edits.end() ? EditData{} : it->second;
}

void Put(WindowId w, const EditData& d) {
  std::lock_guard lk(g_mu);
  g_edits[w.value] = d;
}

int Margin() { return Scaled(2); }

bool Multi(WindowId w) { return (Style(w) & editstyle::Multiline) != 0; }

gdi::FontPtr FontOf(const EditData& d) { return d.font ? d.font : ControlsFont(); }

std::vector<gdi::TextLine> Lines(WindowId w, const std::u16string& text, const gdi::Font& font) {
  if (!Multi(w)) {
    gdi::TextLine one;
    one.start = 0;
    one.length = text.size();
    return {one};
  }
  return gdi::WrapText(font, text, ClientRect(w).Width() - 2 * Margin());
}

// The line holding the caret (the later line at a soft break).
std::size_t LineOf(const std::vector<gdi::TextLine>& lines, std::size_t caret) {
  for (std::size_t i = lines.size(); i-- > 0;)
    if (lines[i].start <= caret) return i;
  return 0;
}

void Changed(WindowId w) {
  Invalidate(w);
  if (WindowId p = Parent(w)) Send(p, msg::Command, MakeParam(ControlId(w), static_cast<int>(kEditChanged)), w.value);
}

void Paint(WindowId w) {
  PaintScope ps(w);
  gdi::Dc& dc = ps.dc();
  EditData d = Get(w);
  auto font = FontOf(d);
  std::u16string text = Text(w);
  Rect r = ClientRect(w);
  dc.FillRect(r, gdi::kWhite);
  dc.SelectFont(font);
  dc.SetBkMode(gdi::BkMode::Transparent);
  dc.SetTextColor((Style(w) & editstyle::ReadOnly) ? kGreyTextColor : gdi::kBlack);
  auto lines = Lines(w, text, *font);
  int lh = font->Metrics().height;
  int y0 = Multi(w) ? Margin() : (r.Height() - lh) / 2;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int y = y0 + static_cast<int>(i) * lh - d.scrollY;
    if (y + lh < 0 || y > r.bottom) continue;
    dc.TextOut(Margin(), y, std::u16string_view(text).substr(lines[i].start, lines[i].length));
  }
  if (FocusedWindow() == w) {
    std::size_t li = LineOf(lines, d.caret);
    std::u16string_view line = std::u16string_view(text).substr(lines[li].start, lines[li].length);
    auto xs = gdi::CaretPositions(*font, line);
    std::size_t off = std::min(d.caret - lines[li].start, line.size());
    int x = Margin() + (off < xs.size() ? xs[off] : 0);
    int y = y0 + static_cast<int>(li) * lh - d.scrollY;
    dc.FillRect(Rect{x, y, x + 1, y + lh}, gdi::kBlack);
  }
  if (!(Style(w) & style::Child)) return;
  dc.FrameRect(r, 0x808080);
}

void Insert(WindowId w, std::u16string_view s) {
  if (Style(w) & editstyle::ReadOnly) return;
  EditData d = Get(w);
  std::u16string text = Text(w);
  if (d.limit && text.size() + s.size() > d.limit) s = s.substr(0, d.limit > text.size() ? d.limit - text.size() : 0);
  if (s.empty()) return;
  d.caret = std::min(d.caret, text.size());
  text.insert(d.caret, s);
  d.caret += s.size();
  SetText(w, text);
  Put(w, d);
  Changed(w);
}

void Erase(WindowId w, bool before) {
  if (Style(w) & editstyle::ReadOnly) return;
  EditData d = Get(w);
  std::u16string text = Text(w);
  d.caret = std::min(d.caret, text.size());
  std::size_t from = d.caret, n = 0;
  if (before && d.caret > 0) {
    n = (d.caret >= 2 && text[d.caret - 2] == u'\r' && text[d.caret - 1] == u'\n') ? 2 : 1;
    if (n == 1 && d.caret >= 2 && text[d.caret - 1] >= 0xDC00 && text[d.caret - 1] <= 0xDFFF) n = 2;
    from = d.caret - n;
  } else if (!before && d.caret < text.size()) {
    n = (text[d.caret] == u'\r' && d.caret + 1 < text.size() && text[d.caret + 1] == u'\n') ? 2 : 1;
    if (n == 1 && text[d.caret] >= 0xD800 && text[d.caret] <= 0xDBFF) n = 2;
  }
  if (n == 0) return;
  text.erase(from, n);
  d.caret = from;
  SetText(w, text);
  Put(w, d);
  Changed(w);
}

void MoveCaret(WindowId w, std::uint32_t vk) {
  EditData d = Get(w);
  std::u16string text = Text(w);
  auto font = FontOf(d);
  auto lines = Lines(w, text, *font);
  d.caret = std::min(d.caret, text.size());
  std::size_t li = LineOf(lines, d.caret);
  auto lineView = [&](std::size_t i) { return std::u16string_view(text).substr(lines[i].start, lines[i].length); };
  switch (vk) {
    case key::Left:
      if (d.caret > 0) {
        d.caret -= (d.caret >= 2 && text[d.caret - 2] == u'\r' && text[d.caret - 1] == u'\n') ? 2 : 1;
      }
      break;
    case key::Right:
      if (d.caret < text.size()) {
        d.caret += (text[d.caret] == u'\r' && d.caret + 1 < text.size() && text[d.caret + 1] == u'\n') ? 2 : 1;
      }
      break;
    case key::Home:
      d.caret = lines[li].start;
      break;
    case key::End:
      d.caret = lines[li].start + lines[li].length;
      break;
    case key::Up:
    case key::Down: {
      if (!Multi(w)) break;
      std::size_t to = vk == key::Up ? (li == 0 ? li : li - 1) : std::min(li + 1, lines.size() - 1);
      if (to == li) break;
      auto xs = gdi::CaretPositions(*font, lineView(li));
      int x = xs[std::min(d.caret - lines[li].start, xs.size() - 1)];
      d.caret = lines[to].start + gdi::OffsetAtX(*font, lineView(to), x);
      break;
    }
    default:
      return;
  }
  Put(w, d);
  Invalidate(w);
}

void TapAt(WindowId w, Point p) {
  EditData d = Get(w);
  std::u16string text = Text(w);
  auto font = FontOf(d);
  auto lines = Lines(w, text, *font);
  int lh = font->Metrics().height;
  int y0 = Multi(w) ? Margin() : 0;
  std::size_t li = Multi(w) ? static_cast<std::size_t>(std::clamp((p.y + d.scrollY - y0) / std::max(lh, 1), 0,
                                                                   static_cast<int>(lines.size()) - 1))
                            : 0;
  d.caret = lines[li].start +
            gdi::OffsetAtX(*font, std::u16string_view(text).substr(lines[li].start, lines[li].length), p.x - Margin());
  Put(w, d);
  Invalidate(w);
}

std::intptr_t EditProc(WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
  switch (m) {
    case msg::Create: {
      EditData d;
      d.caret = Text(w).size();
      Put(w, d);
      return 0;
    }
    case msg::Destroy: {
      std::lock_guard lk(g_mu);
      g_edits.erase(w.value);
      return 0;
    }
    case msg::Paint:
      Paint(w);
      return 0;
    case msg::EraseBackground:
      return 1;
    case msg::SetFocus:
    case msg::KillFocus:
    case msg::Size:
      Invalidate(w);
      return 0;
    case msg::GetDialogCode:
      return dlgcode::WantArrows | dlgcode::WantChars;
    case msg::KeyDown:
      if (wp == key::Delete) Erase(w, false);
      else MoveCaret(w, static_cast<std::uint32_t>(wp));
      return 0;
    case msg::Char: {
      char16_t c = static_cast<char16_t>(wp);
      if (c == 8) Erase(w, true);
      else if (c == u'\r') {
        if (Multi(w)) Insert(w, u"\r\n");
      } else if (c >= 0x20 || c == u'\t') {
        Insert(w, std::u16string_view(&c, 1));
      }
      return 0;
    }
    case msg::LButtonDown:
      SetFocusTo(w);
      TapAt(w, Point{SignedLow(lp), SignedHigh(lp)});
      return 0;
    case msg::SetText: {
      std::intptr_t r = DefaultProc(w, m, wp, lp);
      EditData d = Get(w);
      d.caret = Text(w).size();
      Put(w, d);
      Invalidate(w);
      return r;
    }
    case msg::SetFont: {
      EditData d = Get(w);
      if (wp) d.font = *reinterpret_cast<const gdi::FontPtr*>(wp);
      Put(w, d);
      Invalidate(w);
      return 0;
    }
    case editmsg::GetSelection:
      return static_cast<std::intptr_t>(Get(w).caret);
    case editmsg::SetSelection: {
      EditData d = Get(w);
      d.caret = std::min<std::size_t>(wp, Text(w).size());
      Put(w, d);
      Invalidate(w);
      return 0;
    }
    case editmsg::ReplaceSelection:
      if (lp) Insert(w, reinterpret_cast<const char16_t*>(lp));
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
    default:
      return DefaultProc(w, m, wp, lp);
  }
}

}  // namespace

void DefineEditClass() {
  if (!IsClassDefined(kEditClass)) DefineClass(WindowClass{kEditClass, EditProc, gdi::kWhite});
}

WindowId MakeEdit(WindowId parent, const Rect& rect, int controlId, std::uint32_t st, const std::u16string& text) {
  DefineEditClass();
  WindowParams params;
  params.className = kEditClass;
  params.text = text;
  params.style = style::Child | style::Visible | st;
  params.rect = rect;
  params.parent = parent;
  params.controlId = controlId;
  return MakeWindow(params);
}

void SetEditFont(WindowId edit, gdi::FontPtr font) {
  Send(edit, msg::SetFont, reinterpret_cast<std::uintptr_t>(&font), 0);
}

int EditLineCount(WindowId edit) { return static_cast<int>(Send(edit, editmsg::GetLineCount)); }

std::size_t EditCaret(WindowId edit) { return static_cast<std::size_t>(Send(edit, editmsg::GetSelection)); }

}  // namespace plat::ui
