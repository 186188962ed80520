/*
 * The Search view: an edit box over a result list, where typing or Enter stores a query with a new
 * generation number and asks the load thread to run LoadData. LoadData walks the PIM store for
 * appointments on the load thread and for tasks and contacts on a helper thread, collects the hits
 * under a local mutex and publishes them into rows_ in batches under the data lock. Raising
 * generation_ cancels a walk at its next item, and discardBelow_ marks generations whose rows must
 * not be shown. queryLock_ guards the query and the status text, bandLock_ the painted rectangles,
 * and runLock_ with runEnded_ the running flag that leaving the view waits on.
 */
#include "views/SearchView.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "base/FontSet.h"
#include "base/Log.h"
#include "base/Message.h"
#include "base/StringIds.h"
#include "base/WindowMessages.h"
#include "editing/InputMode.h"
#include "pim/PimConnection.h"
#include "platform/controls/Edit.h"
#include "platform/controls/MessageBoxStyle.h"
#include "platform/controls/TapAndHold.h"
#include "platform/device/Device.h"
#include "platform/sound/Sound.h"
#include "platform/threads/CriticalSection.h"
#include "platform/text/Print.h"
#include "platform/threads/Thread.h"
#include "platform/time/Clock.h"
#include "platform/window/Messages.h"
#include "settings/SettingsStore.h"
#include "views/KeypadMatch.h"
#include "views/MessageBoxes.h"
#include "views/ServiceSlot.h"
#include "views/SoftKeyMenu.h"
#include "views/ViewDataGuard.h"
#include "views/ViewResources.h"

namespace ui = plat::ui;
namespace gdi = plat::gdi;

namespace {

// Process-wide, set through SetServices; LoadData takes one copy at its start, so a later Set does
// not reach a search already running.
ServiceSlot<SearchServices> g_services;

SearchServices Services() { return g_services.Get(); }

// The process-wide resources, read only (the application fills them before
// any view runs).
const CViewResources& Res() { return ViewResources(); }

std::u16string Str(std::uint32_t id, const char16_t* fallback) { return Res().Text(id, fallback); }

// How long found rows wait before they are handed to the list (the first
// rows go at once).
constexpr auto kBatchInterval = std::chrono::milliseconds(30);
// "12 items found" (nothing for none: the list's empty text says so).
std::u16string FoundCount(int found) {
  // One hit has its own string; 12 hits print "%d items found" as "12 items found". Zero or fewer
  // gives an empty text, which LoadData leaves out of the status.
  if (found <= 0) return {};
  if (found == 1) return Str(kStrSearchFoundOne, u"1 item found");
  return plat::PrintToString(Str(kStrSearchFoundMany, u"%d items found").c_str(), found);
}

// How long leaving the view waits for a running search to end.
constexpr std::uint32_t kLeaveWaitMs = 3000;

// The height of a line of the bold 9-point font.
int BoxLineHeight(const CViewResources& res) {
  // The shared item font set is tried first.
  int lineHeight = 0;
  if (CFontSet* fonts = ItemFontSet()) fonts->GetFont(9, CFontSet::kStyleAlwaysBold, &lineHeight);
  if (lineHeight > 0) return lineHeight;
  // Without a usable line height, a bold font 9 points high is made: the +36 rounds the division
  // by 72, so 96 dpi gives (864+36)/72 = 12 pixels.
  gdi::FontDesc desc;
  desc.height = -(res.dpiY * 9 + 36) / 72;
  desc.weight = gdi::kFontWeightBold;
  const gdi::FontPtr font = gdi::Font::Create(desc);
  // When even that font cannot be made, 12 scaled pixels is used.
  return font ? font->Metrics().height : res.ScaleY(12);
}

// Null without an item font set; the box then keeps its own font.
gdi::FontPtr BoxFont() {
  CFontSet* fonts = ItemFontSet();
  return fonts ? fonts->GetFont(9, CFontSet::kStyleAlwaysBold) : nullptr;
}

// A fixed list style of at most two lines per row, with a due line for tasks and no wrapping,
// timeline or location line. Only the text size ("Search.TextSize", default 9) and boldness
// ("Search.TextBold", default yes) come from the settings, and the header shares the text font.
ListDisplayOptions SearchDisplayOptions(const CViewResources& res) {
  ListDisplayOptions o;
  o.searchMode = true;
  o.taskDueLine = true;
  o.maxLines = 2;
  o.wrapAppointments = false;
  o.wrapTasks = false;
  o.compressed = false;
  o.timeline = false;
  o.locationLine = false;
  o.indicatorColors = 0;
  o.priorityIcons = false;
  o.noDateColumn = false;
  o.contactCards = false;
  o.noIndicatorIcons = false;
  const int size = static_cast<int>(res.Number(u"Search.TextSize", 9));
  if (CFontSet* fonts = ItemFontSet()) {
    o.textFont = fonts->GetFont(size, res.YesNo(u"Search.TextBold", true) ? 1 : 0);
    o.plainTextFont = fonts->GetFont(size, 0);
    o.headerFont = o.textFont;
  }
  LoadListColours(res, o);
  return o;
}

// Only the first "%d" is replaced, by the cap in decimal, so a cap of 500 reads "Only the first
// 500 items…". A resource text without "%d" is returned unchanged.
std::u16string CutNote(std::uint32_t cap) {
  std::u16string text =
      Str(21004, u"Only the first %d items of a folder were searched: there may be more results.");
  const std::string number = std::to_string(cap);
  const std::size_t at = text.find(u"%d");
  if (at != std::u16string::npos) text.replace(at, 2, std::u16string(number.begin(), number.end()));
  return text;
}

// Only an exact single kind gets its own name; any mix of kinds gives "several folders". It is
// used only in the log line.
const char16_t* KindNames(unsigned kinds) {
  if (kinds == kKindAppointments) return u"appointments";
  if (kinds == kKindTasks) return u"tasks";
  if (kinds == kKindContacts) return u"contacts";
  return u"several folders";
}

// Writes the box's text through the control (its caret goes to the end).
void SetBoxText(plat::ui::WindowId box, const std::u16string& text) {
  if (box) ui::Send(box, ui::msg::SetText, 0, reinterpret_cast<std::intptr_t>(text.c_str()));
}

}  // namespace

CView_Search::CView_Search() : list_(nullptr) { InitIdentity(); }

// The box's procedure captures this view, so the previous procedure goes back before the view is
// gone.
CView_Search::~CView_Search() {
  // The search must end before the rows it writes go.
  Stop();
  RestoreBoxProc();
}

// The procedure is restored only while the box window still exists. Clearing previousBoxProc_
// turns a second call, from OnDestroy and then the destructor, into nothing.
void CView_Search::RestoreBoxProc() {
  if (box_ && previousBoxProc_ && ui::Exists(box_)) ui::SetProc(box_, previousBoxProc_);
  previousBoxProc_ = nullptr;
}

// The search box's own keys: Down into the results, Enter starts (or stops)
// the search; everything else goes to the edit control.
std::intptr_t CView_Search::BoxProc(WindowId w, std::uint32_t message, std::uintptr_t wparam,
                                    std::intptr_t lparam) {
  switch (message) {
    case ui::msg::GetDialogCode:
      return ui::dlgcode::WantArrows | ui::dlgcode::WantAllKeys | ui::dlgcode::WantChars;
    case ui::msg::KeyDown:
      if (wparam == ui::key::Down) {
        bool any = false;
        {
          // When the data lock cannot be had, any stays false and Down is swallowed without
          // moving.
          CViewDataGuard guard(DataLock());
          any = guard && rows_.Count() > 0;
        }
        // Posted rather than done here, so the focus changes after the edit control's message has
        // been handled.
        if (any) ui::Post(Handle(), kMsgSearchFocusResults, 0, 0);
        return 0;
      }
      if (wparam == ui::key::Return) {
        ui::Post(Handle(), kMsgSearchEnter, 0, 0);
        return 0;
      }
      break;
    case ui::msg::Char:
      // The edit control never sees an Enter character.
      if (wparam == u'\r' || wparam == u'\n') return 0;  // Enter was taken on its key
      break;
    default:
      break;
  }
  // Every other message reaches the edit's own procedure. Arrow and other non-editing keys also
  // post kMsgSearchTyped, but OnBoxTyped ignores them because the text has not changed.
  const std::intptr_t result = ui::CallProc(previousBoxProc_, w, message, wparam, lparam);
  // A typed key may have changed the text: the search follows it.
  if (message == ui::msg::Char || message == ui::msg::KeyDown) ui::Post(Handle(), kMsgSearchTyped, 0, 0);
  return result;
}

// Replaces the process-wide services; a running search keeps the copy it took.
void CView_Search::SetServices(const SearchServices& services) { g_services.Set(services); }

void CView_Search::InitIdentity() {
  SetIdentity({ViewId::kSearch, 7, 4, 215, 1310, 1330, u"DM:Search", u"Search View"});
}

bool CView_Search::Activate(WindowId parent) {
  // The child windows are made only on the first activation, while the view has no window yet.
  const bool first = !Handle();
  if (!CView::Activate(parent)) return false;
  if (first) {
    if (!list_.Create(this, ui::style::Child | ui::style::Visible, 0, 0, 0, 10, 10, Handle(), kListId))
      return false;
    list_.SetOpenHandler([this](ListRow& row) { OpenRow(row); });
    box_ = ui::MakeEdit(Handle(), ui::Rect{0, 0, 10, 10}, kBoxId, ui::style::Border | ui::style::TabStop);
    if (!box_) return false;
    // The same cap TrimmedText applies, so typed and trimmed texts agree.
    ui::Send(box_, ui::editmsg::LimitText, kMaxText, 0);
    ApplyInputMode(box_, CurrentSettings());  // the keypad's input mode (nothing on touch devices)
    if (gdi::FontPtr font = BoxFont()) ui::SetEditFont(box_, font);
    // Subclasses the edit control: its keys pass through BoxProc first, and the previous procedure
    // is kept for forwarding and restoring.
    previousBoxProc_ = ui::SetProc(box_, [this](WindowId w, std::uint32_t m, std::uintptr_t wp,
                                                std::intptr_t lp) { return BoxProc(w, m, wp, lp); });
    CViewDataGuard guard(DataLock());
    if (guard) {
      const ListDisplayOptions display = SearchDisplayOptions(Res());
      list_.Painter().SetRows(&rows_, &display);
      SetEmptyTextLocked(Str(21000, u"Enter text to search for"));
    }
  }
  // Deactivate and ClearResults raise discardBelow_; setting it back to 0 lets the results of any
  // new search show again.
  discardBelow_.store(0);
  searchActive_ = false;
  ResetMenu(true);
  FitToParent(true);
  const ui::Rect client = ui::ClientRect(Handle());
  // Lays out the band, box and list at their final size before the view is shown.
  OnSize(0, client.Width(), client.Height());
  ui::Show(Handle(), true);
  {
    CViewDataGuard guard(DataLock());
    if (guard) list_.Painter().Layout(kLayoutRow, 0, 0);
  }
  UpdateTitle();
  Redraw();
  ui::SetFocusTo(box_);
  SetDataReady(true);
  return true;
}

void CView_Search::Deactivate() {
  CView::Deactivate();
  // Cancel the search, wait for it to end, then free what it found.
  const std::uint64_t generation = generation_.fetch_add(1) + 1;
  discardBelow_.store(generation);
  // Waits up to 3 s for MarkRunning(false) from the search's End.
  if (!WaitForSearch(kLeaveWaitMs))
    LogText(u"Search view: a search did not end in time; it frees its rows itself.");
  {
    CViewDataGuard guard(DataLock());
    if (guard) {
      rows_.Clear();
      list_.Painter().SetRows(&rows_, nullptr);
      SetEmptyTextLocked(Str(21000, u"Enter text to search for"));
      list_.Painter().Layout(kLayoutRow, 0, 0);
    }
  }
  {
    std::lock_guard lock(queryLock_);
    query_.text.clear();
    status_.clear();
  }
  searchActive_ = false;
  typedSearch_ = false;
  typedText_.clear();
  if (box_) SetBoxText(box_, u"");
  // On devices other than smartphones, a shown input panel is hidden as the view goes.
  if (!plat::device::Current().IsSmartphone() && ui::InputPanelShown()) ui::ShowInputPanel(false);
}

void CView_Search::OnItemChanged(int, std::uint32_t itemId, std::uint32_t change) {
  // Only deletions of a real item id matter, and only while the view is visible.
  if (!Handle() || !ui::IsVisible(Handle()) || !IsPimDeletion(change) || itemId == 0) return;
  CViewDataGuard guard(DataLock());
  if (!guard) return;  // a search under way reads the store after the deletion anyway
  list_.Painter().RememberSelection(false);
  bool removed = false;
  while (rows_.RemoveItemRow(itemId)) removed = true;  // a series with its exceptions
  if (!removed) return;
  // The painter is handed the shrunken list and then laid out around the remembered selection.
  list_.Painter().SetRows(&rows_, nullptr);
  list_.Painter().Layout(kLayoutRemembered, 0, 0);
  if (list_.Handle()) ui::Invalidate(list_.Handle(), nullptr, false);
}

void CView_Search::OnOptionsChanged(int) {
  // Display options, fonts and colours may all have changed, so the menu, the list style and the
  // geometry (the box height follows the font) are redone.
  ResetMenu(false);
  {
    CViewDataGuard guard(DataLock());
    if (guard) {
      const ListDisplayOptions display = SearchDisplayOptions(Res());
      list_.Painter().RememberSelection(false);
      list_.Painter().SetRows(&rows_, &display);
      list_.Painter().Layout(kLayoutRemembered, 0, 0);
    }
  }
  if (Handle()) {
    const ui::Rect client = ui::ClientRect(Handle());
    OnSize(0, client.Width(), client.Height());
  }
  Reload();
}

void CView_Search::Reload() {
  {
    CViewDataGuard guard(DataLock());
    if (guard) list_.Painter().RememberSelection(false);
  }
  UpdateTitle();
  Redraw();
}

void CView_Search::Redraw() {
  if (Handle()) ui::Invalidate(Handle(), nullptr, false);
  if (list_.Handle()) ui::Invalidate(list_.Handle(), nullptr, false);
}

void CView_Search::UpdateTitle() { ShowTitle(Str(1310, u"Search")); }

// The standard bar is rebuilt when forced or when there is no bar yet.
void CView_Search::ResetMenu(bool force) {
  if (force || !MenuBar()) BuildStandardBar();
}

// The radio check follows "Search.Type": 0 checks Contains, 1 checks Begins With, and any other
// value checks neither.
ui::MenuPtr CView_Search::BuildFullMenu() {
  auto menu = ui::Menu::Make();
  menu->Append(kCmdSearch, Str(14504, u"Search"));
  menu->Append(kCmdClear, Str(14503, u"Clear"));
  auto type = ui::Menu::Make();
  const std::uint32_t current = Res().Number(u"Search.Type", 0);
  type->Append(kCmdTypeContains, Str(14500, u"Contains"),
               ui::menuflag::Radio | (current == 0 ? ui::menuflag::Checked : 0));
  type->Append(kCmdTypeBegins, Str(14501, u"Begins With"),
               ui::menuflag::Radio | (current == 1 ? ui::menuflag::Checked : 0));
  menu->AppendSubmenu(Str(14502, u"Search Type"), type);
  return menu;
}

// ---- Geometry ------------------------------------------------------------------------

gdi::Rect CView_Search::BandRect() {
  // The rectangles are written by LayOut and read by Paint; bandLock_ keeps each copy whole.
  std::lock_guard lock(bandLock_);
  return band_;
}

gdi::Rect CView_Search::SeparatorRect() {
  std::lock_guard lock(bandLock_);
  return separator_;
}

gdi::Rect CView_Search::StatusRect() {
  std::lock_guard lock(bandLock_);
  return statusRect_;
}

void CView_Search::LayOut(int width, int height) {
  const CViewResources& res = Res();
  // Example at scale 1 with a 12-pixel line: the box is 2..20 high and the separator 22..23. The
  // status strip is empty at 23, or 23..37 when there is status text, and the list fills the rest.
  const int mx = res.ScaleX(2), my = res.ScaleY(2);
  const int boxHeight = BoxLineHeight(res) + 2 * res.ScaleY(3);
  // std::max keeps the box's right edge from falling left of its left edge on a very narrow view.
  const gdi::Rect box{mx, my, std::max(mx, width - mx), my + boxHeight};
  const gdi::Rect separator{0, box.bottom + my, width, box.bottom + my + res.ScaleY(1)};
  gdi::Rect status{0, separator.bottom, width, separator.bottom};
  // The status strip takes space only while there is a status text; the wait-cursor messages lay
  // the view out again when that text changes.
  if (!StatusText().empty()) status.bottom += BoxLineHeight(res) + 2 * res.ScaleY(1);
  {
    std::lock_guard lock(bandLock_);
    band_ = gdi::Rect{0, 0, width, separator.top};
    separator_ = separator;
    statusRect_ = status;
  }
  if (box_) ui::Place(box_, box);
  if (list_.Handle())
    ui::Place(list_.Handle(), ui::Rect{0, status.bottom, width, std::max(status.bottom, height)});
  {
    CViewDataGuard guard(DataLock());
    // The list is re-laid out only after a first layout.
    if (guard && list_.Painter().LaidOut()) list_.Painter().Layout(kLayoutRemembered, 0, 0);
  }
  Redraw();
}

void CView_Search::OnSize(int, int width, int height) { LayOut(width, height); }

void CView_Search::OnSetFocus(WindowId) {
  UpdateTitle();
  if (box_) ui::SetFocusTo(box_);
  if (list_.Handle()) ui::Invalidate(list_.Handle(), nullptr, false);
}

void CView_Search::OnDestroy() {
  RestoreBoxProc();
  CView::OnDestroy();
}

// Works on copies of the rectangles, so bandLock_ is not held while drawing.
bool CView_Search::Paint(gdi::Dc& dc) {
  const CViewResources& res = Res();
  const gdi::Rect band = BandRect();
  const gdi::Rect separator = SeparatorRect();
  const gdi::Rect status = StatusRect();
  if (!band.IsEmpty())
    dc.FillGradient(band, res.Colour(u"Opt.TitleBar1"), res.Colour(u"Opt.TitleBar2"),
                    gdi::GradientDirection::Horizontal);
  if (!separator.IsEmpty()) dc.FillRect(separator, gdi::kBlack);
  if (!status.IsEmpty()) {
    // The status strip is filled with the list header colour and carries the status in the 8-point
    // interface font, inset 3 scaled pixels on each side and cut with an ellipsis.
    dc.FillRect(status, res.Colour(u"List.Header"));
    const std::u16string text = StatusText();
    gdi::FontPtr font = InterfaceFontSet() ? InterfaceFontSet()->GetFont(8, 0) : nullptr;
    if (font) dc.SelectFont(font);
    dc.SetBkMode(gdi::BkMode::Transparent);
    dc.SetTextColor(gdi::kBlack);
    dc.DrawText(
        text, gdi::Rect{status.left + res.ScaleX(3), status.top, status.right - res.ScaleX(3), status.bottom},
        gdi::TextFlags::SingleLine | gdi::TextFlags::VCenter | gdi::TextFlags::EndEllipsis);
  }
  return true;
}

// ---- The search ------------------------------------------------------------------------

std::u16string CView_Search::SearchText() {
  std::lock_guard lock(queryLock_);
  return query_.text;
}

std::u16string CView_Search::StatusText() {
  std::lock_guard lock(queryLock_);
  return status_;
}

void CView_Search::SetStatus(std::u16string text) {
  std::lock_guard lock(queryLock_);
  status_ = std::move(text);
}

std::u16string CView_Search::EmptyText() {
  CViewDataGuard guard(DataLock());
  // Empty when the data lock cannot be had.
  return guard ? emptyText_ : std::u16string();
}

// Callers hold the data lock; the painter receives the same text for its empty list.
void CView_Search::SetEmptyTextLocked(std::u16string text) {
  emptyText_ = std::move(text);
  list_.Painter().SetEmptyText(emptyText_);
}

bool CView_Search::Searching() const {
  std::lock_guard lock(runLock_);
  return running_;
}

// The flag is changed under runLock_, and waiters are woken only after the lock is released.
void CView_Search::MarkRunning(bool running) {
  {
    std::lock_guard lock(runLock_);
    running_ = running;
  }
  if (!running) runEnded_.notify_all();
}

// True when no search runs or one ends within the timeout; false on timeout.
bool CView_Search::WaitForSearch(std::uint32_t timeoutMs) {
  std::unique_lock lock(runLock_);
  return runEnded_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !running_; });
}

// Cut to kMaxText units, then trailing spaces, tabs and ideographic spaces (U+3000) are dropped,
// while leading ones stay; "bob \t" becomes "bob".
std::u16string CView_Search::TrimmedText(const std::u16string& text) {
  std::u16string trimmed = text.substr(0, std::min(text.size(), kMaxText));
  while (!trimmed.empty() && (trimmed.back() == u' ' || trimmed.back() == u'\t' || trimmed.back() == 0x3000))
    trimmed.pop_back();
  return trimmed;
}

std::u16string CView_Search::TrimmedBoxText() {
  if (!box_) return {};
  const std::u16string text = ui::Text(box_);
  const std::u16string trimmed = TrimmedText(text);
  // The box is rewritten only when trimming changed the text, which moves its caret to the end.
  if (trimmed != text) SetBoxText(box_, trimmed);
  return trimmed;
}

void CView_Search::StartSearch() {
  const std::u16string text = TrimmedBoxText();
  // An empty box is ignored without a message.
  if (text.empty()) return;
  if (text.size() < kMinText) {
    ShowMessage(MessageOwnerOf(Handle()), 21001, 0, plat::ui::mbstyle::IconInformation);
    CViewDataGuard guard(DataLock());
    if (guard) SetEmptyTextLocked(Str(21000, u"Enter text to search for"));
    Redraw();
    return;
  }
  // Marks an explicit search, so a later Enter on the same running text cancels it.
  typedSearch_ = false;
  RequestQuery(text);
}

void CView_Search::RequestQuery(const std::u16string& text) {
  // The generation is raised inside queryLock_, so LoadData's copy never pairs a new text with an
  // old generation.
  searchActive_ = true;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(queryLock_);
    generation = generation_.fetch_add(1) + 1;
    query_.text = text;
    query_.beginsWith = Res().Number(u"Search.Type", 0) == 1;
    query_.generation = generation;
  }
  // A running search stops at its next item (a newer request clears its
  // flag); the load thread then starts this one.
  RequestLoad();
}

// Only the generation rises and discardBelow_ stays, so the rows found so far remain and the final
// status reads "Search stopped.".
void CView_Search::CancelSearch() { generation_.fetch_add(1); }

void CView_Search::OnBoxTyped() {
  if (!box_) return;
  const std::u16string text = TrimmedText(ui::Text(box_));
  // Runs after every key the box gets; an unchanged trimmed text does nothing, so a key that edits
  // nothing starts no search.
  if (text == typedText_) return;
  typedText_ = text;
  if (text.size() >= kMinText) {
    typedSearch_ = true;
    RequestQuery(text);
  } else if (searchActive_) {
    // Too short to search while typing (no message): the old results go.
    ClearResults();
  }
}

// typedText_ is emptied, so typing the same text again searches again.
void CView_Search::ClearSearch() {
  ClearResults();
  typedText_.clear();
  if (box_) {
    SetBoxText(box_, u"");
    ui::SetFocusTo(box_);
  }
}

void CView_Search::ClearResults() {
  // Like Deactivate, but without waiting: the raised discardBelow_ makes a running search drop its
  // later batches and clear its rows at its end.
  const std::uint64_t generation = generation_.fetch_add(1) + 1;
  discardBelow_.store(generation);
  {
    std::lock_guard lock(queryLock_);
    query_.text.clear();
    status_.clear();
  }
  searchActive_ = false;
  typedSearch_ = false;
  {
    CViewDataGuard guard(DataLock());
    if (guard) {
      rows_.Clear();
      list_.Painter().SetRows(&rows_, nullptr);
      SetEmptyTextLocked(Str(21000, u"Enter text to search for"));
      list_.Painter().Layout(kLayoutRow, 0, 0);
    }
  }
  // With the status gone, the status strip collapses and the list moves up.
  if (Handle()) {
    const ui::Rect client = ui::ClientRect(Handle());
    LayOut(client.Width(), client.Height());
  }
  Redraw();
}

void CView_Search::LayOutLocked(int mode) {
  // From the load thread the list is laid out in its present client area
  // without touching its scroll bar (showing the bar would wait for the
  // window thread); the window thread lays it out again with the bar.
  const ui::Rect client = list_.Handle() ? ui::ClientRect(list_.Handle()) : ui::Rect{};
  list_.Painter().Layout(mode, 0, 0, &client);
  // The window thread then lays the list out again with its scroll bar.
  if (Handle()) ui::Post(Handle(), kMsgSearchLayout, 0, 0);
}

// Each call rebuilds rows_ from every hit so far, so a batch replaces the rows of the one before.
void CView_Search::Publish(const std::vector<SearchHit>& appointments, const std::vector<SearchHit>& others) {
  {
    // The data lock is taken with a plain guard, not the view's guard tested for success.
    plat::CriticalSectionGuard guard(DataLock());
    CItemListPainter& painter = list_.Painter();
    // The selection stays on its item while rows come in above it.
    painter.RememberSelection(false);
    rows_.Clear();
    for (const SearchHit* hit : SortedByDate(appointments, others, plat::Clock::NowOle())) {
      if (ListRow* row = rows_.AppendRow(hit->rowType, hit->item, hit->date)) {
        // Contact event rows get no link kinds.
        if (hit->rowType != kRowEvent) row->linkKinds = RowLinkKinds(*row->item);
      }
    }
    painter.SetRows(&rows_, nullptr);
    LayOutLocked(kLayoutRemembered);
  }
  if (list_.Handle()) ui::Invalidate(list_.Handle(), nullptr, false);
}

void CView_Search::LoadData() {
  // The view counts as not ready while the query runs; End sets it back.
  SetDataReady(false);
  Query query;
  {
    std::lock_guard lock(queryLock_);
    // A copy, so later requests do not change the text, type or generation of this run.
    query = query_;
  }
  // Nothing is done for an empty query or one that a newer request has already replaced.
  if (query.text.empty() || query.generation != generation_.load()) {
    SetDataReady(true);
    return;
  }
  const SearchServices services = Services();
  const WindowId self = Handle();
  MarkRunning(true);
  SetStatus(Str(21003, u"Searching..."));
  // wparam 1 turns the wait cursor on, and its LayOut opens the status strip for "Searching...".
  if (self) ui::Post(self, kMsgSearchWaitCursor, 1, 0);

  // Every way out of the search ends here: the wait cursor goes, the data is
  // marked ready and the search counts as ended (no lock is held by then).
  struct End {
    CView_Search& view;
    WindowId self;
    ~End() {
      view.SetDataReady(true);
      if (self) ui::Post(self, kMsgSearchWaitCursor, 0, 0);
      view.MarkRunning(false);
      view.Redraw();
    }
  } end{*this, self};

  // The old rows go before the walk starts, and the empty list says "Searching...".
  const ListDisplayOptions display = SearchDisplayOptions(Res());
  {
    plat::CriticalSectionGuard guard(DataLock());
    rows_.Clear();
    list_.Painter().SetRows(&rows_, &display);
    SetEmptyTextLocked(Str(21003, u"Searching..."));
    LayOutLocked(kLayoutRow);
  }
  if (list_.Handle()) ui::Invalidate(list_.Handle(), nullptr, false);

  CPimConnection* connection = services.connection;
  // No store unless the connection can log on.
  plat::store::Store* store =
      connection && connection->EnsureLoggedOn(true) ? connection->GetStore() : nullptr;
  // The store failure shows in the status and in the empty list text; End still runs.
  if (!store) {
    LogText(u"Search: the PIM store could not be opened.");
    plat::sound::Play(plat::sound::Event::Exclamation);
    const std::u16string text = Str(21005, u"The PIM store could not be opened.");
    SetStatus(text);
    plat::CriticalSectionGuard guard(DataLock());
    SetEmptyTextLocked(text);
    LayOutLocked(kLayoutRow);
    return;
  }

  // Appointments are walked on this thread, tasks and contacts beside them
  // on a helper thread (the store serves both at once). The rows show in
  // their final order, appointments first, as the hits come in.
  auto keepGoing = [this, &query] { return LoadWanted() && generation_.load() == query.generation; };
  std::mutex hitsLock;
  std::vector<SearchHit> appointments, others;  // guarded by hitsLock: every hit so far
  bool changed = false;                         // guarded by hitsLock
  bool shownAny = false;                        // this thread
  auto lastBatch = std::chrono::steady_clock::now();
  // Snapshots the hits under hitsLock and publishes outside it, so the helper thread can go on
  // collecting while rows are rebuilt. The first non-empty batch goes at once, later ones at most
  // every 30 ms, and the final one always; hits at 0, 10 and 20 ms show at 0 ms and then at the
  // first flush from 30 ms on.
  auto flush = [&](bool final) {
    std::vector<SearchHit> a, o;
    {
      std::lock_guard lock(hitsLock);
      if (!changed && !final) return;
      const bool first = !shownAny && (!appointments.empty() || !others.empty());
      const auto now = std::chrono::steady_clock::now();
      if (!final && !first && now - lastBatch < kBatchInterval) return;
      changed = false;
      shownAny = shownAny || first;
      lastBatch = now;
      a = appointments;
      o = others;
    }
    // Dropped when the view was left or cleared after this search began.
    if (query.generation >= discardBelow_.load()) Publish(a, o);
  };
  // Each callback appends one hit to its own vector under hitsLock and marks the hits changed for
  // the next flush.
  auto collect = [&hitsLock, &changed](std::vector<SearchHit>& into) {
    return [&hitsLock, &changed, &into](SearchHit&& hit) {
      std::lock_guard lock(hitsLock);
      into.push_back(std::move(hit));
      changed = true;
    };
  };

  SearchOutcome otherOutcome;
  std::atomic<bool> othersDone{false};
  plat::Thread helper;
  // The helper has its own matcher because a CSearchMatcher folds into a buffer of its own and
  // belongs to one thread. It captures locals by reference, so it is joined before they go.
  const bool helped = helper.Start(
      [&] {
        CSearchMatcher own(query.text, query.beginsWith);
        CSearchWalk walk(*store, own, services.folderCap);
        otherOutcome = walk.RunKinds({plat::store::ItemKind::kTask, plat::store::ItemKind::kContact},
                                     keepGoing, collect(others));
        othersDone.store(true);
      },
      plat::ThreadPriority::BelowNormal, "search-walk");
  CSearchMatcher matcher(query.text, query.beginsWith);
  CSearchWalk walk(*store, matcher, services.folderCap);
  // Each step's callback flushes first, so batches are published only from this thread.
  SearchOutcome outcome = walk.RunKinds(
      {plat::store::ItemKind::kAppointment},
      [&] {
        flush(false);
        return keepGoing();
      },
      collect(appointments));
  if (helped) {
    // While the helper walks, this thread flushes every 2 ms so its hits keep showing.
    while (!othersDone.load()) {
      flush(false);
      plat::Thread::SleepReal(2);
    }
    helper.Join();
  } else {
    otherOutcome = walk.RunKinds({plat::store::ItemKind::kTask, plat::store::ItemKind::kContact}, keepGoing,
                                 collect(others));
  }
  outcome.cancelled = outcome.cancelled || otherOutcome.cancelled;
  outcome.cutKinds |= otherOutcome.cutKinds;

  std::u16string status;
  // Example: a cut folder and 12 hits give the cut note, two spaces, then "12 items found". A
  // cancelled search shows its note or "Search stopped." without a count.
  if (outcome.cutKinds != 0) {
    status = CutNote(services.folderCap);
    LogFormat(u"Search: only the first %d items of %s were searched.", static_cast<int>(services.folderCap),
              KindNames(outcome.cutKinds));
  }
  if (outcome.cancelled && status.empty()) status = Str(21006, u"Search stopped.");
  // note excludes the count and becomes the empty list's text.
  const std::u16string note = status;  // what an empty list says besides "No items found"
  if (!outcome.cancelled) {
    const int found = static_cast<int>(appointments.size() + others.size());
    const std::u16string count = FoundCount(found);
    if (!count.empty()) status = status.empty() ? count : status + u"  " + count;
  }
  SetStatus(status);

  // Left or cleared while running: rows and status are emptied instead of being shown.
  if (query.generation < discardBelow_.load()) {
    // The view was left or cleared while the search ran: nothing of it stays.
    plat::CriticalSectionGuard guard(DataLock());
    rows_.Clear();
    list_.Painter().SetRows(&rows_, nullptr);
    SetEmptyTextLocked(Str(21000, u"Enter text to search for"));
    LayOutLocked(kLayoutRow);
    SetStatus({});
    return;
  }
  {
    plat::CriticalSectionGuard guard(DataLock());
    SetEmptyTextLocked(note.empty() ? Str(21002, u"No items found") : note);
  }
  // Publishes every hit, even when nothing changed since the last batch.
  flush(true);
}

// ---- Input --------------------------------------------------------------------------------

void CView_Search::OpenSelected() {
  // The row is copied under the lock and opened outside it; the copy shares the item, so it stays
  // alive after the lock is released.
  std::optional<ListRow> row;
  {
    CViewDataGuard guard(DataLock());
    if (!guard) return;
    if (const ListRow* selected = list_.Painter().Selected()) row = *selected;
  }
  if (row) OpenRow(*row);
}

void CView_Search::OpenRow(const ListRow& row) {
  const SearchServices s = Services();
  if (!s.openItem || !row.item) return;
  const std::uint32_t id = row.ItemId();
  // Appointments open with their own start and end, or the row date when the row holds no
  // appointment; tasks open with the row date, contact events with no dates, and header rows open
  // nothing.
  switch (row.rowType) {
    case kRowAppointment: {
      const COutlookMobileAppointment* a = row.Appointment();
      s.openItem(plat::store::ItemKind::kAppointment, id, a ? a->start : row.date, a ? a->end : row.date);
      break;
    }
    case kRowTask:
      s.openItem(plat::store::ItemKind::kTask, id, row.date, row.date);
      break;
    case kRowEvent:
      s.openItem(plat::store::ItemKind::kContact, id, NoDate, NoDate);
      break;
    default:
      break;
  }
}

void CView_Search::OnKeyDown(std::uint32_t key, std::intptr_t) {
  switch (key) {
    case ui::key::Up: {
      bool toBox = false;
      {
        CViewDataGuard guard(DataLock());
        if (!guard) break;
        // Index 0 or below sends the focus back to the box; otherwise the selection moves up one
        // row.
        if (list_.Painter().SelectedIndex() <= 0)
          toBox = true;
        else
          list_.Painter().SelectPrevious();
      }
      if (toBox) ui::Post(Handle(), kMsgSearchFocusBox, 0, 0);
      if (list_.Handle()) ui::Invalidate(list_.Handle(), nullptr, false);
      break;
    }
    case ui::key::Down: {
      CViewDataGuard guard(DataLock());
      if (!guard) break;
      list_.Painter().SelectNext();
      if (list_.Handle()) ui::Invalidate(list_.Handle(), nullptr, false);
      break;
    }
    case ui::key::Return:
      OpenSelected();
      break;
    default:
      // The key of "#" (or "x" on a keyboard) opens the view's options.
      if (key != ui::key::Hash && key != 'X' && !KeypadMap().KeyMatches(static_cast<char16_t>(key), u'#'))
        return;
      ui::Post(MainWindow(), ui::msg::Command, ui::MakeParam(kCmdOptions, 0), 0);
      break;
  }
  SetHandled(0);
}

void CView_Search::OnChar(char16_t character, std::intptr_t keyData) {
  // Marked handled even for ignored control characters below 0x20. Printable characters typed on
  // the list move the focus to the box and are typed there.
  SetHandled(0);
  if (!box_ || character < 0x20) return;
  ui::SetFocusTo(box_);
  ui::Send(box_, ui::msg::Char, character, keyData);
}

void CView_Search::OnHotKey(int, std::uint32_t modifiers, std::uint32_t key) {
  // A backspace (8) reaches the box only on the press, never on the release flagged kHotKeyUp.
  if (key != ui::key::Back) return;
  // In the box Back erases a character (once per press); on the results it does nothing.
  if (box_ && ui::FocusedWindow() == box_ && !(modifiers & ui::kHotKeyUp))
    ui::Send(box_, ui::msg::Char, 8, 0);
  SetHandled(0);
}

std::intptr_t CView_Search::OnMessage(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  // The base view handles the message first; only messages it leaves unhandled get here.
  const std::intptr_t result = CView::OnMessage(message, wparam, lparam);
  if (handled_) return result;
  switch (message) {
    case kMsgSearchFocusBox:
      if (box_) ui::SetFocusTo(box_);
      break;
    case kMsgSearchFocusResults: {
      bool any = false;
      {
        CViewDataGuard guard(DataLock());
        if (guard && rows_.Count() > 0) {
          list_.Painter().Select(0);
          any = true;
        }
      }
      if (any && list_.Handle()) {
        ui::SetFocusTo(list_.Handle());
        ui::Invalidate(list_.Handle(), nullptr, false);
      }
      break;
    }
    case kMsgSearchTyped:
      OnBoxTyped();
      break;
    case kMsgSearchEnter: {
      // Example: typing "meet" starts a typed search, the first Enter on "meet" lets it run, and a
      // second Enter cancels it. A different text, or no running search, goes through kCmdSearch.
      if (Searching()) {
        // Enter on the text being searched stops the search; on a new text it
        // starts that one. The first Enter after typing lets the search that
        // typing started go on.
        const std::u16string text = TrimmedBoxText();
        if (text == SearchText()) {
          if (!typedSearch_) CancelSearch();
          typedSearch_ = false;
          break;
        }
      }
      ui::Post(Handle(), ui::msg::Command, ui::MakeParam(kCmdSearch, 0), 0);
      break;
    }
    case kMsgSearchLayout: {
      CViewDataGuard guard(DataLock());
      if (!guard) {
        // The lock is busy, so the message is posted again until the layout can run.
        ui::Post(Handle(), kMsgSearchLayout, 0, 0);  // the search holds the rows for a moment
        break;
      }
      list_.Painter().RememberSelection(false);
      list_.Painter().Layout(kLayoutRemembered, 0, 0);
      if (list_.Handle()) ui::Invalidate(list_.Handle(), nullptr, false);
      break;
    }
    case kMsgSearchWaitCursor: {
      // waitCursor_ follows wparam: 1 on, 0 off.
      waitCursor_.store(wparam != 0);
      if (Handle()) {
        const ui::Rect client = ui::ClientRect(Handle());
        LayOut(client.Width(), client.Height());  // the status line comes or goes
      }
      break;
    }
    case kMsgColoursReloaded:
      Reload();
      break;
    default:
      // Messages not listed here return 0 without being marked handled.
      return 0;
  }
  SetHandled(0);
  return 0;
}

void CView_Search::OnInitMenuPopup(std::uintptr_t menu, int level, bool) {
  PrependViewMenu(menu, level, BuildFullMenu());
}

void CView_Search::OnCommand(int commandId, WindowId control, int code) {
  // The bar is rebuilt only when it is gone; the base view gets the command first.
  ResetMenu(false);
  CView::OnCommand(commandId, control, code);
  if (handled_) return;
  switch (commandId) {
    case kCmdSearch:
      StartSearch();
      break;
    case kCmdClear:
      ClearSearch();
      break;
    case kCmdTypeContains:
    case kCmdTypeBegins:
      // The new type reaches only later queries, which read "Search.Type" in RequestQuery; a
      // running search keeps its own.
      if (CSettingsStore* s = CurrentSettings())
        s->SetFromText(u"Search.Type", commandId == kCmdTypeBegins ? u"1" : u"0");
      break;
    case kCmdFullMenu: {
      auto menu = BuildFullMenu();
      const ui::Rect client = Handle() ? ui::ClientRect(Handle()) : ui::Rect{};
      // The full menu pops up at the bottom-right corner of the view's client area.
      ui::TrackPopup(menu, ui::track::AlignRight | ui::track::AlignBottom, client.right, client.bottom,
                     Handle());
      break;
    }
    default:
      return;
  }
  SetHandled(0);
}
