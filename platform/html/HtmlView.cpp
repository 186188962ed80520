/*
 * Shows an HTML page laid out by litehtml in a child window, scrolls it vertically, and lets keys
 * and the stylus move the focus between links and follow them. Callers fill the page with AddStyle
 * and AddText, and EndOfSource then builds the document (Build), which lays it out (Layout) and
 * records each link's boxes. Size messages lay the page out again. Each window's ViewState is kept
 * in its user data from Create to Destroy. Paint copies from a back bitmap drawn at backScroll:
 * SetScrollPos shifts that bitmap and renders only the exposed band, and anything else that
 * changes the picture clears backValid so that EnsureBack redraws it whole.
 */
#include "platform/html/HtmlView.h"

#include <algorithm>
#include <memory>

#include "platform/controls/Controls.h"
#include "platform/device/Device.h"
#include "platform/html/HtmlContainer.h"
#include "platform/text/Utf.h"

namespace plat::html {

namespace {

using ui::WindowId;
namespace msg = ui::msg;

// Pixels the stylus must travel before a press becomes a drag.
constexpr int kDragSlop = 4;
// The frame around the focused link.
constexpr gdi::ColorRef kFocusColour = 0x808080;

// The container is declared before the document, so the document is destroyed first, while the
// container it draws through still exists.
struct ViewState {
  Container container;
  litehtml::document::ptr document;
  std::u16string source;  // the page as written
  std::u16string css;     // style sheets added for the page
  // links and linkLines run in parallel: entry i of each is the same link, in page coordinates
  // (scroll not applied). focused indexes them, with -1 for no focus.
  std::vector<LinkInfo> links;
  std::vector<std::vector<gdi::Rect>> linkLines;  // each link's box on each of its lines
  LinkHandler onLink;
  int scroll = 0;
  int height = 0;  // laid-out height
  int focused = -1;
  bool shrink = false;
  bool clearType = false;
  // Set while Layout runs, so that the Size message its scroll bar change causes returns at once.
  bool laying = false;
  // The page as last drawn at backScroll, the size of the client area: a
  // scroll moves it and draws only the part that came into view.
  gdi::Bitmap back;
  // The scroll value the back bitmap was drawn at. When it differs from scroll, or backValid is
  // false, EnsureBack redraws the bitmap.
  int backScroll = 0;
  bool backValid = false;
  // Stylus.
  bool pressed = false;
  bool dragging = false;
  // Where the stylus went down and the scroll at that moment. A drag scrolls relative to these.
  gdi::Point pressAt;
  int pressScroll = 0;
};

// Returns null for a window that does not exist or is of another class, so the public functions
// reject foreign handles before reading user data.
ViewState* StateOf(WindowId w) {
  if (!ui::Exists(w) || ui::ClassName(w) != kHtmlViewClass) return nullptr;
  return reinterpret_cast<ViewState*>(ui::UserData(w));
}

// One scroll line: 16 pixels through ui::Scaled. It is also the overlap kept between pages.
int LineStep() { return ui::Scaled(16); }

// The boxes of an element's contents, one per line (an inline element has
// no box of its own; its words have theirs).
void LineBoxes(const litehtml::element::ptr& el, std::vector<gdi::Rect>& lines) {
  // Leaves give the boxes. A leaf whose top equals an earlier box's top is merged into it by
  // union. For example, words at top 40 spanning x 0–30 and 35–60 become one box spanning 0–60.
  if (el->get_children_count() == 0) {
    const litehtml::position p = el->get_placement();
    const gdi::Rect r = gdi::Rect::FromSize(p.x, p.y, p.width, p.height);
    if (r.IsEmpty()) return;
    for (gdi::Rect& line : lines) {
      if (line.top == r.top) {
        line = line.Union(r);
        return;
      }
    }
    lines.push_back(r);
    return;
  }
  for (std::size_t i = 0; i < el->get_children_count(); ++i)
    LineBoxes(el->get_child(static_cast<int>(i)), lines);
}

// Walks depth first, so link indices follow document order. An "a" with href ends the descent, so
// an anchor nested in it is not listed. An "a" without href is walked into.
void CollectLinks(const litehtml::element::ptr& el, std::vector<LinkInfo>& out,
                  std::vector<std::vector<gdi::Rect>>& lines) {
  if (!el) return;
  const char* tag = el->get_tagName();
  if (tag && std::string(tag) == "a") {
    if (const char* href = el->get_attr("href")) {
      std::vector<gdi::Rect> boxes;
      LineBoxes(el, boxes);
      gdi::Rect all;
      // The union spans from the first line to the last. MoveFocus and the tap hit test use it. A
      // link with no boxes keeps a default Rect.
      for (const gdi::Rect& r : boxes) all = all.Union(r);
      out.push_back(LinkInfo{FromUtf8(href), all});
      lines.push_back(std::move(boxes));
      return;
    }
  }
  for (std::size_t i = 0; i < el->get_children_count(); ++i)
    CollectLinks(el->get_child(static_cast<int>(i)), out, lines);
}

// Range 0..height-1 with page = client height. For example, height 1000 and client 300 give max
// 999, and the thumb stops at 700, which matches MaxScroll.
void UpdateScrollBar(WindowId w, ViewState& s) {
  const gdi::Rect client = ui::ClientRect(w);
  ui::ScrollState st;
  st.min = 0;
  st.max = std::max(0, s.height - 1);
  st.page = client.Height();
  st.pos = s.scroll;
  ui::SetScroll(w, ui::Bar::Vertical, st, true);
}

// Page height minus view height: 1000 − 300 = 700. It is 0 when the page fits.
int MaxScroll(WindowId w, const ViewState& s) { return std::max(0, s.height - ui::ClientRect(w).Height()); }

// Draws the page into the back buffer's band (view coordinates).
void RenderBand(ViewState& s, const gdi::Rect& band) {
  gdi::Dc dc(s.back);
  dc.IntersectClip(band);
  dc.FillRect(band, gdi::kWhite);
  if (!s.document) return;
  // The clip is in the view's coordinates, where the page is drawn.
  const litehtml::position clip(band.left, band.top, band.Width(), band.Height());
  s.container.SetDrawingDc(&dc);
  s.document->draw(reinterpret_cast<litehtml::uint_ptr>(&dc), 0, -s.scroll, &clip);
  s.container.SetDrawingDc(nullptr);
}

void SetScrollPos(WindowId w, ViewState& s, int pos) {
  pos = std::clamp(pos, 0, MaxScroll(w, s));
  if (pos == s.scroll) return;
  s.scroll = pos;
  // What stays in view moves; only the band that came into view is drawn.
  const int height = s.back.Valid() ? s.back.Height() : 0;
  const int delta = pos - s.backScroll;
  if (s.backValid && delta != 0 && std::abs(delta) < height) {
    gdi::Dc dc(s.back);
    const int width = s.back.Width();
    if (delta > 0) {
      dc.Blit(gdi::Rect{0, 0, width, height - delta}, dc, 0, delta);
      RenderBand(s, gdi::Rect{0, height - delta, width, height});
    } else {
      dc.Blit(gdi::Rect{0, -delta, width, height}, dc, 0, 0);
      RenderBand(s, gdi::Rect{0, 0, width, -delta});
    }
    s.backScroll = pos;
  } else if (delta != 0) {
    // backScroll is left alone. EnsureBack sees the mismatch at the next paint and redraws
    // everything.
    s.backValid = false;
  }
  UpdateScrollBar(w, s);
  ui::Invalidate(w, nullptr, false);
}

// Recomputes the layout, the scroll bar and the link boxes for the current client size. Scroll and
// focus are only clamped here, not reset.
void Layout(WindowId w, ViewState& s) {
  // Showing or hiding the bar resizes the view, which comes back here.
  if (s.laying) return;
  s.laying = true;
  s.links.clear();
  s.height = 0;
  if (!s.document) {
    UpdateScrollBar(w, s);
    s.backValid = false;
    s.laying = false;
    return;
  }
  // Laid out at the width without a bar first; when the page is taller than
  // the view the bar takes its room and the page is laid out again.
  for (int pass = 0; pass < 2; ++pass) {
    const gdi::Rect client = ui::ClientRect(w);
    s.container.SetViewport(client.Width(), client.Height());
    s.document->render(std::max(1, client.Width()));
    s.height = s.document->height();
    const bool barBefore = ui::ScrollBarShown(w, ui::Bar::Vertical);
    UpdateScrollBar(w, s);
    if (ui::ScrollBarShown(w, ui::Bar::Vertical) == barBefore) break;
  }
  s.linkLines.clear();
  CollectLinks(s.document->root(), s.links, s.linkLines);
  s.backValid = false;
  // The new layout may be shorter, or hold fewer links, than the old one.
  s.scroll = std::clamp(s.scroll, 0, MaxScroll(w, s));
  if (s.focused >= static_cast<int>(s.links.size())) s.focused = -1;
  s.laying = false;
}

// The HTML 4 "background" attribute (of the body and of tables) as a rule of
// the style sheet: [background="V"] { background-image:url("V"); }. Values
// that hold a quote, a bracket or a line break are left out.
std::u16string BackgroundRules(std::u16string_view page) {
  static constexpr std::u16string_view kAttribute = u" background=\"";
  std::vector<std::u16string> seen;
  std::u16string rules;
  for (std::size_t at = page.find(kAttribute); at != std::u16string_view::npos;
       at = page.find(kAttribute, at + 1)) {
    const std::size_t begin = at + kAttribute.size();
    const std::size_t end = page.find(u'"', begin);
    if (end == std::u16string_view::npos) break;
    std::u16string value(page.substr(begin, end - begin));
    // The character references the page writer makes.
    for (const auto& [ref, c] : {std::pair<std::u16string_view, char16_t>{u"&amp;", u'&'},
                                 {u"&lt;", u'<'},
                                 {u"&gt;", u'>'},
                                 {u"&quot;", u'"'},
                                 {u"&#39;", u'\''}}) {
      for (std::size_t p = value.find(ref); p != std::u16string::npos; p = value.find(ref, p + 1))
        value.replace(p, ref.size(), 1, c);
    }
    // A character that could close the selector string, url() or the rule drops the value. A value
    // seen before gives no second rule.
    if (value.empty() || value.find_first_of(u"\"'()<>\r\n{};") != std::u16string::npos) continue;
    if (std::find(seen.begin(), seen.end(), value) != seen.end()) continue;
    seen.push_back(value);
    rules += u"\n[background=\"" + value + u"\"] { background-image:url(\"" + value + u"\"); }";
  }
  return rules;
}

// The container forgets the old page's pictures and fonts, and gets its settings, before the new
// document that queries it is created.
void Build(WindowId w, ViewState& s) {
  s.container.Reset();
  s.container.SetDpi(plat::device::Current().dpiY);
  s.container.SetClearType(s.clearType);
  s.container.SetShrinkImages(s.shrink);
  // The style sheets go in front of the page in one style element (a "<"
  // in a sheet could end that element, so none is kept).
  std::u16string css = s.css + BackgroundRules(s.source);
  // Every "<" becomes a blank, so "x</style>" reaches litehtml as "x /style>".
  std::replace(css.begin(), css.end(), u'<', u' ');
  // litehtml gets one UTF-8 string. No style element is added when there are no sheets.
  const std::string page =
      (css.empty() ? std::string() : "<style>" + ToUtf8(css) + "</style>") + ToUtf8(s.source);
  s.document = litehtml::document::createFromUTF8(page.c_str(), &s.container, &SharedContext());
  // A new page opens at the top with no link focused.
  s.scroll = 0;
  s.focused = -1;
  Layout(w, s);
  ui::Invalidate(w, nullptr, false);
}

// The bitmap matches the client size, at least 1×1. A new size forces a full redraw.
void EnsureBack(WindowId w, ViewState& s) {
  const gdi::Rect client = ui::ClientRect(w);
  if (!s.back.Valid() || s.back.Width() != client.Width() || s.back.Height() != client.Height()) {
    s.back = gdi::Bitmap(std::max(1, client.Width()), std::max(1, client.Height()));
    s.backValid = false;
  }
  if (s.backValid && s.backScroll == s.scroll) return;
  RenderBand(s, gdi::Rect{0, 0, s.back.Width(), s.back.Height()});
  s.backScroll = s.scroll;
  s.backValid = true;
}

// Paint copies only the update rect, at the same coordinates, since the bitmap covers the client
// area. The focus frame is drawn over that copy and never enters the bitmap, so moving the focus
// only needs an invalidate.
void Paint(WindowId w, ViewState& s) {
  ui::PaintScope scope(w);
  gdi::Dc& dc = scope.dc();
  const gdi::Rect client = ui::ClientRect(w);
  EnsureBack(w, s);
  dc.Blit(scope.rect(), s.back, scope.rect().left, scope.rect().top);
  // The focused link: a frame around its words on each line.
  if (s.focused >= 0 && s.focused < static_cast<int>(s.linkLines.size())) {
    for (const gdi::Rect& line : s.linkLines[static_cast<std::size_t>(s.focused)]) {
      // Page coordinates to view coordinates, grown by one pixel so the frame sits just outside
      // the words.
      const gdi::Rect r = line.Offset(0, -s.scroll).Inflate(1, 1);
      if (!r.Intersect(client).IsEmpty()) dc.FrameRect(r, kFocusColour);
    }
  }
}

void Follow(WindowId w, ViewState& s, const std::u16string& target) {
  if (target.empty()) return;
  // The copy stays alive while it runs even if the handler replaces the view's handler.
  LinkHandler handler = s.onLink;  // the handler may rewrite the page
  if (handler) handler(target);
}

// Up/Down: the next link in that direction that lies in view; else a line.
void MoveFocus(WindowId w, ViewState& s, bool down) {
  const int viewTop = s.scroll, viewBottom = s.scroll + ui::ClientRect(w).Height();
  const int count = static_cast<int>(s.links.size());
  for (int i = s.focused + (down ? 1 : -1); i >= 0 && i < count; i += down ? 1 : -1) {
    if (s.focused < 0 && !down) break;
    const gdi::Rect& r = s.links[static_cast<std::size_t>(i)].rect;
    if (r.bottom > viewTop && r.top < viewBottom) {
      s.focused = i;
      ui::Invalidate(w, nullptr, false);
      return;
    }
    if (down ? r.top >= viewBottom : r.bottom <= viewTop) break;
  }
  // With no focus, Down also scans from the first link for one that lies in view.
  if (s.focused < 0 && down) {
    for (int i = 0; i < count; ++i) {
      const gdi::Rect& r = s.links[static_cast<std::size_t>(i)].rect;
      if (r.bottom > viewTop && r.top < viewBottom) {
        s.focused = i;
        ui::Invalidate(w, nullptr, false);
        return;
      }
    }
  }
  // No link qualified, so the view scrolls one line. SetScrollPos clamps, so nothing moves at
  // either end.
  SetScrollPos(w, s, s.scroll + (down ? LineStep() : -LineStep()));
  // A focused link that left the view loses the focus.
  if (s.focused >= 0) {
    const gdi::Rect& r = s.links[static_cast<std::size_t>(s.focused)].rect;
    const int top = s.scroll, bottom = s.scroll + ui::ClientRect(w).Height();
    if (r.bottom <= top || r.top >= bottom) {
      s.focused = -1;
      ui::Invalidate(w, nullptr, false);
    }
  }
}

bool OnKey(WindowId w, ViewState& s, std::uint32_t key) {
  // The page step keeps one line of overlap: a client 300 high with a step of 16 moves 284. It is
  // never less than one step.
  const int page = std::max(LineStep(), ui::ClientRect(w).Height() - LineStep());
  switch (key) {
    case ui::key::Down:
      MoveFocus(w, s, true);
      return true;
    case ui::key::Up:
      MoveFocus(w, s, false);
      return true;
    case ui::key::Right:
      SetScrollPos(w, s, s.scroll + page);
      return true;
    case ui::key::Left:
      SetScrollPos(w, s, s.scroll - page);
      return true;
    case ui::key::Home:
      SetScrollPos(w, s, 0);
      return true;
    case ui::key::End:
      SetScrollPos(w, s, MaxScroll(w, s));
      return true;
    case ui::key::Return:
      if (s.focused >= 0 && s.focused < static_cast<int>(s.links.size())) {
        Follow(w, s, s.links[static_cast<std::size_t>(s.focused)].target);
        return true;
      }
      // Unhandled keys return false, so Proc passes them to DefaultProc.
      return false;
    default:
      return false;
  }
}

void OnVScroll(WindowId w, ViewState& s, std::uintptr_t wparam) {
  const int page = std::max(LineStep(), ui::ClientRect(w).Height() - LineStep());
  switch (ui::LowWord(wparam)) {
    case ui::scroll::LineUp:
      SetScrollPos(w, s, s.scroll - LineStep());
      break;
    case ui::scroll::LineDown:
      SetScrollPos(w, s, s.scroll + LineStep());
      break;
    case ui::scroll::PageUp:
      SetScrollPos(w, s, s.scroll - page);
      break;
    case ui::scroll::PageDown:
      SetScrollPos(w, s, s.scroll + page);
      break;
    case ui::scroll::ThumbTrack:
    case ui::scroll::ThumbPosition:
      // The thumb position comes from the high word. SetScrollPos clamps it.
      SetScrollPos(w, s, static_cast<int>(ui::HighWord(wparam)));
      break;
    case ui::scroll::Top:
      SetScrollPos(w, s, 0);
      break;
    case ui::scroll::Bottom:
      SetScrollPos(w, s, MaxScroll(w, s));
      break;
    default:
      break;
  }
}

// A tap is a press that never became a drag. litehtml gets page coordinates (y plus scroll) and
// client coordinates. Its anchor callback stores the target in the container.
void OnStylusUp(WindowId w, ViewState& s, int x, int y) {
  const bool tap = s.pressed && !s.dragging;
  s.pressed = s.dragging = false;
  if (ui::PointerCapture() == w) ui::ReleasePointer();
  if (!tap || !s.document) return;
  litehtml::position::vector boxes;
  // Clears any target left over from before, so only this tap's click is read below.
  s.container.TakeClickedLink();
  s.document->on_lbutton_down(x, y + s.scroll, x, y, boxes);
  s.document->on_lbutton_up(x, y + s.scroll, x, y, boxes);
  const std::string clicked = s.container.TakeClickedLink();
  if (clicked.empty()) return;
  const std::u16string target = FromUtf8(clicked);
  // The link whose target matches and whose rect holds the tap gets the focus. With several
  // matches, the last one wins.
  for (std::size_t i = 0; i < s.links.size(); ++i) {
    if (s.links[i].target == target && s.links[i].rect.Contains(x, y + s.scroll))
      s.focused = static_cast<int>(i);
  }
  ui::Invalidate(w, nullptr, false);
  Follow(w, s, target);
}

// The state is made on Create and freed on Destroy, with user data zeroed before the delete.
// Messages that arrive with no state go to DefaultProc.
std::intptr_t Proc(WindowId w, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam) {
  ViewState* s = reinterpret_cast<ViewState*>(ui::UserData(w));
  switch (id) {
    case msg::Create:
      ui::SetUserData(w, reinterpret_cast<std::intptr_t>(new ViewState));
      return 0;
    case msg::Destroy:
      ui::SetUserData(w, 0);
      delete s;
      return 0;
    default:
      break;
  }
  if (!s) return ui::DefaultProc(w, id, wparam, lparam);
  switch (id) {
    case msg::Size:
      Layout(w, *s);
      ui::Invalidate(w, nullptr, false);
      return 0;
    case msg::Paint:
      Paint(w, *s);
      return 0;
    case msg::EraseBackground:
      // Nonzero reports the background as handled. Paint's copy from the back bitmap fills the
      // update rect.
      return 1;
    case msg::GetDialogCode:
      // Asks a dialog to pass arrow keys and characters to the view rather than use them for
      // navigation.
      return ui::dlgcode::WantArrows | ui::dlgcode::WantChars;
    case msg::KeyDown:
      if (OnKey(w, *s, static_cast<std::uint32_t>(wparam))) return 0;
      break;
    case msg::VScroll:
      OnVScroll(w, *s, wparam);
      return 0;
    case msg::LButtonDown:
      ui::SetFocusTo(w);
      s->pressed = true;
      s->dragging = false;
      s->pressAt = gdi::Point{ui::SignedLow(lparam), ui::SignedHigh(lparam)};
      s->pressScroll = s->scroll;
      // Capture keeps move and up messages coming when the stylus leaves the view.
      ui::CapturePointer(w);
      return 0;
    case msg::MouseMove:
      if (s->pressed) {
        const int y = ui::SignedHigh(lparam), x = ui::SignedLow(lparam);
        // Moving more than kDragSlop (4) pixels on either axis starts a drag. The scroll then
        // follows the stylus: dragging down 50 pixels from scroll 200 gives 150.
        if (!s->dragging &&
            (std::abs(y - s->pressAt.y) > kDragSlop || std::abs(x - s->pressAt.x) > kDragSlop))
          s->dragging = true;
        if (s->dragging) SetScrollPos(w, *s, s->pressScroll - (y - s->pressAt.y));
      }
      return 0;
    case msg::LButtonUp:
      OnStylusUp(w, *s, ui::SignedLow(lparam), ui::SignedHigh(lparam));
      return 0;
    case msg::CaptureChanged:
      // Losing capture cancels the press, so a later button-up is not taken as a tap.
      s->pressed = s->dragging = false;
      return 0;
    default:
      break;
  }
  return ui::DefaultProc(w, id, wparam, lparam);
}

}  // namespace

// Does nothing beyond reporting success when the class is already defined.
bool RegisterHtmlView() {
  if (ui::IsClassDefined(kHtmlViewClass)) return true;
  return ui::DefineClass(ui::WindowClass{kHtmlViewClass, Proc, gdi::kWhite});
}

// An empty rect fills the parent's client area. The Child style is always added.
WindowId MakeHtmlView(WindowId parent, const ui::Rect& rect, int controlId, std::uint32_t style) {
  if (!ui::Exists(parent) || !RegisterHtmlView()) return WindowId{};
  ui::WindowParams p;
  p.className = kHtmlViewClass;
  p.style = style | ui::style::Child;
  p.rect = rect.IsEmpty() ? ui::ClientRect(parent) : rect;
  p.parent = parent;
  p.controlId = controlId;
  return ui::MakeWindow(p);
}

// Empties the page without building. Later AddStyle and AddText calls start from nothing.
bool Clear(WindowId view) {
  ViewState* s = StateOf(view);
  if (!s) return false;
  s->source.clear();
  s->css.clear();
  s->document.reset();
  s->links.clear();
  s->scroll = 0;
  s->focused = -1;
  s->height = 0;
  s->backValid = false;
  UpdateScrollBar(view, *s);
  ui::Invalidate(view, nullptr, false);
  return true;
}

// Collected only. Each sheet ends with a newline and takes effect at the next EndOfSource.
bool AddStyle(WindowId view, std::u16string_view css) {
  ViewState* s = StateOf(view);
  if (!s) return false;
  s->css.append(css).append(u"\n");
  return true;
}

// Appended only. Nothing is laid out until EndOfSource.
bool AddText(WindowId view, std::u16string_view html) {
  ViewState* s = StateOf(view);
  if (!s) return false;
  s->source.append(html);
  return true;
}

// Source and sheets are kept, so calling this again rebuilds the same page from the top.
bool EndOfSource(WindowId view) {
  ViewState* s = StateOf(view);
  if (!s) return false;
  Build(view, *s);
  return true;
}

// Only Build passes this to the container, so it applies from the next EndOfSource.
bool SetShrinkImages(WindowId view, bool on) {
  ViewState* s = StateOf(view);
  if (!s) return false;
  s->shrink = on;
  return true;
}

// Like SetShrinkImages, this takes effect at the next build.
bool SetClearType(WindowId view, bool on) {
  ViewState* s = StateOf(view);
  if (!s) return false;
  s->clearType = on;
  return true;
}

bool SetLinkHandler(WindowId view, LinkHandler handler) {
  ViewState* s = StateOf(view);
  if (!s) return false;
  s->onLink = std::move(handler);
  return true;
}

// A copy, with rects in page coordinates, in the same order FocusedLink indexes.
std::vector<LinkInfo> Links(WindowId view) {
  ViewState* s = StateOf(view);
  return s ? s->links : std::vector<LinkInfo>{};
}

int FocusedLink(WindowId view) {
  ViewState* s = StateOf(view);
  return s ? s->focused : -1;
}

int ScrollPos(WindowId view) {
  ViewState* s = StateOf(view);
  return s ? s->scroll : 0;
}

int PageHeight(WindowId view) {
  ViewState* s = StateOf(view);
  return s ? s->height : 0;
}

// The position is clamped to 0..MaxScroll.
bool ScrollTo(WindowId view, int pos) {
  ViewState* s = StateOf(view);
  if (!s) return false;
  SetScrollPos(view, *s, pos);
  return true;
}

std::u16string Source(WindowId view) {
  ViewState* s = StateOf(view);
  return s ? s->source : std::u16string{};
}

}  // namespace plat::html
