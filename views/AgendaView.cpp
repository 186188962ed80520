/*
 * Runs the Agenda view on top of CView: its window, its data loading, its input and its menus.
 * Settings come from the shared resources, and the store, registry and opener come from a
 * process-wide service slot. LoadData rebuilds days_ and rows_ under DataLock() and hands them to
 * the painter. The window-thread handlers take the lock through CViewDataGuard and skip their data
 * work when they do not get it. Date moves, item changes, option changes and filter changes all
 * end in Reload or RequestLoadWhenVisible, which mark the data stale and request a load only while
 * the window is visible.
 */
#include "views/AgendaView.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/CommandIds.h"
#include "base/Language.h"
#include "base/Log.h"
#include "pim/AppointmentCache.h"
#include "pim/CategoryRegistry.h"
#include "pim/PimLists.h"
#include "platform/controls/TapAndHold.h"
#include "platform/sound/Sound.h"
#include "platform/threads/CriticalSection.h"
#include "platform/window/Messages.h"
#include "settings/SettingsStore.h"
#include "views/CalendarFilter.h"
#include "views/CalendarListWnd.h"
#include "views/DateTimeFormat.h"
#include "views/ServiceSlot.h"
#include "views/ViewDataGuard.h"
#include "views/ViewManager.h"
#include "views/ViewResources.h"

namespace ui = plat::ui;

namespace {

// Holds the services given to SetServices. Services() returns them by value, so each handler works
// on one copy for its whole run.
ServiceSlot<AgendaServices> g_services;

AgendaServices Services() { return g_services.Get(); }

// The process-wide resources, read only: the application fills them before
// any view runs (a view writing them here would race its own threads).
const CViewResources& Res() { return ViewResources(); }

std::u16string Str(std::uint32_t id, const char16_t* fallback) { return Res().Text(id, fallback); }

}  // namespace

CView_Agenda::CView_Agenda() : painter_(nullptr) { InitIdentity(); }

CView_Agenda::~CView_Agenda() { Stop(); }

void CView_Agenda::SetServices(const AgendaServices& services) { g_services.Set(services); }

void CView_Agenda::InitIdentity() {
  SetIdentity({ViewId::kAgenda, 7, 4, 211, 1300, 1320, u"DM:Agenda", u"Agenda View"});
}

bool CView_Agenda::Activate(WindowId parent) {
  // Handle() is empty only before the base Activate creates the window, so the one-time setup
  // below runs once per window.
  const bool first = !Handle();
  if (!CView::Activate(parent)) return false;
  if (first) {
    // No load has run yet: the painter is set up before the first request.
    ui::SetStyle(Handle(), ui::Style(Handle()) | ui::style::VScroll);
    painter_.Bind(Handle());
    painter_.SetEmptyText(Str(10205, u"No Items."));
    filter_.Load(Res());
  }
  if (filter_.TimeActive()) {
    filter_.Save();
    ResetMenu(false);
  }
  ResetMenu(true);
  // The shown days are registered with the appointment cache before the load is requested.
  RegisterRange(ShownDays());
  UpdateTitle();
  FitToParent(true);
  ui::Show(Handle(), true);
  RequestLoad();
  return true;
}

int CView_Agenda::GetFirstDay() {
  const CViewManager* m = Manager();
  const double own = ownDate_.load();
  // The manager's date is used when there is a manager. Otherwise ownDate_ is used, where 0 means
  // unset and falls back to Today(). The floor drops the time of day before the day is cached.
  const int day = static_cast<int>(std::floor(m ? m->CurrentDate() : (own ? own : Today())));
  SetFirstDayCache(day);
  return day;
}

int CView_Agenda::GetLastDay() { return ShownDays().last; }

CView_Agenda::DayRange CView_Agenda::ShownDays() {
  const int first = GetFirstDay();
  // A first day of 100 with Agenda.Days at 5 gives the range 100..104.
  return DayRange{first, first + AgendaDayCount(Res()) - 1};
}

void CView_Agenda::GetCategoryFilter(CCategoryItemsBase& out, bool& noCategories) {
  filter_.Get(Res(), out, noCategories);
}

void CView_Agenda::SetCategoryFilter(const CCategoryItemsBase& set, bool noCategories) {
  filter_.Set(set, noCategories);
}

void CView_Agenda::GetNewAppointmentTimes(double& start, double& end, double) {
  double rowDate = NoDate;
  {
    CViewDataGuard guard(DataLock());
    if (guard) {
      const ListRow* row = painter_.Selected();
      // A same-day appointment row sets both times and returns at once. Otherwise the base rule
      // gets the row's date, or Now() when no row is selected or the lock was busy. The guard's
      // scope ends before that call, so the base rule runs without the lock.
      if (AppointmentFollowUpTimes(row, start, end)) return;
      if (row) rowDate = row->date;
    }
  }
  CView::GetNewAppointmentTimes(start, end, rowDate == NoDate ? Now() : rowDate);
}

void CView_Agenda::GetNewTaskDates(double& start, double& due) {
  double date = NoDate;
  CViewDataGuard guard(DataLock());
  if (guard) date = painter_.SelectedDate();
  start = due = (date == NoDate ? Now() : date);
}

void CView_Agenda::RequestLoadWhenVisible() {
  SetDataReady(false);
  // A hidden or unmade window only gets the stale flag. Activate requests the load when the view
  // is shown.
  if (Handle() && ui::IsVisible(Handle())) RequestLoad();
}

void CView_Agenda::OnItemChanged(int, std::uint32_t itemId, std::uint32_t change) {
  SetDataReady(false);
  {
    CViewDataGuard guard(DataLock());
    // An item the user just made is selected once the list has it.
    if (guard && change == plat::store::kMsgCreatedLocal && itemId != 0)
      painter_.ForgetSelection(itemId);
    else if (guard)
      painter_.RememberSelection(true);
  }
  RequestLoadWhenVisible();
}

void CView_Agenda::OnOptionsChanged(int) {
  GetFirstDay();
  ResetMenu(false);
  Reload();
}

void CView_Agenda::OnRangeChanged(int firstDay, int lastDay) {
  // Reloads only when the changed range overlaps the shown days. With days 100..104, a change over
  // 104..110 reloads and a change over 105..110 does not.
  if (firstDay <= GetLastDay() && lastDay >= GetFirstDay()) Reload();
}

void CView_Agenda::OnEventsChanged() {
  // Events are only in the list when Cal.ShowEvents gathers them, so otherwise their changes are
  // ignored.
  if (Res().YesNo(u"Cal.ShowEvents", false)) Reload();
}

void CView_Agenda::OnTasksChanged() {
  if (Res().YesNo(u"Agenda.Tasks", true)) Reload();
}

// The one reaction to a new date, whoever moved it (the keys, the page
// messages, Today, the clock at midnight): the new days are registered with
// the appointment cache, then the view reloads as after any change (the
// selected item stays selected where the new days show it).
void CView_Agenda::OnDateChanged(double) {
  RegisterRange(ShownDays());
  Reload();
}

void CView_Agenda::Reload() {
  {
    CViewDataGuard guard(DataLock());
    if (guard) painter_.RememberSelection(false);
  }
  UpdateTitle();
  RequestLoadWhenVisible();
}

void CView_Agenda::OnFilterChanged() {
  filter_.Save();
  ResetMenu(false);
  Reload();
}

void CView_Agenda::Redraw() {
  if (Handle()) ui::Invalidate(Handle(), nullptr, false);
}

std::u16string CView_Agenda::Title() {
  const DayRange days = ShownDays();
  return AgendaTitle(days.first, days.last);
}

void CView_Agenda::UpdateTitle() {
  const std::u16string title = Title();
  ShowTitle(title);
}

void CView_Agenda::RegisterRange(DayRange days) {
  const AgendaServices s = Services();
  // Without a store, no range is registered.
  if (s.lists)
    s.lists->Appointments().RequestRange(days.first, days.last, s.rangeTarget, kMsgAppointmentsLoaded, 0);
}

// ---- Loading and painting ------------------------------------------------------

void CView_Agenda::LoadData() {
  // The data is marked not ready before the rebuild, so Paint skips the rows while they are half
  // built.
  SetDataReady(false);
  const CViewResources& res = Res();
  const AgendaServices services = Services();
  const int first = GetFirstDay();
  const int count = AgendaDayCount(res);
  // The filter is copied under its own lock before DataLock() is taken, so the two locks are never
  // held together.
  const bool timeFilter = filter_.Snapshot(filterCopy_);
  {
    plat::CriticalSectionGuard guard(DataLock());
    excluded_.Clear();
    // excluded_ is filled only when the time filter is on and a registry exists. When it is left
    // empty, AgendaGatherOptions falls back to filterCopy_.
    if (timeFilter && services.categories) services.categories->ExcludedNow(excluded_);
    const DayGatherOptions options = AgendaGatherOptions(res, &excluded_, &filterCopy_);
    if (services.lists) {
      BuildAgendaRows(*services.lists, first, count, options, days_, rows_);
    } else {
      // No store: the days show their headers only.
      rows_.Clear();
      for (int i = 0; i < count; ++i) {
        days_[i].Reset(first + i);
        rows_.MergeDay(days_[i], true, true);
      }
    }
    const ListDisplayOptions display = AgendaDisplayOptions(res);
    painter_.SetRows(&rows_, &display);
    // CategoriesInUse reads days_, so it must run after the rebuild and while the lock is still
    // held.
    filter_.SetCategoriesInUse(CategoriesInUse());
    // The data is marked ready inside the lock, so a paint cannot use the rows until the lock is
    // released after Layout.
    SetDataReady(true);
    painter_.Layout(kLayoutRemembered, 0, 0);
  }
  // The window is invalidated after the lock is released, so the paint this triggers can get the
  // data.
  if (Handle()) ui::Invalidate(Handle(), nullptr, false);
}

bool CView_Agenda::Paint(plat::gdi::Dc& dc) {
  if (!DataReady()) return false;
  CViewDataGuard guard(DataLock());
  if (!guard) return false;
  painter_.Paint(dc);
  return true;
}

void CView_Agenda::OnSize(int, int, int) {
  CViewDataGuard guard(DataLock());
  // Only a list that has already been laid out is laid out again for the new size.
  if (guard && painter_.LaidOut()) painter_.Layout(kLayoutRemembered, 0, 0);
}

void CView_Agenda::OnVScroll(WindowId, int code, int position, const ui::ScrollState&) {
  CViewDataGuard guard(DataLock());
  if (guard) painter_.Scroll(code, position);
  // The scroll is marked handled even when the lock was busy and nothing scrolled.
  SetHandled(0);
}

// ---- Moving ---------------------------------------------------------------------

void CView_Agenda::MoveDate(int days) {
  // A zero move returns at once, so it causes no reload.
  if (days == 0) return;
  CViewManager* m = Manager();
  if (!m) {
    const double own = ownDate_.load();
    // With ownDate_ unset (0), the first move counts from Today().
    ownDate_.store((own ? own : Today()) + days);
    OnDateChanged(ownDate_.load());
    return;
  }
  // The manager moves the date and tells its current view.
  m->MoveDate(days);
  // The manager tells only its current view. When that is another view, this view reacts itself.
  if (m->CurrentView() != this) OnDateChanged(m->CurrentDate());
}

// ---- Input ----------------------------------------------------------------------

void CView_Agenda::OnKeyDown(std::uint32_t key, std::intptr_t) {
  // Left and Right page by the number of shown days. With 5 days, Right moves the first day from
  // 100 to 105.
  const int days = AgendaDayCount(Res());
  switch (key) {
    case ui::key::Left:
      MoveDate(-days);
      break;
    case ui::key::Right:
      MoveDate(days);
      break;
    case ui::key::Up:
    case ui::key::Down: {
      CViewDataGuard guard(DataLock());
      if (!guard) break;
      if (key == ui::key::Up)
        painter_.SelectPrevious();
      else
        painter_.SelectNext();
      Redraw();
      break;
    }
    case ui::key::Return:
      OpenSelected();
      break;
    case ui::key::Space:
    case ui::key::Star:
    case 'W':
      ui::Post(MainWindow(), ui::msg::Command, ui::MakeParam(kCmdShowToday, 0), 0);
      break;
    case ui::key::Hash:
    case 'X':
      ui::Post(MainWindow(), ui::msg::Command, ui::MakeParam(kCmdOptions, 0), 0);
      break;
    // Other keys return before SetHandled and stay unmarked.
    default:
      return;
  }
  SetHandled(0);
}

void CView_Agenda::OnKeyUp(std::uint32_t, std::intptr_t) { ResetMenu(false); }

void CView_Agenda::OnLButtonDown(std::uintptr_t, int x, int y, int, int) {
  ResetMenu(false);
  SetHandled(0);
  {
    CViewDataGuard guard(DataLock());
    if (!guard) return;
    bool onBox = false;
    // pressed_ keeps the pressed row's index, so OnLButtonUp acts only when the stylus lifts on
    // the same row.
    pressed_ = painter_.HitAndSelect(x, y, &onBox);
    // The menu a hold opens is the pressed row's, made now: when the hold is
    // recognised the paint or load thread may hold the data.
    if (pressed_ >= 0) holdMenu_ = commands_.MenuFor(painter_.Selected());
    Redraw();
  }
  if (pressed_ < 0) return;
  // A hold on the row sounds the question and opens its item menu
  // (OnContextMenu at the stylus); the lifting stylus then neither opens nor
  // completes the item.
  const int gesture = ui::RecognizeTapAndHold(Handle(), ui::Point{x, y}, ui::kHoldNotify);
  // The menu made at the press is needed only while recognition runs, and it is dropped once
  // recognition returns.
  holdMenu_.reset();
  if (gesture == ui::kGestureHold) pressed_ = -1;
}

void CView_Agenda::OnLButtonUp(std::uintptr_t, int x, int y, int, int) {
  SetHandled(0);
  // pressed_ is cleared before the lock is tried, so every lift ends the press, even when the data
  // is busy.
  const int pressed = pressed_;
  pressed_ = -1;
  bool onBox = false;
  int index = -1;
  int rowType = 0;
  {
    CViewDataGuard guard(DataLock());
    if (!guard) return;
    index = painter_.HitTest(x, y, &onBox);
    rowType = painter_.SelectedKind();
  }
  // A lift on another row, or after a hold has cleared pressed_, does nothing.
  if (index < 0 || index != pressed) return;
  // On a task row, a lift on its box completes the task. A lift anywhere else opens the item.
  if (rowType == kRowTask && onBox)
    CompleteSelectedTask();
  else
    OpenSelected();
}

bool CView_Agenda::CompleteSelectedTask() {
  std::uint32_t id = 0;
  int state = -1;
  {
    CViewDataGuard guard(DataLock());
    if (!guard) return false;
    ListRow* row = painter_.Selected();
    if (!row || row->rowType != kRowTask) return false;
    // The row shows its new state at once. The store is told later through kMsgTaskCompletion,
    // which is posted after the lock is released. A negative state counts as no change.
    state = SetRowTaskComplete(*row, Now());
    id = row->ItemId();
  }
  Redraw();
  if (state >= 0 && id != 0 && Handle()) ui::Post(Handle(), kMsgTaskCompletion, id, state);
  return state >= 0;
}

void CView_Agenda::OpenSelected() {
  int kind = 0;
  std::uint32_t id = 0;
  double date = NoDate, start = NoDate, end = NoDate;
  {
    CViewDataGuard guard(DataLock());
    if (!guard) return;
    // The id, the kind, the occurrence times and the date are copied under the lock, so the
    // posting and opening below run without it.
    const ListRow* row = painter_.Selected(&id, &kind, &start, &end);
    if (!row) return;
    date = row->date;
  }
  const AgendaServices s = Services();
  switch (kind) {
    case kRowHeader:
      ui::Post(MainWindow(), ui::msg::Command, ui::MakeParam(kCmdPickDate, 0), 0);
      break;
    case kRowAppointment:
      // When the shown occurrence cannot be confirmed, the item opens at the row's date.
      if (!ShownOccurrence(s.lists, id, date, start, end)) start = end = date;
      if (s.openItem) s.openItem(plat::store::ItemKind::kAppointment, id, start, end);
      break;
    case kRowTask:
      if (s.openItem) s.openItem(plat::store::ItemKind::kTask, id, date, date);
      break;
    case kRowEvent:
      if (s.openItem) s.openItem(plat::store::ItemKind::kContact, id, date, date);
      break;
    default:
      break;
  }
}

std::intptr_t CView_Agenda::OnMessage(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  const std::intptr_t result = CView::OnMessage(message, wparam, lparam);
  // Messages the base has handled are not processed again.
  if (handled_) return result;
  switch (message) {
    case kMsgTaskCompletion: {
      const AgendaServices s = Services();
      // The explicit new state, never a toggle: a repeated message cannot undo it.
      if (wparam != 0 && s.connection)
        COutlookMobileTask::SetTaskComplete(s.connection, static_cast<std::uint32_t>(wparam), lparam ? 1 : 0);
      break;
    }
    case kMsgViewPageForward:
      MoveDate(AgendaDayCount(Res()));
      break;
    case kMsgViewPageBack:
      MoveDate(-AgendaDayCount(Res()));
      break;
    case kMsgColoursReloaded:
      Reload();
      break;
    default:
      // Other messages return 0 without being marked handled.
      return 0;
  }
  SetHandled(0);
  return 0;
}

// ---- Menus and commands ------------------------------------------------------------

std::vector<std::u16string> CView_Agenda::CategoriesInUse() {
  CCategoryItemsVariable used;
  // Events are left out, so only appointment and task categories are listed.
  const unsigned kinds = kGatherAppointments | (Res().YesNo(u"Agenda.Tasks", true) ? kGatherTasks : 0);
  const int count = AgendaDayCount(Res());
  for (int i = 0; i < count; ++i) days_[i].CollectCategories(used, true, kinds, nullptr);
  used.SortByName();
  std::vector<std::u16string> out;
  // At most four names, in name order, are passed to the filter.
  for (int i = 0; i < used.Count() && out.size() < 4; ++i) out.emplace_back(used.Name(i));
  return out;
}

ui::MenuPtr CView_Agenda::BuildItemMenu() {
  CViewDataGuard guard(DataLock());
  // While the data is busy the menu is empty. BuildFullMenu then adds a placeholder and grays the
  // Item submenu.
  if (!guard) return ui::Menu::Make();
  return commands_.MenuFor(painter_.Selected());
}

ui::MenuPtr CView_Agenda::BuildFullMenu() {
  const CViewResources& res = Res();
  auto menu = ui::Menu::Make();
  const ui::Size screen = ui::ScreenSize();
  // On a landscape screen the two New entries go into a submenu. In portrait they are top-level
  // items.
  if (screen.cx > screen.cy) {
    auto newMenu = ui::Menu::Make();
    newMenu->Append(kCmdNewAppointment, Str(2408, u"Appointment"));
    newMenu->Append(kCmdNewTask, Str(2409, u"Task"));
    menu->AppendSubmenu(Str(418, u"New"), newMenu);
  } else {
    menu->Append(kCmdNewAppointment, Str(480, u"New Appointment"));
    menu->Append(kCmdNewTask, Str(481, u"New Task"));
  }
  auto item = BuildItemMenu();
  bool taskSelected = false;
  {
    CViewDataGuard guard(DataLock());
    if (guard) taskSelected = painter_.SelectedKind() == kRowTask;
  }
  menu->Append(kCmdToggleComplete, Str(12002, u"Complete"), taskSelected ? 0 : ui::menuflag::Grayed);
  if (item->Count() == 0) {
    item->Append(kCmdNoSelection, u"<>");
    menu->AppendSubmenu(Str(4301, u"Item"), item, ui::menuflag::Grayed);
  } else {
    menu->AppendSubmenu(Str(4301, u"Item"), item);
  }
  menu->Append(kCmdShowToday, Str(1700, u"Today"));
  menu->Append(kCmdPickDate, Str(1701, u"Go to Date"));

  filter_.AppendMenu(*menu, res, Services().categories);
  return menu;
}

void CView_Agenda::OnContextMenu(WindowId, int x, int y, int, int, bool) {
  // A hold (its menu made at the press) is recognised with the question sound.
  if (holdMenu_) plat::sound::Play(plat::sound::Event::Question);
  // A hold uses the menu made at the press. Any other context request builds the menu now, under
  // the lock.
  auto menu = holdMenu_ ? holdMenu_ : BuildItemMenu();
  if (menu->Count() > 0) ui::TrackPopup(menu, 0, x, y, Handle());
  SetHandled(0);
}

void CView_Agenda::FilterCommand(int commandId) {
  if (filter_.Handle(Res(), commandId)) OnFilterChanged();
}

ItemTarget CView_Agenda::SelectedTarget() {
  CViewDataGuard guard(DataLock());
  // While the data is busy, the target of the last item menu is used instead of the selection.
  return guard ? ItemTarget::Of(painter_.Selected()) : commands_.MenuTarget();
}

void CView_Agenda::OnCommand(int commandId, WindowId control, int code) {
  ResetMenu(false);
  CView::OnCommand(commandId, control, code);
  if (handled_) return;
  const AgendaServices s = Services();
  if (CCalendarFilter::IsFilterCommand(commandId)) {
    FilterCommand(commandId);
    SetHandled(0);
    return;
  }
  switch (commandId) {
    case kCmdToggleComplete:
      // The first call posts the command back with code 1. Only that later pass through the
      // message queue completes the task and plays the sound.
      if (code != 1) {
        ui::Post(Handle(), ui::msg::Command, ui::MakeParam(kCmdToggleComplete, 1), 0);
      } else if (CompleteSelectedTask()) {
        plat::sound::Play(plat::sound::Event::Exclamation);
      }
      break;
    case kCmdChooseCategories:
      if (filter_.Choose(Handle(), std::u16string(GetName().View()))) OnFilterChanged();
      break;
    default:
      // A command that the item commands do not run is left unhandled.
      if (!commands_.Run(commandId, SelectedTarget(), s, Handle())) return;
      break;
  }
  SetHandled(0);
}
