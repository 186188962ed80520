/*
 * Runs the Today view: one day's list of items below a band that carries the day's hourly status
 * bar. LoadData, on the load thread, gathers the shown day into day_ and rebuilds rows_ for the
 * list under DataLock(). Paint draws only the band and uses day_ only when the data is ready and
 * the lock is free. Window-thread handlers take the lock through CViewDataGuard and give up when
 * it is busy. Arrow keys move the date but defer range registration and loading until the key is
 * released. Completing a task marks its row at once, then posts kMsgTaskCompletion to the view,
 * whose handler writes the task to the store.
 */
#include "views/TodayView.h"

#include <algorithm>
#include <cmath>

#include "base/CommandIds.h"
#include "base/FontSet.h"
#include "base/Log.h"
#include "pim/AppointmentCache.h"
#include "pim/CategoryRegistry.h"
#include "pim/PimLists.h"
#include "platform/threads/CriticalSection.h"
#include "platform/window/Messages.h"
#include "settings/SettingsStore.h"
#include "views/CalendarFilter.h"
#include "views/DateTimeFormat.h"
#include "views/DayViewOptions.h"
#include "views/HourlyStatusBar.h"
#include "views/ServiceSlot.h"
#include "views/ViewDataGuard.h"
#include "views/ViewManager.h"
#include "views/ViewResources.h"

namespace ui = plat::ui;
namespace gdi = plat::gdi;

namespace {

// Every Today view shares this slot: SetServices writes it, and each use takes its own copy
// through Services().
ServiceSlot<AgendaServices> g_services;

AgendaServices Services() { return g_services.Get(); }

// The process-wide resources, read only: the application fills them before
// any view runs (a view writing them here would race its own threads).
const CViewResources& Res() { return ViewResources(); }

std::u16string Str(std::uint32_t id, const char16_t* fallback) { return Res().Text(id, fallback); }


// The days the appointment cache keeps around the shown day.
constexpr int kRangeBefore = 3;
// For shown day d the cache is asked for days d-3 through d+7; for example, day 100 requests 97 to
// 107. RegisterRange and OnRangeChanged both use this span.
constexpr int kRangeAfter = 7;

// The line height of the band's font (9 points, bold).
int BandLineHeight(const CViewResources& res) {
  int lineHeight = 0;
  // The shared item font set reports the line height through lineHeight. With no font set, or a
  // zero height, the font is made here instead.
  if (CFontSet* fonts = ItemFontSet()) fonts->GetFont(9, CFontSet::kStyleAlwaysBold, &lineHeight);
  if (lineHeight > 0) return lineHeight;
  gdi::FontDesc desc;
  // This converts 9 points to pixels, and the +36 (half of 72) rounds to nearest: at 96 dpi,
  // 900/72 gives 12, so the height is -12.
  desc.height = -(res.dpiY * 9 + 36) / 72;
  desc.weight = gdi::kFontWeightBold;
  const gdi::FontPtr font = gdi::Font::Create(desc);
  return font ? font->Metrics().height : res.ScaleY(12);
}

// The list options are read fresh from the resources on each load, so option changes take effect
// on the next LoadData. The list never draws its own timeline, always shows due and location
// lines, and caps items at 6 lines.
ListDisplayOptions TodayDisplayOptions(const CViewResources& res) {
  ListDisplayOptions o;
  o.compressed = res.YesNo(u"Today.Compressed", false);
  o.wrapAppointments = res.YesNo(u"Today.WrapAppts", true);
  o.wrapTasks = res.YesNo(u"Today.WrapTasks", true);
  o.timeline = false;
  o.taskDueLine = true;
  o.locationLine = true;
  o.indicatorColors = static_cast<int>(res.Number(u"App.IndicatorColors", 0));
  o.priorityIcons = res.YesNo(u"Icon.Priority", true);
  o.maxLines = 6;
  const int textSize = static_cast<int>(res.Number(u"Today.TextSize", 8));
  if (CFontSet* fonts = ItemFontSet()) {
    // The text font uses style 1 when Today.TextBold is set and 0 otherwise; plainTextFont always
    // uses style 0 at the same size. Without an item font set, both fonts stay unset.
    o.textFont = fonts->GetFont(textSize, res.YesNo(u"Today.TextBold", false) ? 1 : 0);
    o.plainTextFont = fonts->GetFont(textSize, 0);
  }
  LoadListColours(res, o);
  return o;
}

}  // namespace

// InitIdentity runs here, so the view has its identity before any Activate.
CView_Today::CView_Today() : list_(nullptr) { InitIdentity(); }

CView_Today::~CView_Today() { Stop(); }

void CView_Today::SetServices(const AgendaServices& services) { g_services.Set(services); }

void CView_Today::InitIdentity() {
  SetIdentity({ViewId::kToday, 7, 4, 202, 1303, 1323, u"DM:Today", u"Today View"});
}

bool CView_Today::Activate(WindowId parent) {
  // Handle() is null only before the base Activate first creates the window, so first guards the
  // one-time setup: loading the filter and creating the list child.
  const bool first = !Handle();
  if (!CView::Activate(parent)) return false;
  if (first) {
    filter_.Load(Res());
    // The list starts at 10 by 10; the OnSize call below places it under the band.
    if (!list_.Create(this, ui::style::Child | ui::style::Visible, 0, 0, 0, 10, 10, Handle(), kListId))
      return false;
    // Opening a row from the list, and its hold menu, go through the same OpenRow and item
    // commands that the view's own keys and menus use.
    list_.SetOpenHandler([this](ListRow& row) { OpenRow(row); });
    list_.SetHoldMenu([this](const ListRow* row) { return commands_.MenuFor(row); });
  }
  if (filter_.TimeActive()) filter_.Save();
  ResetMenu(true);
  RegisterRange();
  UpdateTitle();
  FitToParent(true);
  const ui::Rect client = ui::ClientRect(Handle());
  // OnSize runs directly with the current client size, so band and list are laid out whether or
  // not fitting sent a size message.
  OnSize(0, client.Width(), client.Height());
  ui::Show(Handle(), true);
  RequestLoad();
  return true;
}

int CView_Today::GetFirstDay() {
  const CViewManager* m = Manager();
  const double own = ownDate_.load();
  // The manager's date is used when there is a manager. Without one, ownDate_ is used, or Today()
  // while it is still 0. floor drops the time of day: 45000.75 gives day 45000.
  const int day = static_cast<int>(std::floor(m ? m->CurrentDate() : (own ? own : Today())));
  SetFirstDayCache(day);
  return day;
}

// The view shows a single day, so the last day equals the first.
int CView_Today::GetLastDay() { return GetFirstDay(); }

void CView_Today::GetCategoryFilter(CCategoryItemsBase& out, bool& noCategories) {
  filter_.Get(Res(), out, noCategories);
}

void CView_Today::SetCategoryFilter(const CCategoryItemsBase& set, bool noCategories) {
  filter_.Set(set, noCategories);
}

void CView_Today::GetNewAppointmentTimes(double& start, double& end, double) {
  double rowDate = NoDate;
  {
    CViewDataGuard guard(DataLock());
    if (guard) {
      const ListRow* row = list_.Painter().Selected();
      // A selected row may supply follow-up times directly; otherwise its date is used.
      if (AppointmentFollowUpTimes(row, start, end)) return;
      if (row) rowDate = row->date;
    }
  }
  // With no row, or a busy lock, the current time of day is added to the shown day: day 45000 at
  // 18:00 gives 45000.75. The hint date is ignored.
  CView::GetNewAppointmentTimes(start, end,
                                rowDate == NoDate ? GetFirstDay() + (Now() - std::floor(Now())) : rowDate);
}

void CView_Today::GetNewTaskDates(double& start, double& due) {
  double date = NoDate;
  {
    CViewDataGuard guard(DataLock());
    if (guard) date = list_.Painter().SelectedDate();
  }
  // Start and due both become the selected row's date, or the shown day when there is no row or
  // the lock was busy.
  start = due = (date == NoDate ? static_cast<double>(GetFirstDay()) : date);
}

void CView_Today::RequestLoadWhenVisible() {
  // Marking the data not ready makes Paint draw the band without items. A hidden view loads only
  // once Activate requests a load again.
  SetDataReady(false);
  if (Handle() && ui::IsVisible(Handle())) RequestLoad();
}

void CView_Today::OnItemChanged(int, std::uint32_t itemId, std::uint32_t change) {
  {
    CViewDataGuard guard(DataLock());
    // An item the user just made is selected once the list has it.
    if (guard && change == plat::store::kMsgCreatedLocal && itemId != 0)
      list_.Painter().ForgetSelection(itemId);
    else if (guard)
      list_.Painter().RememberSelection(true);
  }
  RequestLoadWhenVisible();
}

void CView_Today::OnOptionsChanged(int) {
  if (Handle()) {
    const ui::Rect client = ui::ClientRect(Handle());
    // Options can change the band's height (Today.Timeline, its font), so the layout is redone
    // before the reload.
    OnSize(0, client.Width(), client.Height());
  }
  Reload();
}

void CView_Today::OnRangeChanged(int firstDay, int lastDay) {
  const int day = GetFirstDay();
  // A loaded range that covers the shown day reloads it. Otherwise, if the days around the shown
  // day are not all loaded, they are requested again.
  if (firstDay <= day && lastDay >= day) {
    Reload();
    return;
  }
  const AgendaServices s = Services();
  if (s.lists && !s.lists->Appointments().AreDaysLoaded(day - kRangeBefore, day + kRangeAfter, nullptr))
    s.lists->Appointments().RequestRange(day - kRangeBefore, day + kRangeAfter, s.rangeTarget,
                                         kMsgAppointmentsLoaded, 0);
}

void CView_Today::OnEventsChanged() {
  // Event changes reload only while Cal.ShowEvents is on; task changes below reload only while
  // Today.Tasks is on.
  if (Res().YesNo(u"Cal.ShowEvents", false)) Reload();
}

void CView_Today::OnTasksChanged() {
  if (Res().YesNo(u"Today.Tasks", true)) Reload();
}

void CView_Today::OnDateChanged(double) {
  {
    // The old day's rows go at once (the painter must not show them under
    // the new date). A load holding the lock rebuilds them itself.
    CViewDataGuard guard(DataLock());
    if (guard) {
      SetDataReady(false);
      rows_.Clear();
      list_.Painter().SetRows(&rows_, nullptr);
    }
  }
  UpdateTitle();
  Redraw();
  if (keyHeld_) return;  // the key's release registers and loads
  RegisterRange();
  RequestLoadWhenVisible();
}

void CView_Today::Reload() {
  {
    CViewDataGuard guard(DataLock());
    // The selection is remembered only when the lock is free; the title and the load request
    // follow either way.
    if (guard) list_.Painter().RememberSelection(false);
  }
  UpdateTitle();
  RequestLoadWhenVisible();
}

void CView_Today::OnFilterChanged() {
  // The filter is saved and the menu reset before the reload, so the next menu reflects the new
  // filter.
  filter_.Save();
  ResetMenu(false);
  Reload();
}

void CView_Today::Redraw() {
  // Both windows are invalidated: the view paints the band, and the list child paints the rows.
  if (Handle()) ui::Invalidate(Handle(), nullptr, false);
  if (list_.Handle()) ui::Invalidate(list_.Handle(), nullptr, false);
}

std::u16string CView_Today::Title() {
  const int day = GetFirstDay();
  std::u16string title = MediumDate(day);
  const ui::Size screen = ui::ScreenSize();
  // On a landscape screen, the title for today also carries the current time after two spaces.
  if (screen.cx > screen.cy && day == static_cast<int>(std::floor(Today())))
    title += u"  " + TimeText(Now(), false);
  return title;
}

void CView_Today::UpdateTitle() {
  const std::u16string title = Title();
  ShowTitle(title);
}

void CView_Today::RegisterRange() {
  const AgendaServices s = Services();
  const int day = GetFirstDay();
  // Without lists, nothing is requested; the cache is told to notify s.rangeTarget with
  // kMsgAppointmentsLoaded.
  if (s.lists)
    s.lists->Appointments().RequestRange(day - kRangeBefore, day + kRangeAfter, s.rangeTarget,
                                         kMsgAppointmentsLoaded, 0);
}

// ---- Layout, loading and painting ---------------------------------------------------

gdi::Rect CView_Today::Band() {
  // The band is copied under bandLock_ because OnSize writes it on the window thread while Paint
  // reads it on the paint thread.
  std::lock_guard lock(bandLock_);
  return band_;
}

void CView_Today::LayOutBand(int width, int) {
  const CViewResources& res = Res();
  gdi::Rect band{0, 0, 0, 0};
  // With the timeline off, or zero width, the band stays empty and the list takes the whole client
  // area.
  if (res.YesNo(u"Today.Timeline", true) && width > 0) {
    // One row of the bar's font, 3 pixels above and below it, one bottom line.
    const int height = 1 + BandLineHeight(res) + 2 * res.ScaleY(3);
    // For example, a 12-pixel line with 3-pixel padding gives 1 + 12 + 6 = 19 pixels.
    band = gdi::Rect{0, 0, width, height};
  }
  // The rectangle is computed outside the lock and only stored under it, so the paint thread never
  // waits for the measuring.
  std::lock_guard lock(bandLock_);
  band_ = band;
}

void CView_Today::OnSize(int, int width, int height) {
  LayOutBand(width, height);
  const gdi::Rect band = Band();
  if (list_.Handle())
    ui::Place(list_.Handle(), ui::Rect{0, band.bottom, width, std::max<int>(band.bottom, height)});
}

void CView_Today::OnSetFocus(WindowId) {
  // Focus passes to the list child, and the title is refreshed on each focus gain.
  UpdateTitle();
  if (list_.Handle()) ui::SetFocusTo(list_.Handle());
}

void CView_Today::LoadData() {
  // Marking the data not ready first keeps Paint from reading day_ while it is being replaced.
  SetDataReady(false);
  const CViewResources& res = Res();
  const AgendaServices services = Services();
  const int day = GetFirstDay();
  // The own category set is copied before DataLock() is taken, so the filter's lock is never held
  // together with it. The returned flag says whether the time filter applies.
  const bool timeFilter = filter_.Snapshot(filterCopy_);
  {
    // Unlike the window thread's guards, this one waits, and it holds the lock for the whole
    // rebuild so no reader sees rows_ half built.
    plat::CriticalSectionGuard guard(DataLock());
    excluded_.Clear();
    // excluded_ is refilled on every load with the categories the time filter excludes at this
    // moment.
    if (timeFilter && services.categories) services.categories->ExcludedNow(excluded_);
    const DayGatherOptions options = DayViewGatherOptions(res, u"Today.", &excluded_, &filterCopy_);
    rows_.Clear();
    if (services.lists)
      services.lists->GatherDay(day, day_, options);
    else
      day_.Reset(day);
    rows_.MergeDay(day_, false, true);
    const ListDisplayOptions display = TodayDisplayOptions(res);
    list_.Painter().SetRows(&rows_, &display);
    // The filter menu offers the categories used on this day; CategoriesInUse reads day_, so it
    // must run under the lock.
    filter_.SetCategoriesInUse(CategoriesInUse());
    SetDataReady(true);
    if (list_.Handle()) list_.Painter().Layout(kLayoutRemembered, 0, 0);
  }
  // Redrawing after the lock is released lets the paint thread take it for the band.
  Redraw();
}

bool CView_Today::Paint(gdi::Dc& dc) {
  const gdi::Rect band = Band();
  // Only the band is painted here; the list child paints itself. An empty band means the timeline
  // is off.
  if (band.IsEmpty()) return true;
  const CViewResources& res = Res();
  dc.FillRect(band, res.Colour(u"List.Header"));
  const int pixel = res.ScaleY(1);
  dc.FillRect(gdi::Rect{band.left, band.bottom - 1, band.right, band.bottom}, gdi::kBlack);
  int bottom = band.bottom - 1;
  // When one scaled pixel is more than one device pixel, the bottom line gets a second row and the
  // bar's bottom moves up by one more. For example, ScaleY(1) = 2 gives a 2-pixel line.
  if (pixel > 1) {
    dc.FillRect(gdi::Rect{band.left, band.bottom - 2, band.right, band.bottom - 1}, gdi::kBlack);
    --bottom;
  }
  const int inset = res.ScaleX(2);
  // The bar sits 2 scaled pixels inside the band on each side, above the bottom line.
  const gdi::Rect bar{band.left + inset, band.top + res.ScaleY(2), band.right - inset,
                      bottom - res.ScaleY(2)};
  const StatusBarSettings settings = LoadStatusBarSettings(res);
  // Items are drawn only when the data is ready and the lock is free. Otherwise the bar is drawn
  // without a day, so painting never waits for a load.
  if (DataReady()) {
    CViewDataGuard guard(DataLock());
    if (guard) {
      DrawHourlyStatus(settings, dc, bar, &day_);
      return true;
    }
  }
  DrawHourlyStatus(settings, dc, bar, nullptr);
  return true;
}

// ---- Moving and input ---------------------------------------------------------------

void CView_Today::MoveDate(int days, bool keyHeld) {
  // A zero move changes nothing and leaves keyHeld_ as it was.
  if (days == 0) return;
  keyHeld_ = keyHeld;
  CViewManager* m = Manager();
  if (!m) {
    // Without a manager, the view keeps its own date: 0 means it has never moved, so the first
    // move counts from Today().
    const double own = ownDate_.load();
    ownDate_.store((own ? own : Today()) + days);
    OnDateChanged(ownDate_.load());
  } else {
    m->MoveDate(days);
    if (m->CurrentView() != this) OnDateChanged(m->CurrentDate());
  }
  UpdateTitle();
}

void CView_Today::OnKeyDown(std::uint32_t key, std::intptr_t) {
  switch (key) {
    case ui::key::Star:
    case 'W':
    case ui::key::Space:
      // Star, W and Space post the show-today command to the main window; Hash and X post the
      // options command.
      ui::Post(MainWindow(), ui::msg::Command, ui::MakeParam(kCmdShowToday, 0), 0);
      break;
    case ui::key::Hash:
    case 'X':
      ui::Post(MainWindow(), ui::msg::Command, ui::MakeParam(kCmdOptions, 0), 0);
      break;
    case ui::key::Return:
      OpenSelected();
      break;
    case ui::key::Left:
      // Left and Right move one day with keyHeld set, so OnDateChanged skips registering and
      // loading until OnKeyUp.
      MoveDate(-1, true);
      break;
    case ui::key::Right:
      MoveDate(1, true);
      break;
    case ui::key::Up:
    case ui::key::Down: {
      CViewDataGuard guard(DataLock());
      // The selection moves only when the lock is free; a busy lock drops the key, but the key is
      // still marked handled.
      if (!guard) break;
      if (key == ui::key::Up)
        list_.Painter().SelectPrevious();
      else
        list_.Painter().SelectNext();
      if (list_.Handle()) ui::Invalidate(list_.Handle(), nullptr, false);
      break;
    }
    default:
      // Other keys return without SetHandled and stay unhandled here.
      return;
  }
  SetHandled(0);
}

void CView_Today::OnKeyUp(std::uint32_t key, std::intptr_t) {
  // Every key release resets the menu, not only arrow releases.
  ResetMenu(false);
  if (key != ui::key::Left && key != ui::key::Right) return;
  const bool held = keyHeld_;
  keyHeld_ = false;
  Redraw();
  // held is false after a move by page message, since MoveDate was given false. So only the
  // release of a held arrow registers the range and loads.
  if (!held) return;
  RegisterRange();
  RequestLoadWhenVisible();
  SetHandled(0);
}

void CView_Today::OpenSelected() {
  std::optional<ListRow> row;
  {
    CViewDataGuard guard(DataLock());
    if (!guard) return;
    // The row is copied under the lock and opened after the lock is released, so the open hook
    // never runs while DataLock() is held.
    if (const ListRow* selected = list_.Painter().Selected()) row = *selected;
  }
  if (row) OpenRow(*row);
}

void CView_Today::OpenRow(const ListRow& row) {
  const AgendaServices s = Services();
  const std::uint32_t id = row.ItemId();
  const double date = row.date;
  switch (row.rowType) {
    case kRowHeader:
      // A header row opens the date picker.
      ui::Post(MainWindow(), ui::msg::Command, ui::MakeParam(kCmdPickDate, 0), 0);
      break;
    case kRowAppointment: {
      double start = date, end = date;
      // An appointment opens with its shown occurrence's times; when none is found, start and end
      // are the row's date.
      if (!ShownOccurrence(s.lists, id, date, start, end)) start = end = date;
      if (s.openItem) s.openItem(plat::store::ItemKind::kAppointment, id, start, end);
      break;
    }
    case kRowTask:
      if (s.openItem) s.openItem(plat::store::ItemKind::kTask, id, date, date);
      break;
    case kRowEvent:
      // Event rows open as a contact item.
      if (s.openItem) s.openItem(plat::store::ItemKind::kContact, id, date, date);
      break;
    default:
      break;
  }
}

std::intptr_t CView_Today::OnMessage(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  const std::intptr_t result = CView::OnMessage(message, wparam, lparam);
  // The base class sees the message first, and a message it handled is not looked at again.
  if (handled_) return result;
  switch (message) {
    // CompleteSelectedTask posts this message with the task id in wparam and the new state in
    // lparam (nonzero means complete). The store write happens here, outside DataLock().
    case kMsgTaskCompletion: {
      const AgendaServices s = Services();
      if (wparam != 0 && s.connection)
        COutlookMobileTask::SetTaskComplete(s.connection, static_cast<std::uint32_t>(wparam), lparam ? 1 : 0);
      break;
    }
    case kMsgViewPageForward:
      MoveDate(1, false);
      break;
    case kMsgViewPageBack:
      MoveDate(-1, false);
      break;
    case kMsgViewPickDate:
      ui::Post(MainWindow(), ui::msg::Command, ui::MakeParam(kCmdPickDate, 0), 0);
      break;
    case kMsgColoursReloaded:
      Reload();
      break;
    default:
      // Unknown messages return 0 and are not marked handled.
      return 0;
  }
  SetHandled(0);
  return 0;
}

// ---- Menus and commands ------------------------------------------------------------

std::vector<std::u16string> CView_Today::CategoriesInUse() {
  CCategoryItemsVariable used;
  // The categories come from the day's appointments, plus its tasks when Today.Tasks is on. They
  // are sorted by name and only the first four are kept.
  const unsigned kinds = kGatherAppointments | (Res().YesNo(u"Today.Tasks", true) ? kGatherTasks : 0);
  day_.CollectCategories(used, true, kinds, nullptr);
  used.SortByName();
  std::vector<std::u16string> out;
  for (int i = 0; i < used.Count() && out.size() < 4; ++i) out.emplace_back(used.Name(i));
  return out;
}

ui::MenuPtr CView_Today::BuildItemMenu() {
  CViewDataGuard guard(DataLock());
  // A busy lock gives an empty menu: OnContextMenu then shows nothing, and BuildFullMenu grays the
  // Item submenu.
  if (!guard) return ui::Menu::Make();
  return commands_.MenuFor(list_.Painter().Selected());
}

ItemTarget CView_Today::SelectedTarget() {
  CViewDataGuard guard(DataLock());
  // With the lock busy, the target is the one the item commands kept from the last menu they
  // built.
  return guard ? ItemTarget::Of(list_.Painter().Selected()) : commands_.MenuTarget();
}

void CView_Today::OnContextMenu(WindowId, int x, int y, int, int, bool) {
  auto menu = BuildItemMenu();
  if (menu->Count() > 0) ui::TrackPopup(menu, 0, x, y, Handle());
  SetHandled(0);
}

ui::MenuPtr CView_Today::BuildFullMenu() {
  const CViewResources& res = Res();
  auto menu = ui::Menu::Make();
  const ui::Size screen = ui::ScreenSize();
  // In landscape, New Appointment and New Task go into a New submenu; in portrait they are listed
  // at the top level.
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
    if (guard) taskSelected = list_.Painter().SelectedKind() == kRowTask;
  }
  // Complete is grayed unless a task row is selected and the lock was free.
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

void CView_Today::FilterCommand(int commandId) {
  // Handle reports whether the command changed the filter; only then is the filter saved and the
  // view reloaded.
  if (filter_.Handle(Res(), commandId)) OnFilterChanged();
}

void CView_Today::OnCommand(int commandId, WindowId control, int code) {
  ResetMenu(false);
  // The base class gets the command first, after the menu is reset.
  CView::OnCommand(commandId, control, code);
  if (handled_) return;
  if (CCalendarFilter::IsFilterCommand(commandId)) {
    FilterCommand(commandId);
    SetHandled(0);
    return;
  }
  switch (commandId) {
    case kCmdToggleComplete:
      CompleteSelectedTask();
      break;
    case kCmdChooseCategories:
      if (filter_.Choose(Handle(), std::u16string(GetName().View()))) OnFilterChanged();
      break;
    default:
      // Other commands go to the item commands with the selected target; a command they do not run
      // returns unhandled.
      if (!commands_.Run(commandId, SelectedTarget(), Services(), Handle())) return;
      break;
  }
  SetHandled(0);
}

void CView_Today::CompleteSelectedTask() {
  std::uint32_t id = 0;
  int state = -1;
  {
    CViewDataGuard guard(DataLock());
    if (!guard) return;
    ListRow* row = list_.Painter().Selected();
    if (!row || row->rowType != kRowTask) return;
    // The row is marked at once so the list shows the change. Only a state of 0 or more is posted.
    state = SetRowTaskComplete(*row, Now());
    id = row->ItemId();
  }
  Redraw();
  // The store write is posted to the view itself and runs in OnMessage, after the lock is released
  // and the list redrawn.
  if (state >= 0 && id != 0 && Handle()) ui::Post(Handle(), kMsgTaskCompletion, id, state);
}
