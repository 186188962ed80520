/*
 * Implements a single-column list control whose per-window state lives in a map keyed by the
 * window's id, created on Create and erased on Destroy. The public functions and the window
 * procedure reach that state through With under one mutex. They then call Sync to clamp the top
 * row and update the scroll bar, or Invalidate to repaint. Paint works on a copy of the state, so
 * the owner's row painter runs without the lock held. Selection changes from keys and taps go
 * through SelectAndNotify, which posts Command notifications to the parent.
 */
#include "platform/controls/ListView.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/controls/Controls.h"

namespace plat::ui {

namespace {

struct Row {
  std::u16string text;
  std::intptr_t data = 0;
};

// selected is -1 or a valid row index; top is the first row shown, which Sync keeps within 0 to
// rows minus page.
struct ListData {
  gdi::FontPtr font;
  std::vector<Row> rows;
  int selected = -1;
  int top = 0;
  ListRowPainter painter;
};

// Lists live on their window's thread; the lock only keeps the map sound.
std::mutex g_mu;
std::map<std::uint32_t, ListData> g_lists;

// Runs f on the list's data; a window that is no list (or no longer one)
// gets an empty list and keeps nothing.
template <typename F>
auto With(WindowId w, F&& f) {
  std::lock_guard lk(g_mu);
  auto it = g_lists.find(w.value);
  if (it == g_lists.end()) {
    // Changes made to this local copy are dropped, and both branches must give f's result the same
    // type.
    ListData none;
    return f(none);
  }
  return f(it->second);
}

// A list without its own font uses the controls font.
gdi::FontPtr FontOf(const ListData& d) { return d.font ? d.font : ControlsFont(); }

int RowHeight(const ListData& d) { return FontOf(d)->Metrics().height + Scaled(4); }

int Visible(WindowId w, const ListData& d) {
  // At least one row counts as visible, even when the client area is shorter than a row.
  return std::max(1, ClientRect(w).Height() / std::max(RowHeight(d), 1));
}

// Updates the scroll bar and keeps the top row in range.
void Sync(WindowId w) {
  ScrollState st;
  int rows = 0, page = 0, top = 0;
  {
    std::lock_guard lk(g_mu);
    auto it = g_lists.find(w.value);
    if (it == g_lists.end()) return;
    ListData& d = it->second;
    rows = static_cast<int>(d.rows.size());
    page = Visible(w, d);
    // With 10 rows and a page of 4, top is held to 0..6 so the last page stays full; with fewer
    // rows than the page, top becomes 0.
    d.top = std::clamp(d.top, 0, std::max(0, rows - page));
    top = d.top;
  }
  // The scroll bar and repaint are handled after the lock is released, so if these calls lead back
  // into this file's functions, the non-recursive mutex is not taken twice.
  st.min = 0;
  st.max = std::max(0, rows - 1);
  st.page = page;
  st.pos = top;
  SetScroll(w, Bar::Vertical, st);
  Invalidate(w);
}

void Reveal(WindowId w, int index) {
  With(w, [&](ListData& d) {
    int page = Visible(w, d);
    // A negative index leaves the top row as it is; otherwise the smallest scroll brings the row
    // into view, so with top 0 and page 5, row 7 makes top 3.
    if (index < 0) return 0;
    if (index < d.top)
      d.top = index;
    else if (index >= d.top + page)
      d.top = index - page + 1;
    return 0;
  });
  Sync(w);
}

void Notify(WindowId w, std::uint32_t code) {
  // Packs the list's control id with the code and passes the list's id as the lparam; without a
  // parent nothing is posted.
  if (WindowId p = Parent(w)) Post(p, msg::Command, MakeParam(ControlId(w), static_cast<int>(code)), w.value);
}

void Paint(WindowId w) {
  PaintScope ps(w);
  gdi::Dc& dc = ps.dc();
  // A copy, so the row painter can call the List functions, which take g_mu, without deadlocking.
  ListData d = With(w, [](ListData& x) { return x; });
  Rect r = ClientRect(w);
  dc.FillRect(r, gdi::kWhite);
  auto font = FontOf(d);
  dc.SelectFont(font);
  dc.SetBkMode(gdi::BkMode::Transparent);
  int rh = RowHeight(d);
  bool focused = FocusedWindow() == w;
  for (int i = d.top; i < static_cast<int>(d.rows.size()); ++i) {
    int y = (i - d.top) * rh;
    // Stops once rows fall below the client area.
    if (y > r.bottom) break;
    Rect row{0, y, r.right, y + rh};
    bool sel = i == d.selected;
    // The selected row gets the highlight colour only while the list has the focus, and grey
    // otherwise.
    if (sel) dc.FillRect(row, focused ? kHighlightColor : kGreyTextColor);
    dc.SetTextColor(sel ? gdi::kWhite : gdi::kBlack);
    dc.TextOut(Scaled(2), y + Scaled(2), d.rows[static_cast<std::size_t>(i)].text);
    if (d.painter) d.painter(dc, row, i, sel);
  }
}

void SelectAndNotify(WindowId w, int index) {
  int old = ListSelected(w);
  ListSelect(w, index);
  // Notifies only on a real change, so Up on the first row stays silent.
  if (old != index) Notify(w, kListSelChanged);
}

std::intptr_t ListProc(WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
  switch (m) {
    case msg::Create: {
      std::lock_guard lk(g_mu);
      g_lists[w.value] = ListData{};
      return 0;
    }
    case msg::Destroy: {
      std::lock_guard lk(g_mu);
      g_lists.erase(w.value);
      return 0;
    }
    case msg::Paint:
      Paint(w);
      return 0;
    case msg::EraseBackground:
      return 1;
    case msg::Size:
      Sync(w);
      return 0;
    case msg::SetFocus:
    case msg::KillFocus:
      Invalidate(w);
      return 0;
    case msg::GetDialogCode:
      return dlgcode::WantArrows;
    case msg::SetFont: {
      if (wp) With(w, [&](ListData& d) { return d.font = *reinterpret_cast<const gdi::FontPtr*>(wp), 0; });
      // Row height follows the font, so the page and scroll bar are recomputed even when wparam
      // carried no font.
      Sync(w);
      return 0;
    }
    case msg::KeyDown: {
      int n = ListRowCount(w), sel = ListSelected(w);
      if (n == 0) return 0;
      // With no selection, both Up and Down select row 0; Down stops at the last row and Up at the
      // first.
      if (wp == key::Up)
        SelectAndNotify(w, std::max(0, sel - 1));
      else if (wp == key::Down)
        SelectAndNotify(w, std::min(n - 1, sel + 1));
      else if (wp == key::Return && sel >= 0)
        Notify(w, kListActivated);
      return 0;
    }
    case msg::LButtonDown: {
      SetFocusTo(w);
      int rh = With(w, [](ListData& d) { return RowHeight(d); });
      // The row comes from the tap's y and the top row: top 5, y 45 and row height 20 give row 7.
      int index = ListTopRow(w) + SignedHigh(lp) / std::max(rh, 1);
      if (index >= 0 && index < ListRowCount(w)) {
        // A tap both selects the row and activates it.
        SelectAndNotify(w, index);
        Notify(w, kListActivated);
      }
      return 0;
    }
    case msg::VScroll: {
      int code = static_cast<int>(LowWord(wp));
      // top may leave its range here; Sync clamps it afterwards.
      With(w, [&](ListData& d) {
        int page = Visible(w, d);
        switch (code) {
          case scroll::LineUp:
            --d.top;
            break;
          case scroll::LineDown:
            ++d.top;
            break;
          case scroll::PageUp:
            d.top -= page;
            break;
          case scroll::PageDown:
            d.top += page;
            break;
          case scroll::ThumbTrack:
          case scroll::ThumbPosition:
            d.top = static_cast<int>(HighWord(wp));
            break;
          default:
            break;
        }
        return 0;
      });
      Sync(w);
      return 0;
    }
    default:
      return DefaultProc(w, m, wp, lp);
  }
}

}  // namespace

WindowId MakeListView(WindowId parent, const Rect& rect, int controlId, std::uint32_t st) {
  // The window class is defined on first use.
  if (!IsClassDefined(kListViewClass)) DefineClass(WindowClass{kListViewClass, ListProc, gdi::kWhite});
  WindowParams params;
  params.className = kListViewClass;
  params.style = style::Child | style::Visible | style::TabStop | st;
  params.rect = rect;
  params.parent = parent;
  params.controlId = controlId;
  WindowId w = MakeWindow(params);
  if (w) Sync(w);
  return w;
}

void SetListFont(WindowId list, gdi::FontPtr font) {
  // The window procedure reads the FontPtr through the address passed as wparam.
  Send(list, msg::SetFont, reinterpret_cast<std::uintptr_t>(&font), 0);
}

void SetListRowPainter(WindowId list, ListRowPainter painter) {
  With(list, [&](ListData& d) { return d.painter = std::move(painter), 0; });
  Invalidate(list);
}

int ListInsertRow(WindowId list, int index, const std::u16string& text, std::intptr_t data) {
  int at = With(list, [&](ListData& d) {
    int n = static_cast<int>(d.rows.size());
    // An index below 0 or past the end appends the row.
    int i = index < 0 || index > n ? n : index;
    d.rows.insert(d.rows.begin() + i, Row{text, data});
    // A selection at or after the insert point moves down with its row: with selected 3, inserting
    // at 2 gives 4.
    if (d.selected >= i) ++d.selected;
    return i;
  });
  Sync(list);
  return at;
}

bool ListDeleteRow(WindowId list, int index) {
  bool ok = With(list, [&](ListData& d) {
    if (index < 0 || index >= static_cast<int>(d.rows.size())) return false;
    d.rows.erase(d.rows.begin() + index);
    // Deleting the selected row clears the selection; later rows shift up, and a selection after
    // the deleted row follows its row.
    if (d.selected == index)
      d.selected = -1;
    else if (d.selected > index)
      --d.selected;
    return true;
  });
  if (ok) Sync(list);
  return ok;
}

void ListClear(WindowId list) {
  With(list, [](ListData& d) { return d.rows.clear(), d.selected = -1, d.top = 0; });
  Sync(list);
}

int ListRowCount(WindowId list) {
  return With(list, [](ListData& d) { return static_cast<int>(d.rows.size()); });
}

std::u16string ListRowText(WindowId list, int index) {
  return With(list, [&](ListData& d) {
    return index >= 0 && index < static_cast<int>(d.rows.size())
               ? d.rows[static_cast<std::size_t>(index)].text
               : std::u16string();
  });
}

void ListSetRowText(WindowId list, int index, const std::u16string& text) {
  With(list, [&](ListData& d) {
    if (index >= 0 && index < static_cast<int>(d.rows.size()))
      d.rows[static_cast<std::size_t>(index)].text = text;
    return 0;
  });
  Invalidate(list);
}

std::intptr_t ListRowData(WindowId list, int index) {
  return With(list, [&](ListData& d) -> std::intptr_t {
    return index >= 0 && index < static_cast<int>(d.rows.size())
               ? d.rows[static_cast<std::size_t>(index)].data
               : 0;
  });
}

int ListSelected(WindowId list) {
  return With(list, [](ListData& d) { return d.selected; });
}

void ListSelect(WindowId list, int index) {
  With(list, [&](ListData& d) {
    int n = static_cast<int>(d.rows.size());
    // An out-of-range index clears the selection rather than failing.
    d.selected = index >= 0 && index < n ? index : -1;
    return 0;
  });
  Reveal(list, index);
}

int ListRowHeight(WindowId list) {
  return With(list, [](ListData& d) { return RowHeight(d); });
}

int ListTopRow(WindowId list) {
  return With(list, [](ListData& d) { return d.top; });
}

}  // namespace plat::ui
