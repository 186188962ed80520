/*
 * Keeps the registered views, the user's order of them (each entry enabled or not), the current
 * view id, a short Back history and the current date, and routes switching, clock ticks, store
 * changes and option changes to the views. AddView registers views disabled; SetOrder and
 * SetOrderFromText then rebuild the order and may set the current id without showing anything.
 * SwitchTo is the only call here that activates a view, records history and saves the last view;
 * NextView, PreviousView and Back all go through it. The date is atomic so the views' load threads
 * can read it while this thread changes it.
 */
#include "views/ViewManager.h"

#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "pim/PimItem.h"
#include "platform/store/StoreTypes.h"
#include "platform/text/Print.h"
#include "settings/SettingsStore.h"
#include "views/DateTimeFormat.h"

namespace ui = plat::ui;

// Folder codes 9, 10 and 13 map to kind bits; any other code gives 0, which makes
// DispatchItemChange ignore the change.
unsigned KindBitOfFolder(int kindCode) {
  switch (kindCode) {
    case 9: return kKindAppointments;
    case 10: return kKindContacts;
    case 13: return kKindTasks;
    default: return 0;
  }
}

// The tick day starts at today's day number, so a first OnClockTick on the same day does not set
// the date again.
CViewManager::CViewManager() {
  currentDate_.store(Today());
  lastTickDay_ = static_cast<int>(currentDate_.load());
}

CViewManager::~CViewManager() = default;

// A new view gets this manager and an order entry that stays disabled until SetOrder enables it;
// duplicates are found by pointer.
bool CViewManager::AddView(CView* view) {
  if (!view || static_cast<int>(views_.size()) >= kMaxViews) return false;
  if (std::find(views_.begin(), views_.end(), view) != views_.end()) return false;
  views_.push_back(view);
  view->SetManager(this);
  order_.push_back(OrderEntry{view->Id(), false});
  return true;
}

CView* CViewManager::FindView(ViewId viewId) const {
  if (viewId == ViewId::kNone) return nullptr;
  for (CView* v : views_) {
    if (v->Id() == viewId) return v;
  }
  return nullptr;
}

bool CViewManager::IsEnabled(ViewId viewId) const {
  for (const OrderEntry& e : order_) {
    if (e.viewId == viewId) return e.enabled;
  }
  return false;
}

// Builds a fresh order: the listed ids that name registered views, enabled, then every other
// registered view, disabled, in registration order. With views 1, 2 and 6 registered, enabledIds
// {6, 99, 6, 1} give [6 on, 1 on, 2 off]. Nothing is shown here.
void CViewManager::SetOrder(ViewId currentId, const std::vector<ViewId>& enabledIds) {
  std::vector<OrderEntry> order;
  auto listed = [&](ViewId id) {
    return std::any_of(order.begin(), order.end(), [id](const OrderEntry& e) { return e.viewId == id; });
  };
  for (ViewId id : enabledIds) {
    if (static_cast<int>(order.size()) >= kMaxViews) break;
    if (FindView(id) && !listed(id)) order.push_back(OrderEntry{id, true});
  }
  for (CView* v : views_) {
    if (!listed(v->Id())) order.push_back(OrderEntry{v->Id(), false});
  }
  order_ = std::move(order);
  if (FindView(currentId)) currentId_ = currentId;
}

// Splits at commas, ignores spaces anywhere in a part ("1 2" reads 12) and drops parts with any
// other character or no digits. "2, 1,x3,,6" gives {2, 1, 6}. The <= test also reads the part
// after the last comma; at most 16 parts are kept before SetOrder drops repeats.
void CViewManager::SetOrderFromText(ViewId currentId, std::u16string_view text) {
  std::vector<ViewId> ids;
  std::size_t pos = 0;
  while (pos <= text.size() && static_cast<int>(ids.size()) < kMaxViews) {
    std::size_t comma = text.find(u',', pos);
    if (comma == std::u16string_view::npos) comma = text.size();
    const std::u16string_view part = text.substr(pos, comma - pos);
    int value = 0;
    bool digits = false;
    for (char16_t c : part) {
      if (c >= u'0' && c <= u'9') {
        // The cap keeps the value at most 10000009 before clamping, so a long digit run cannot
        // overflow int.
        value = std::min(value * 10 + (c - u'0'), 1000000);
        digits = true;
      } else if (c != u' ') {
        digits = false;
        break;
      }
    }
    if (digits) ids.push_back(ViewIdOf(value));
    pos = comma + 1;
  }
  SetOrder(currentId, ids);
}

// Only enabled entries are written; reading the text back through SetOrderFromText re-appends the
// disabled views after them.
std::u16string CViewManager::OrderAsText() const {
  std::u16string text;
  for (const OrderEntry& e : order_) {
    if (!e.enabled) continue;
    if (!text.empty()) text += u',';
    const std::string n = std::to_string(ViewNumber(e.viewId));
    text.append(n.begin(), n.end());
  }
  return text;
}

// Moves the id to the newest end, so each id appears at most once; at five entries the oldest is
// dropped first.
void CViewManager::PushHistory(ViewId viewId) {
  if (viewId == ViewId::kNone) return;
  history_.erase(std::remove(history_.begin(), history_.end(), viewId), history_.end());
  if (static_cast<int>(history_.size()) >= kHistorySize) history_.erase(history_.begin());
  history_.push_back(viewId);
}

// A failed Activate restores the previous id and history from these copies, so a rejected switch
// leaves no trace. Before any view was shown, the current id is only the saved choice and is not
// pushed.
bool CViewManager::SwitchTo(ViewId viewId, bool remember) {
  if (viewId == ViewId::kNone) {
    viewId = FindView(currentId_) ? currentId_ : ViewId::kNone;
    if (viewId == ViewId::kNone) {
      if (order_.empty()) return false;
      order_.front().enabled = true;
      viewId = order_.front().viewId;
    }
  }
  CView* view = FindView(viewId);
  if (!view) return false;
  const ViewId previousId = currentId_;
  const std::vector<ViewId> previousHistory = history_;
  if (remember && anyShown_) PushHistory(currentId_);
  currentId_ = viewId;
  view->Start();
  if (!view->Activate(parent_)) {
    currentId_ = previousId;
    history_ = previousHistory;
    return false;
  }
  anyShown_ = true;
  // Focus, deactivating the other views and saving App.ViewLast happen only when the view has a
  // window handle.
  if (view->Handle()) {
    ui::SetFocusTo(view->Handle());
    for (CView* other : views_) {
      if (other == view) continue;
      other->Deactivate();
      other->ClearRequests();
    }
    if (CSettingsStore* settings = CurrentSettings()) {
      const std::string n = std::to_string(ViewNumber(viewId));
      settings->SetFromText(u"App.ViewLast", std::u16string(n.begin(), n.end()));
    }
  }
  return true;
}

// Finds the current entry, then walks the order in the given direction, wrapping, and returns the
// first enabled entry that is not the current view. Order [1 on, 2 off, 6 on] with current 6 gives
// 1 for +1 (wraps to index 0) and 1 for -1 (skips disabled 2).
ViewId CViewManager::Step(int direction) const {
  const int n = static_cast<int>(order_.size());
  if (n == 0) return ViewId::kNone;
  int at = -1;
  for (int i = 0; i < n; ++i) {
    if (order_[static_cast<std::size_t>(i)].viewId == currentId_) at = i;
  }
  if (at < 0) {
    // The current view is not in the order: the first (last) enabled entry.
    at = direction > 0 ? n - 1 : 0;
    for (int k = 0; k < n; ++k) {
      // C++ % keeps the sign of the left operand; adding n maps e.g. (0 - 1) % 3 = -1 to 2.
      const int i = ((at + direction * (k + 1)) % n + n) % n;
      if (order_[static_cast<std::size_t>(i)].enabled) return order_[static_cast<std::size_t>(i)].viewId;
    }
    return ViewId::kNone;
  }
  for (int k = 1; k < n; ++k) {
    const int i = ((at + direction * k) % n + n) % n;
    const OrderEntry& e = order_[static_cast<std::size_t>(i)];
    if (e.enabled && e.viewId != currentId_) return e.viewId;
  }
  return ViewId::kNone;
}

ViewId CViewManager::NextViewId() const { return Step(+1); }
ViewId CViewManager::PreviousViewId() const { return Step(-1); }

bool CViewManager::NextView() {
  const ViewId id = NextViewId();
  return id != ViewId::kNone && SwitchTo(id, true);
}

bool CViewManager::PreviousView() {
  const ViewId id = PreviousViewId();
  return id != ViewId::kNone && SwitchTo(id, true);
}

CeString CViewManager::ViewName(int which) const {
  const ViewId id = which == 0 ? currentId_ : which > 0 ? NextViewId() : PreviousViewId();
  CView* v = FindView(id);
  return v ? v->GetName() : CeString();
}

// The newest entry that differs from the current view is popped and shown without remembering;
// views that fail are dropped and the walk goes on. An entry equal to the current view is popped
// unless it is the last one left.
bool CViewManager::Back(bool leaveApplication) {
  while (!history_.empty()) {
    const ViewId id = history_.back();
    if (id != currentId_) {
      history_.pop_back();
      if (SwitchTo(id, false)) return true;
      continue;  // a view that cannot be shown is dropped
    }
    if (history_.size() == 1) break;  // the oldest stays
    history_.pop_back();
  }
  if (leaveApplication) {
    LogText(u"Back: returning to the previous application.");
    if (leave_) leave_();
  }
  return false;
}

// Dates are whole days; only the current view is told.
void CViewManager::SetDate(double date, bool notify) {
  currentDate_.store(std::floor(date));
  if (notify) {
    if (CView* v = CurrentView()) v->OnDateChanged(currentDate_.load());
  }
}

void CViewManager::MoveDate(int days) { SetDate(currentDate_.load() + days, true); }

void CViewManager::OnClockTick(double now) {
  const int day = static_cast<int>(std::floor(now));
  if (day != lastTickDay_) {
    lastTickDay_ = day;
    SetDate(day, true);
  }
  // The small epsilon keeps a fraction such as 0.75 that lands just under 18 after multiplying
  // from reading as hour 17. The first tick only records the hour, because lastTickHour_ starts at
  // -1.
  const int hour = static_cast<int>(std::floor((now - std::floor(now)) * 24.0 + 1e-7));
  if (hour != lastTickHour_) {
    const bool firstTick = lastTickHour_ < 0;
    lastTickHour_ = hour;
    CView* v = CurrentView();
    if (!firstTick && v && v->TimeFilterActive()) v->OnFilterChanged();  // re-applies the time windows
  }
  // The Today view's title is refreshed on every tick, whether or not it is on screen.
  if (CView* today = FindView(ViewId::kToday)) today->UpdateTitle();
}

void CViewManager::DispatchItemChange(int kindCode, std::uint32_t itemId, std::uint32_t change) {
  const unsigned bit = KindBitOfFolder(kindCode);
  if (bit == 0) return;
  CView* current = CurrentView();
  // A locally created appointment that opens (result 1) on another day moves the appointment view
  // on screen to that day before the views are told of it.
  if (change == plat::store::kMsgCreatedLocal && bit == kKindAppointments && connection_ && current &&
      current->PrimaryKind() == kKindAppointments && current->Id() != ViewId::kSearch) {
    COutlookMobileAppointment made;
    if (made.Open(connection_, nullptr, itemId, 0, 0, NoDate) == 1 &&
        std::floor(made.start) != std::floor(CurrentDate()))
      SetDate(made.start, true);
  }
  // Tracks whether the current view was reached through the order, so it is not told twice below.
  bool currentTold = false;
  for (const OrderEntry& e : order_) {
    if (!e.enabled) continue;
    CView* v = FindView(e.viewId);
    if (!v || !(v->Kinds() & bit)) continue;
    v->OnItemChanged(kindCode, itemId, change);
    if (v == current) currentTold = true;
  }
  // The view on screen follows the store even when the user took it out of the order.
  if (current && !currentTold && (current->Kinds() & bit)) current->OnItemChanged(kindCode, itemId, change);
}

void CViewManager::OnOptionsChanged() {
  CView* current = CurrentView();
  for (CView* v : views_) {
    // Views off screen are only marked stale; the current one updates its nav bar and options at
    // once.
    if (v != current) v->SetOptionsStale(true);
  }
  if (current) {
    current->UpdateNavBar();
    current->OnOptionsChanged(1);
  }
}

void CViewManager::FitAll() {
  for (CView* v : views_) v->FitToParent(false);
}

void CViewManager::FocusCurrent() {
  CView* v = CurrentView();
  if (v && v->Handle()) ui::SetFocusTo(v->Handle());
}

std::vector<CViewManager::OrderRecord> CViewManager::ExportOrder() const {
  std::vector<OrderRecord> out;
  for (const OrderEntry& e : order_) {
    if (static_cast<int>(out.size()) >= kMaxViews) break;
    OrderRecord r;
    r.viewId = e.viewId;
    r.enabled = e.enabled;
    if (CView* v = FindView(e.viewId)) {
      // Names are cut to their first 63 UTF-16 units; an entry whose view is not found keeps empty
      // names.
      r.name = std::u16string(v->GetName().View().substr(0, 63));
      r.shortName = std::u16string(v->GetShortName().View().substr(0, 63));
    }
    out.push_back(std::move(r));
  }
  return out;
}

// Each view is asked to stop within the timeout; those that report failure are returned and must
// be kept alive by the caller.
std::vector<CView*> CViewManager::StopAll(std::uint32_t timeoutMs) {
  std::vector<CView*> stuck;
  for (CView* v : views_) {
    if (!v->Stop(timeoutMs)) stuck.push_back(v);
  }
  return stuck;
}
