/*
 * Runs the Month view. It keeps the grid's first day and the current date, gathers each grid day's
 * items from the appointment store into days_ under the data lock, and hands them to
 * CMonthPainter, which draws into an off-screen bitmap. Changes of date, options, filter or items
 * mark state dirty or forget earlier cache requests, then ask for a load and a redraw. LoadData
 * applies the pending options and layout through RefreshLocked, fills the days the cache already
 * holds and asks the cache for the rest once per grid. Keys, taps, the wheel and commands move the
 * date by days, weeks or months, toggle the preview, change the display mode or switch to the
 * Today view.
 */
#include "views/MonthView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/Log.h"
#include "pim/AppointmentCache.h"
#include "pim/CategoryRegistry.h"
#include "pim/PimLists.h"
#include "platform/device/Device.h"
#include "platform/gdi/Bitmap.h"
#include "platform/text/Print.h"
#include "platform/threads/CriticalSection.h"
#include "platform/window/Messages.h"
#include "settings/SettingsStore.h"
#include "views/CalendarFilter.h"
#include "views/DateTimeFormat.h"
#include "views/ServiceSlot.h"
#include "views/ViewDataGuard.h"
#include "views/ViewManager.h"
#include "views/ViewResources.h"

namespace ui = plat::ui;
namespace gdi = plat::gdi;

namespace {

// Shared by every Month view; SetServices writes it, and LoadData and BuildFullMenu read a copy.
ServiceSlot<MonthServices> g_services;

// Returns a copy, so a load works with one consistent set of services.
MonthServices Services() { return g_services.Get(); }

// The process-wide resources, read only: the application fills them before
// any view runs (a view writing them here would race its own threads).
const CViewResources& Res() { return ViewResources(); }

// Looks up a localised string, with the fallback used when the id has no text.
std::u16string Str(std::uint32_t id, const char16_t* fallback) { return Res().Text(id, fallback); }

// How far around the grid the cache is asked to hold days once the grid's
// own days are there.
constexpr int kPrefetchDays = 14;

// Command and string of each display value 0..6.
struct DisplayEntry {
  int command;
  std::uint32_t stringId;
  const char16_t* text;
};
// Indexed by the MonthDisplay value, so the entry order must follow the enum's values 0 to 6.
constexpr DisplayEntry kDisplays[] = {
    {14155, 13006, u"Nothing"},        {14150, 13001, u"Hourly Status"},    {14156, 13003, u"Item Counts"},
    {14152, 13004, u"Category Icons"}, {14153, 13005, u"Category Icons 2"}, {14151, 13002, u"Day Markers"},
    {14154, 13000, u"Item Text"},
};
// The menu's order of the display commands.
constexpr MonthDisplay kMenuOrder[] = {
    MonthDisplay::kText,  MonthDisplay::kStatusBar,  MonthDisplay::kMarkers, MonthDisplay::kCounts,
    MonthDisplay::kIcons, MonthDisplay::kIconsAlike, MonthDisplay::kNothing};

}  // namespace

// The display must be one of the seven values, since it indexes kDisplays directly.
int MonthDisplayCommand(MonthDisplay display) { return kDisplays[static_cast<int>(display)].command; }

// Searches linearly; on false, out is left as it was.
bool MonthDisplayOfCommand(int command, MonthDisplay& out) {
  for (int i = 0; i < 7; ++i) {
    if (kDisplays[i].command == command) {
      out = static_cast<MonthDisplay>(i);
      return true;
    }
  }
  return false;
}

// The painter reads the process-wide resources for fonts, colours and texts.
CView_Month::CView_Month() : painter_(&Res()) { InitIdentity(); }

CView_Month::~CView_Month() { Stop(); }

void CView_Month::SetServices(const MonthServices& services) { g_services.Set(services); }

// A pressedCell_ of -1 means no tap is in progress.
void CView_Month::InitIdentity() {
  SetIdentity({ViewId::kMonth, 7, 4, 207, 1302, 1322, u"DM:Month", u"Month View"});
  pressedCell_ = -1;
}

bool CView_Month::Activate(WindowId parent) {
  // No window yet means this is the first activation, so the preview binding and the filter load
  // happen once.
  const bool first = !Handle();
  if (!CView::Activate(parent)) return false;
  if (first) {
    painter_.Preview().Bind(Handle());
    filter_.Load(Res());
  }
  // The time-based filter, when in force, is stored as the view's filter; the
  // reload below evaluates its categories anew for this hour.
  if (filter_.TimeActive()) filter_.Save();
  // Options are reread and the layout redone on the next refresh under the data lock.
  optionsDirty_ = true;
  ComputeGrid();
  ResetMenu(true);
  FitToParent(true);
  layoutDirty_ = true;
  ui::Show(Handle(), true);
  Reload();
  return true;
}

void CView_Month::Deactivate() {
  waiting_ = false;
  loadDeferred_ = false;  // the next activation reloads
  CView::Deactivate();
}

// Uses the manager's date when attached. Otherwise it uses the view's own stored date, where 0
// means today, always truncated to the day's start.
double CView_Month::CurrentDate() const {
  if (const CViewManager* m = Manager()) return std::floor(m->CurrentDate());
  const double own = ownDate_.load();
  return std::floor(own ? own : Today());
}

// With a manager, the manager notifies only when this view is current, and the view notifies
// itself otherwise. Without one, the date is stored floored.
void CView_Month::SetCurrentDate(double date, bool notify) {
  if (CViewManager* m = Manager()) {
    m->SetDate(date, notify && m->CurrentView() == this);
    if (notify && m->CurrentView() != this) OnDateChanged(date);
    return;
  }
  ownDate_.store(std::floor(date));
  if (notify) OnDateChanged(date);
}

// Rereads the options for the first weekday, then stores the grid start and passes it to the day
// cache.
void CView_Month::ComputeGrid() {
  const MonthOptions o = ReadMonthOptions(Res());
  gridFirst_.store(static_cast<int>(MonthGridStart(CurrentDate(), o.firstWeekday)));
  gridValid_ = true;
  SetFirstDayCache(gridFirst_.load());
}

int CView_Month::GetFirstDay() {
  if (!gridValid_) ComputeGrid();
  return gridFirst_.load();
}

// The last day is the first day plus kMonthCells minus 1.
int CView_Month::GetLastDay() { return GetFirstDay() + kMonthCells - 1; }

void CView_Month::GetCategoryFilter(CCategoryItemsBase& out, bool& noCategories) {
  filter_.Get(Res(), out, noCategories);
}

void CView_Month::SetCategoryFilter(const CCategoryItemsBase& set, bool noCategories) {
  filter_.Set(set, noCategories);
}

// Both ends are set to the start of the current day; the third argument is ignored.
void CView_Month::GetNewAppointmentTimes(double& start, double& end, double) { start = end = CurrentDate(); }

void CView_Month::GetNewTaskDates(double& start, double& due) { start = due = CurrentDate(); }

// Hidden or windowless views do not load; Activate or a later change does.
void CView_Month::RequestLoadWhenVisible() {
  if (Handle() && ui::IsVisible(Handle())) RequestLoad();
}

// Changed items invalidate everything. The cache is asked again, and days_ is cleared on the next
// load so every day is regathered.
void CView_Month::OnItemChanged(int, std::uint32_t, std::uint32_t) {
  if (!Handle() || !ui::IsVisible(Handle())) return;
  ForgetRequests();
  forgetPending_ = true;
  RequestLoad();
}

void CView_Month::OnOptionsChanged(int) {
  optionsDirty_ = true;
  layoutDirty_ = true;
  ComputeGrid();
  ResetMenu(true);
  Reload();
}

// The cache loaded more days: the grid's days that were missing are gathered
// now; the days already gathered stay as they are (the cache had them).
void CView_Month::OnRangeChanged(int firstDay, int lastDay) {
  // Overlap test: a grid of days 100 to 141 and a loaded range of 130 to 160 overlap, so the view
  // reloads.
  if (firstDay <= GetLastDay() && lastDay >= GetFirstDay()) RequestLoadWhenVisible();
}

void CView_Month::OnEventsChanged() {
  if (Res().YesNo(u"Cal.ShowEvents", false)) Reload();
}

void CView_Month::OnTasksChanged() {
  if (Res().YesNo(u"Month.Tasks", true)) Reload();
}

// A date inside the grid only needs a redraw. Outside it, the grid is recomputed and its days
// loaded.
void CView_Month::OnDateChanged(double date) {
  const int day = static_cast<int>(std::floor(date));
  UpdateTitle();
  if (day >= GetFirstDay() && day <= GetLastDay()) {
    Redraw();
    return;
  }
  ComputeGrid();
  Redraw();
  RequestLoadWhenVisible();
}

void CView_Month::ForgetRequests() {
  // kNoGrid never equals a real grid start, so the next load asks the cache again.
  askedForGrid_ = kNoGrid;
  prefetchedGrid_ = kNoGrid;
}

// Forgets both the cache requests and the gathered days, so the whole grid is regathered.
void CView_Month::Reload() {
  UpdateTitle();
  ForgetRequests();
  forgetPending_ = true;
  RequestLoadWhenVisible();
  Redraw();
}

void CView_Month::OnFilterChanged() {
  filter_.Save();
  ResetMenu(true);
  Reload();
}

bool CView_Month::ScrollPreview(int lines) {
  bool moved = false;
  {
    plat::CriticalSectionGuard guard(DataLock());
    const std::uint32_t code = lines > 0 ? ui::scroll::LineDown : ui::scroll::LineUp;
    // The scroll call comes first in the expression, so every step runs even after moved becomes
    // true.
    for (int i = 0; i < std::abs(lines); ++i) moved = painter_.Preview().Scroll(static_cast<int>(code), 0) || moved;
  }
  // Redraws after the lock is released.
  if (moved) Redraw();
  return moved;
}

bool CView_Month::PagePreview() {
  bool moved = false;
  {
    plat::CriticalSectionGuard guard(DataLock());
    CItemListPainter& preview = painter_.Preview();
    // A page down that cannot move jumps back to the top instead.
    moved = preview.Scroll(static_cast<int>(ui::scroll::PageDown), 0) ||
            preview.Scroll(static_cast<int>(ui::scroll::Top), 0);
  }
  if (moved) Redraw();
  return moved;
}

void CView_Month::Redraw() {
  if (Handle()) ui::Invalidate(Handle(), nullptr, false);
}

std::u16string CView_Month::Title() const {
  return FormatDate(CurrentDate(), Res().TextOption(u"Month.TitleDate"), false, false);
}

void CView_Month::UpdateTitle() {
  const std::u16string title = Title();
  ShowTitle(title);
}

// Stores the value as decimal text; nothing is written without current settings.
void CView_Month::SetOption(const char16_t* key, std::uint32_t value) {
  if (CSettingsStore* s = CurrentSettings()) s->SetFromText(key, plat::PrintToString(u"%u", value));
}

// ---- Loading and painting ------------------------------------------------------

void CView_Month::RefreshLocked() {
  // Exchange clears the flag in the same step, so one refresh consumes it.
  if (optionsDirty_.exchange(false)) {
    painter_.SetOptions(ReadMonthOptions(Res()));
    layoutDirty_ = true;
  }
  // Layout needs the window's client size, so it waits until a window exists.
  if (Handle()) {
    const ui::Rect client = ui::ClientRect(Handle());
    const ui::Size screen = ui::ScreenSize();
    const MonthLayout& g = painter_.Geometry();
    const bool sizeChanged =
        !g.valid || client.Width() != painter_.LaidOutWidth() || client.Height() != painter_.LaidOutHeight();
    // Layout reruns when it was marked dirty or when the client size differs from the last one it
    // used.
    if (layoutDirty_.exchange(false) || sizeChanged) {
      MonthScreen s;
      s.width = client.Width();
      s.height = client.Height();
      s.screenWidth = screen.cx;
      s.screenHeight = screen.cy;
      painter_.Layout(s);
    }
  }
  // Keeps days_ aligned with the grid, even when layout was skipped.
  days_.SetFirstDay(GetFirstDay());
}

void CView_Month::LoadData() {
  // Painting returns false until the gathered days are ready.
  SetDataReady(false);
  const CViewResources& res = Res();
  const MonthServices services = Services();
  const int first = GetFirstDay();
  const int last = first + kMonthCells - 1;
  // The filter snapshot is taken before the lock; it is true when the time-based filter applies.
  const bool timeFilter = filter_.Snapshot(filterCopy_);
  int missing = 0;
  bool complete = true;
  {
    plat::CriticalSectionGuard guard(DataLock());
    RefreshLocked();
    // Forgets the gathered days once per Reload or item change, inside the lock.
    if (forgetPending_.exchange(false)) days_.ForgetAll();
    excluded_.Clear();
    // Categories the time filter excludes right now are passed to the gathering.
    if (timeFilter && services.categories) services.categories->ExcludedNow(excluded_);
    const MonthOptions month = ReadMonthOptions(res);
    const DayGatherOptions options = MonthGatherOptions(res, month, &excluded_, &filterCopy_);
    for (int day = first; day <= last; ++day) {
      // A newer request stops a load the load thread runs (a direct call runs whole).
      if (Started() && !LoadWanted()) {
        complete = false;
        break;
      }
      // Days already gathered stay as they are.
      if (days_.IsLoaded(day)) continue;
      CDayItems* slot = days_.Slot(day);
      if (!services.lists) {
        slot->Reset(day);  // no store: the days show without content
      } else if (services.lists->Appointments().IsDayLoaded(day)) {
        services.lists->GatherDay(day, *slot, options);
      } else {
        // Days the cache does not hold are counted and stay unloaded.
        ++missing;
        continue;
      }
      days_.MarkLoaded(day);
    }
    filter_.SetCategoriesInUse(CategoriesInUse());
    SetDataReady(true);
  }
  if (Handle()) ui::Invalidate(Handle(), nullptr, false);
  // An interrupted load or a missing store asks the cache for nothing.
  if (!complete || !services.lists) return;
  CAppointmentCache& cache = services.lists->Appointments();
  waiting_ = missing > 0;
  // Each grid asks once for its days and once for the weeks around them: the
  // cache's answer brings a load, which must not ask again when the cache
  // cannot hold them all (that would load without end).
  if (missing > 0) {
    // Exchange returns the previously asked grid; equal means this grid has already asked.
    if (askedForGrid_.exchange(first) != first)
      cache.RequestRange(first, last, services.rangeTarget, kMsgAppointmentsLoaded, 0);
  } else if (!cache.AreDaysLoaded(first - kPrefetchDays, last + kPrefetchDays, nullptr)) {
    if (prefetchedGrid_.exchange(first) != first)
      cache.RequestRange(first - kPrefetchDays, last + kPrefetchDays, services.rangeTarget,
                         kMsgAppointmentsLoaded, 0);
  }
}

bool CView_Month::Paint(gdi::Dc& dc) {
  // Not ready while a load is gathering.
  if (!DataReady()) return false;
  CViewDataGuard guard(DataLock());
  // A data lock that cannot be taken skips this paint.
  if (!guard) return false;
  RefreshLocked();
  const gdi::Rect area = dc.Bounds();
  if (area.IsEmpty()) return false;
  // Drawn off screen and copied in one blit, so a partly painted grid is never shown.
  gdi::Bitmap frame(area.Width(), area.Height());
  if (!frame.Valid()) return false;
  {
    // The scope ends the off-screen DC before the bitmap is blitted.
    gdi::Dc off(frame);
    painter_.Paint(off, days_, CurrentDate(), Today());
  }
  dc.Blit(gdi::Rect{0, 0, area.Width(), area.Height()}, frame, 0, 0);
  return true;
}

void CView_Month::OnSize(int, int, int) {
  // The next refresh compares sizes anyway; the flag forces the relayout.
  layoutDirty_ = true;
  Redraw();
}

// ---- Moving ---------------------------------------------------------------------

void CView_Month::MoveDate(int days, bool keyHeld) {
  if (days == 0) return;
  const double date = CurrentDate() + days;
  // Truncation drops any time of day.
  const int day = static_cast<int>(date);
  int first = GetFirstDay();
  const int before = first;
  // The grid moves by whole weeks, never by a month.
  while (day < first) first -= 7;
  while (day > first + kMonthCells - 1) first += 7;
  gridFirst_.store(first);
  SetFirstDayCache(first);
  // The date moves without notification, so no other view reacts to each step.
  SetCurrentDate(date, false);
  UpdateTitle();
  if (first != before) {
    if (keyHeld)
      loadDeferred_ = true;  // the key's release loads
    else
      RequestLoadWhenVisible();
  }
  Redraw();
}

void CView_Month::SwitchToToday() {
  ui::Post(MainWindow(), kMsgSwitchView, static_cast<std::uintptr_t>(ViewNumber(ViewId::kToday)), 0);
}

// ---- Input ----------------------------------------------------------------------

void CView_Month::OnKeyDown(std::uint32_t key, std::intptr_t) {
  switch (key) {
    // Up and Down move a week by the key message itself (a quick tap handled
    // after its release moves a week too).
    case ui::key::Left:
      MoveDate(-1, true);
      break;
    case ui::key::Right:
      MoveDate(1, true);
      break;
    case ui::key::Up:
      MoveDate(-7, true);
      break;
    case ui::key::Down:
      MoveDate(7, true);
      break;
    case ui::key::Return:
      SwitchToToday();
      break;
    default:
      return;
  }
  // Only handled keys are marked; other keys return before this.
  SetHandled(0);
}

void CView_Month::OnKeyUp(std::uint32_t key, std::intptr_t) {
  // Any key release resets the menu, even when the key is not handled.
  ResetMenu(false);
  switch (key) {
    case ui::key::Left:
    case ui::key::Right:
    case ui::key::Up:
    case ui::key::Down:
      // The grid shifted while the key was held: its days load now.
      if (!loadDeferred_) return;
      loadDeferred_ = false;
      UpdateTitle();
      RequestLoadWhenVisible();
      Redraw();
      break;
    case ui::key::Space:
      // Stores 0 when the preview is on and 1 when it is off, so each press toggles it.
      SetOption(u"Month.Preview", Res().YesNo(u"Month.Preview", true) ? 0 : 1);
      optionsDirty_ = true;
      Reload();
      break;
    case ui::key::Star:
    case 'W':
      // Star and W post the Today command to the main window.
      ui::Post(MainWindow(), ui::msg::Command, ui::MakeParam(kCmdShowToday, 0), 0);
      break;
    case ui::key::Hash:
    case 'X':
      // Hash and X post the Options command.
      ui::Post(MainWindow(), ui::msg::Command, ui::MakeParam(kCmdOptions, 0), 0);
      break;
    case ui::key::Digit0:
      PagePreview();
      break;
    default:
      return;
  }
  SetHandled(0);
}

void CView_Month::OnLButtonDown(std::uintptr_t, int x, int y, int, int) {
  ResetMenu(false);
  SetHandled(0);
  // Codes: -2 for a press in the preview, -1 for none, otherwise the cell index from CellAt, which
  // may also be -1.
  pressedCell_ = -1;
  CViewDataGuard guard(DataLock());
  if (!guard) return;
  const MonthLayout& g = painter_.Geometry();
  if (!g.valid) return;
  if (painter_.Options().preview && g.preview.Contains(x, y))
    pressedCell_ = -2;
  else
    pressedCell_ = g.CellAt(x, y);
}

void CView_Month::OnLButtonUp(std::uintptr_t, int x, int y, int, int) {
  SetHandled(0);
  const int pressed = pressedCell_;
  pressedCell_ = -1;
  // Only a release that follows a recorded press acts.
  if (pressed == -1) return;
  int cell = -1;
  bool inPreview = false;
  bool preview = false;
  {
    CViewDataGuard guard(DataLock());
    if (!guard) return;
    const MonthLayout& g = painter_.Geometry();
    preview = painter_.Options().preview;
    inPreview = preview && g.preview.Contains(x, y);
    cell = g.CellAt(x, y);
  }
  if (pressed == -2) {
    // A press in the preview opens the Today view only when released in the preview.
    if (inPreview) SwitchToToday();
    return;
  }
  // Press and release must land on the same cell.
  if (cell < 0 || cell != pressed) return;
  const int day = GetFirstDay() + cell;
  // Without a preview, or on a smartphone, a tap opens the Today view for the tapped day.
  if (!preview || plat::device::Current().IsSmartphone()) {
    SetCurrentDate(day, false);
    SwitchToToday();
    return;
  }
  // Tapping the already selected day opens Today; any other day only becomes selected.
  if (day == static_cast<int>(CurrentDate())) {
    SwitchToToday();
    return;
  }
  SetCurrentDate(day, false);
  UpdateTitle();
  Redraw();
}

std::intptr_t CView_Month::OnMessage(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  const std::intptr_t result = CView::OnMessage(message, wparam, lparam);
  // Messages the base class handled are not treated again.
  if (handled_) return result;
  switch (message) {
    case kMsgViewPageForward:
      // Page forward and back move a month and notify.
      SetCurrentDate(NextMonth(CurrentDate()), true);
      break;
    case kMsgViewPageBack:
      SetCurrentDate(PreviousMonth(CurrentDate()), true);
      break;
    case kMsgColoursReloaded:
      Reload();
      break;
    case ui::msg::MouseWheel:
      // A week a notch, as the Up and Down keys move.
      MoveDate(-7 * ui::WheelNotches(wparam), true);
      break;
    default:
      // Unhandled messages return 0 without being marked handled.
      return 0;
  }
  SetHandled(0);
  return 0;
}

// ---- Menus and commands ------------------------------------------------------------

std::vector<std::u16string> CView_Month::CategoriesInUse() {
  std::vector<std::u16string> out;
  CViewDataGuard guard(DataLock());
  if (!guard) return out;
  CCategoryItemsVariable used;
  // Tasks count only when the Month.Tasks option is on.
  const unsigned kinds = kGatherAppointments | (Res().YesNo(u"Month.Tasks", true) ? kGatherTasks : 0);
  for (int day = days_.FirstDay(); day <= days_.LastDay(); ++day)
    if (const CDayItems* items = days_.Find(day)) items->CollectCategories(used, true, kinds, nullptr);
  used.SortByName();
  // At most the first four category names, in name order.
  for (int i = 0; i < used.Count() && out.size() < 4; ++i) out.emplace_back(used.Name(i));
  return out;
}

ui::MenuPtr CView_Month::BuildFullMenu() {
  const CViewResources& res = Res();
  auto menu = ui::Menu::Make();
  const ui::Size screen = ui::ScreenSize();
  // Wider-than-tall screens group the New items in a submenu; others list them at the top level.
  if (screen.cx > screen.cy) {
    auto newMenu = ui::Menu::Make();
    newMenu->Append(kCmdNewAppointment, Str(2408, u"Appointment"));
    newMenu->Append(kCmdNewTask, Str(2409, u"Task"));
    menu->AppendSubmenu(Str(418, u"New"), newMenu);
  } else {
    menu->Append(kCmdNewAppointment, Str(480, u"New Appointment"));
    menu->Append(kCmdNewTask, Str(481, u"New Task"));
  }
  auto display = ui::Menu::Make();
  display->Append(kCmdMonthPreview, Str(13011, u"Preview"),
                  res.YesNo(u"Month.Preview", true) ? ui::menuflag::Checked : 0);
  display->AppendSeparator();
  const MonthDisplay current = ReadMonthOptions(res).display;
  for (MonthDisplay d : kMenuOrder) {
    // Text lines only on dense screens.
    if (d == MonthDisplay::kText && res.dpiY <= 131) continue;
    const DisplayEntry& e = kDisplays[static_cast<int>(d)];
    // The entry for the stored display is checked.
    display->Append(e.command, Str(e.stringId, e.text), d == current ? ui::menuflag::Checked : 0);
  }
  menu->AppendSubmenu(Str(13007, u"Display"), display);
  menu->Append(kCmdShowToday, Str(1700, u"Today"));
  menu->Append(kCmdPickDate, Str(1701, u"Go to Date"));

  // The filter appends its own entries after the navigation items.
  filter_.AppendMenu(*menu, res, Services().categories);
  return menu;
}

void CView_Month::FilterCommand(int commandId) {
  // Only a command the filter accepts saves the filter and reloads.
  if (filter_.Handle(Res(), commandId)) OnFilterChanged();
}

void CView_Month::OnCommand(int commandId, WindowId control, int code) {
  ResetMenu(false);
  CView::OnCommand(commandId, control, code);
  if (handled_) return;
  MonthDisplay display;
  // Display commands come first, then filter commands, then the remaining commands.
  if (MonthDisplayOfCommand(commandId, display)) {
    // Stores the enum's numeric value as the Month.Display setting.
    SetOption(u"Month.Display", static_cast<std::uint32_t>(display));
    OnOptionsChanged(0);
    SetHandled(0);
    return;
  }
  if (CCalendarFilter::IsFilterCommand(commandId)) {
    FilterCommand(commandId);
    SetHandled(0);
    return;
  }
  switch (commandId) {
    case kCmdMonthPreview:
      SetOption(u"Month.Preview", Res().YesNo(u"Month.Preview", true) ? 0 : 1);
      optionsDirty_ = true;
      Reload();
      break;
    case kCmdChooseCategories:
      // The view's name goes to the chooser; the filter reloads only when a choice is made.
      if (filter_.Choose(Handle(), std::u16string(GetName().View()))) OnFilterChanged();
      break;
    default:
      return;
  }
  SetHandled(0);
}
