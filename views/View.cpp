/*
 * Implements the shared base of the views: application-wide hooks kept under one mutex, identity,
 * menus, navigation bar and title handling, and two worker threads that rebuild and draw each
 * view. The view and both threads share one Workers block through shared_ptr, so its events, flags
 * and lock stay alive while a thread runs. RequestLoad and RequestPaint do nothing until Start
 * succeeds. Stop sets stopping first, so no new request is accepted, then signals quit and joins.
 * Each load ends by posting kMsgViewLoadEnded to the view's window, where OnMessage updates the
 * filter icon, and by releasing any paint that deferred to it.
 */
#include "views/View.h"

#include <cmath>
#include <mutex>

#include "base/Language.h"
#include "base/Log.h"
#include "base/StringIds.h"
#include "platform/controls/Menu.h"
#include "platform/time/Clock.h"
#include "settings/SettingsStore.h"
#include "platform/controls/SoftKeyBar.h"
#include "platform/device/Device.h"
#include "views/DateTimeFormat.h"
#include "views/NavBar.h"
#include "views/SoftKeyMenu.h"
#include "views/ViewManager.h"
#include "views/ViewResources.h"

namespace ui = plat::ui;

namespace {

// Guards the icon loader, the command handler and the program title. Readers copy a hook out under
// the lock and call it after releasing the lock.
std::mutex g_hooksLock;
CView::IconLoader g_iconLoader;
AppCommandHandler g_appCommands;
// Kept atomic so readers need no lock.
std::atomic<std::uint32_t> g_mainWindow{0};
std::u16string g_programTitle = u"Daymire";  // guarded by g_hooksLock

// Icon sizes in ascending order. GetIcon takes the first entry not smaller than the request, and
// iconCache_ has one slot per entry.
constexpr int kIconSizes[5] = {16, 22, 32, 44, 64};

}  // namespace

// The three events are manual-reset, so each thread resets the event it woke on. A thread sets
// loadRequested or paintRequested true as it starts a step; a new request or Stop clears it, which
// is how LoadWanted and PaintWanted tell a running step that it is outdated. window holds 0 when
// there is nothing to draw on.
struct CView::Workers {
  plat::CriticalSection section;
  plat::Thread loadThread;
  plat::Thread paintThread;
  plat::Event paint;
  plat::Event load;
  plat::Event quit;
  std::atomic<bool> loading{false};
  std::atomic<bool> loadRequested{false};
  std::atomic<bool> painting{false};
  std::atomic<bool> paintRequested{false};
  std::atomic<bool> paintAfterLoad{false};
  std::atomic<bool> started{false};
  std::atomic<bool> stopping{false};
  std::atomic<std::uint32_t> window{0};
  std::atomic<int> loads{0};
  std::atomic<int> paints{0};
  std::atomic<int> skipped{0};
};

void CView::SetIconLoader(IconLoader loader) {
  std::lock_guard lock(g_hooksLock);
  g_iconLoader = std::move(loader);
}

void CView::SetAppCommandHandler(AppCommandHandler handler) {
  std::lock_guard lock(g_hooksLock);
  g_appCommands = std::move(handler);
}

void CView::SetProgramTitle(const std::u16string& title) {
  std::lock_guard lock(g_hooksLock);
  g_programTitle = title;
}

std::u16string CView::ProgramTitle() {
  std::lock_guard lock(g_hooksLock);
  return g_programTitle;
}

void CView::SetMainWindow(WindowId mainWindow) { g_mainWindow.store(mainWindow.value); }
CView::WindowId CView::MainWindow() { return WindowId{g_mainWindow.load()}; }

// No threads are made here; Start makes them.
CView::CView() : workers_(std::make_shared<Workers>()) {}

CView::~CView() {
  if (!Stop()) {
    // A thread still runs inside this view: its owner should have kept the
    // view alive. Freeing the data under it is not an option, so wait.
    LogText(u"View threads did not end; waiting for them.");
    workers_->loadThread.Join(plat::kInfinite);
    workers_->paintThread.Join(plat::kInfinite);
  }
  // By this point both threads have ended (Stop returned true or the joins waited without limit),
  // so no paint reaches a window being destroyed.
  if (window_ && !attached_) ui::Destroy(window_);  // OnDestroy of this class runs here
}

// ---- Worker threads ----------------------------------------------------------------

void CView::LoadThreadMain(std::shared_ptr<Workers> w, CView* view) {
  // WaitAny gives the index of the signalled event. 0 means load, and anything else ends the loop;
  // stopping is checked as well in case both events are set.
  for (;;) {
    const int which = plat::WaitAny({w->load, w->quit});
    if (which != 0 || w->stopping.load()) break;
    // The event is reset before the work, so a RequestLoad made during LoadData sets it again and
    // causes one more pass instead of being lost.
    w->load.Reset();
    w->loading.store(true);
    // Marks this pass as the newest one; a RequestLoad made during LoadData clears the flag, and
    // LoadWanted turns false.
    w->loadRequested.store(true);
    view->LoadData();
    w->loading.store(false);
    w->loads.fetch_add(1);
    // The window thread decides the filter status icon after every load.
    if (const plat::ui::WindowId target{w->window.load()}) plat::ui::Post(target, kMsgViewLoadEnded, 0, 0);
    // A paint that gave up while this load ran is owed one now, whatever the
    // view's LoadData did about invalidating.
    if (w->paintAfterLoad.exchange(false)) w->paint.Set();
  }
  // A deferred paint tests loading, so loading is left false on the way out.
  w->loading.store(false);
}

namespace {

// How often and how long a skipped paint is tried again while no load runs.
constexpr int kPaintRetries = 50;
// With 50 retries 10 ms apart, a paint keeps trying for about half a second before it counts as
// skipped.
constexpr std::uint32_t kPaintRetryMs = 10;

}  // namespace

// Fails when no window is recorded, when no valid DC can be had, or when the view's Paint returns
// false.
bool CView::PaintOnce(Workers& w, CView* view) {
  const WindowId target{w.window.load()};
  if (!target) return false;
  auto dc = ui::WindowDc(target);
  return dc && dc->Valid() && view->Paint(*dc);
}

// A paint that finds the data being rebuilt or its lock held gives up. When a
// load runs or is pending, that load owes the paint (paintAfterLoad). When the
// lock was held by someone else for a moment (the window thread laying out or
// hit-testing), nobody would ask again, so the paint is tried again shortly,
// unless a newer request or Stop comes first.
bool CView::PaintOrDefer(Workers& w, CView* view) {
  // Example: the window thread holds the lock for 25 ms and no load runs. Attempt 0 fails, the
  // wait times out after 10 ms, attempt 1 fails, another 10 ms pass, and attempt 2 draws. If a
  // load is running instead, the debt is recorded and the function returns false at once.
  for (int attempt = 0;; ++attempt) {
    if (PaintOnce(w, view)) return true;
    // Attempts count from 0, so up to 51 draws are tried.
    if (w.stopping.load() || attempt >= kPaintRetries) return false;
    if (w.loading.load() || w.load.IsSet()) {
      w.paintAfterLoad.store(true);
      // The load may have ended between the test and the flag: take the debt back.
      if (w.loading.load() || w.load.IsSet() || !w.paintAfterLoad.exchange(false)) return false;
    }
    // Waiting on the paint event as well means a new RequestPaint ends the retrying; the outer
    // loop then serves that request.
    const int which = plat::WaitAny({w.paint, w.quit}, kPaintRetryMs);
    if (which != plat::kWaitTimeout) return false;  // a newer request (or Stop) takes over
  }
}

void CView::PaintThreadMain(std::shared_ptr<Workers> w, CView* view) {
  for (;;) {
    const int which = plat::WaitAny({w->paint, w->quit});
    if (which != 0 || w->stopping.load()) break;
    // The event is reset before drawing, so a request made during the draw triggers another pass.
    w->paint.Reset();
    w->painting.store(true);
    w->paintRequested.store(true);
    const bool drawn = PaintOrDefer(*w, view);
    (drawn ? w->paints : w->skipped).fetch_add(1);
    w->painting.store(false);
  }
  w->painting.store(false);
}

// Once Stop has run, stopping stays set and Start refuses.
bool CView::Start() {
  Workers& w = *workers_;
  if (w.stopping.load()) return false;
  // Already running: clears pending requests and any quit signal so the existing threads keep
  // waiting, instead of making a second pair.
  if (w.started.load()) {
    w.loadRequested.store(false);
    w.paintRequested.store(false);
    w.load.Reset();
    w.paint.Reset();
    w.quit.Reset();
    return true;
  }
  // All three events are made before any thread, so a failure here leaves no thread to stop.
  w.paint = plat::Event::Create(true, false);
  w.load = plat::Event::Create(true, false);
  w.quit = plat::Event::Create(true, false);
  if (!w.paint || !w.load || !w.quit) return false;
  // Each lambda holds its own copy of the shared_ptr, so the Workers block lives until both
  // threads return.
  std::shared_ptr<Workers> shared = workers_;
  CView* self = this;
  if (!w.loadThread.Start([shared, self] { LoadThreadMain(shared, self); }, plat::ThreadPriority::BelowNormal,
                          "view-load")) {
    return false;
  }
  if (!w.paintThread.Start([shared, self] { PaintThreadMain(shared, self); }, plat::ThreadPriority::AboveNormal,
                           "view-paint")) {
    // The load thread is already running, so it is told to quit. Because stopping stays set, this
    // view cannot be started again.
    w.stopping.store(true);
    w.quit.Set();
    w.loadThread.Join(3000);
    return false;
  }
  // started is set only once both threads run.
  w.started.store(true);
  return true;
}

bool CView::Stop(std::uint32_t timeoutMs) {
  Workers& w = *workers_;
  // Set before anything else, so requests are refused from here on and a deferred paint stops
  // retrying.
  w.stopping.store(true);
  w.loadRequested.store(false);
  w.paintRequested.store(false);
  // Never started: there is nothing to join.
  if (!w.started.load()) return true;
  w.quit.Set();
  // Each thread gets the full timeout, so Stop can wait up to twice timeoutMs in all.
  const bool loadEnded = w.loadThread.Join(timeoutMs);
  const bool paintEnded = w.paintThread.Join(timeoutMs);
  if (!loadEnded || !paintEnded) {
    LogFormat(u"View %d: a worker thread did not end within %d ms.", ViewNumber(identity_.viewId),
              static_cast<int>(timeoutMs));
    return false;
  }
  // Cleared only when both threads were joined. After a timeout started stays true, and the
  // destructor joins without limit.
  w.started.store(false);
  return true;
}

bool CView::Started() const { return workers_->started.load(); }

// Ignored before Start and after Stop. Clearing loadRequested marks a load in progress as
// outdated; setting the event makes the thread run again once that load finishes.
void CView::RequestLoad() {
  Workers& w = *workers_;
  if (!w.started.load() || w.stopping.load()) return;
  w.loadRequested.store(false);
  w.load.Set();
}

void CView::RequestPaint() {
  Workers& w = *workers_;
  if (!w.started.load() || w.stopping.load()) return;
  w.paintRequested.store(false);
  w.paint.Set();
}

// Resets only the events. A step already running continues, and its request flag is left as it is.
void CView::ClearRequests() {
  Workers& w = *workers_;
  if (!w.started.load()) return;
  w.load.Reset();
  w.paint.Reset();
}

bool CView::LoadWanted() const {
  const Workers& w = *workers_;
  return w.loadRequested.load() && !w.stopping.load();
}

bool CView::PaintWanted() const {
  const Workers& w = *workers_;
  return w.paintRequested.load() && !w.stopping.load();
}

// A set event that no thread has taken yet already counts, so IsLoading reports true right after
// RequestLoad.
bool CView::IsLoading() const { return workers_->loading.load() || workers_->load.IsSet(); }
bool CView::IsPainting() const { return workers_->painting.load() || workers_->paint.IsSet(); }
plat::CriticalSection& CView::DataLock() { return workers_->section; }
int CView::LoadCount() const { return workers_->loads.load(); }
int CView::PaintCount() const { return workers_->paints.load(); }
int CView::SkippedPaints() const { return workers_->skipped.load(); }

// ---- Operations ------------------------------------------------------------------------

int CView::GetFirstDay() { return static_cast<int>(Today()); }
// Like GetFirstDay, the default range is the single day Today() gives, converted to int.
int CView::GetLastDay() { return static_cast<int>(Today()); }

// Example: size 30 skips 16 and 22 and gets the 32 icon, and size 64 gets 64. A loader result of
// null leaves the slot empty, so the loader is asked again on the next call.
plat::gdi::IconPtr CView::GetIcon(int size) {
  if (identity_.iconId == 0) return nullptr;
  for (int i = 0; i < 5; ++i) {
    if (kIconSizes[i] < size) continue;
    if (!iconCache_[i]) {
      IconLoader loader;
      {
        std::lock_guard lock(g_hooksLock);
        loader = g_iconLoader;
      }
      if (loader) iconCache_[i] = loader(identity_.iconId, kIconSizes[i]);
    }
    return iconCache_[i];
  }
  return nullptr;  // above 64
}

namespace {
ViewOptionsPage& OptionsPageHook() {
  static ViewOptionsPage hook;  // window thread only
  return hook;
}
}  // namespace

void SetViewOptionsPage(ViewOptionsPage page) { OptionsPageHook() = std::move(page); }

namespace {
AddInMenuSource& AddInSource() {
  static AddInMenuSource source;  // window thread only
  return source;
}
}  // namespace

void SetAddInMenuSource(AddInMenuSource source) { AddInSource() = std::move(source); }

// Without a source the menu is left alone and 0 is returned.
int AppendAddInEntries(plat::ui::Menu& menu, std::uint32_t itemId, int firstCommand, int set) {
  return AddInSource() ? AddInSource()(menu, itemId, firstCommand, set) : 0;
}

int CView::ShowOptions(WindowId parent) {
  return OptionsPageHook() ? OptionsPageHook()(Id(), parent) : kNoOptionsPage;
}

CeString CView::GetName() { return identity_.nameId ? LoadText(identity_.nameId) : CeString(); }

CeString CView::GetShortName() {
  CeString s = identity_.shortNameId ? LoadText(identity_.shortNameId) : CeString();
  // Falls back to the full name when there is no short-name id or its text is empty.
  return s.View().empty() ? GetName() : s;
}

void CView::GetCategoryFilter(CCategoryItemsBase& out, bool& noCategories) {
  out.AssignFrom(categoryFilter_);
  // The base reports its own categoryFilter_ and never the no-category option.
  noCategories = false;
}

// A hintDate of kDateNone or later means the manager's current date, or today without a manager.
// Today gets the hour two hours after the current one, capped at 22; other days start at noon, and
// each item lasts one hour. Example: at 9:40 today hour = 11, so start = day + 11/24 and end = day
// + 12/24.
void CView::GetNewAppointmentTimes(double& start, double& end, double hintDate) {
  double day = hintDate;
  if (day >= kDateNone) day = manager_ ? manager_->CurrentDate() : Today();
  // Drops any time of day, so the hour is counted from midnight.
  day = std::floor(day);
  const plat::LocalTime now = plat::Clock::Now();
  int hour = 12;
  if (day == Today()) hour = std::min(now.hour + 2, 22);
  start = day + hour / 24.0;
  end = day + (hour + 1) / 24.0;
}

void CView::GetNewTaskDates(double& start, double& due) {
  start = due = manager_ ? manager_->CurrentDate() : Today();
}

bool CView::Activate(WindowId parent) {
  if (!window_) {
    const Rect area = parent ? ui::ClientRect(parent) : Rect{};
    if (!Create(identity_.className, identity_.title, ui::style::Child, 0, area, parent)) return false;
  }
  // The window is recorded for the workers before it is shown, so the first paint has a target.
  workers_->window.store(window_.value);
  ui::Show(window_, true);
  UpdateNavBar(false);  // the view sets its title as it becomes current
  if (navBar_) navBar_->Show(true);
  // Runs after UpdateNavBar, so FitArea can leave room for the bar.
  FitToParent(true);
  return true;
}

void CView::Deactivate() {
  DestroyMenuBar();
  if (window_) ui::Show(window_, false);
  if (navBar_) navBar_->Show(false);
  // Drops pending work for a view going off screen; a running step is not stopped.
  ClearRequests();
}

void CView::LoadData() {
  // dataReady is cleared before taking the lock, so a paint stops drawing at once. It is set again
  // while the lock is still held, so any paint that gets the lock afterwards sees ready data.
  SetDataReady(false);
  {
    plat::CriticalSectionGuard guard(DataLock());
    SetDataReady(true);
  }
  // Invalidates the workers' target window; the OnPaint that follows hands the work back to the
  // paint thread.
  if (window_) ui::Invalidate(WindowId{workers_->window.load()});
}

void CView::BuildStandardBar() {
  const CSettingsStore* settings = CurrentSettings();
  ui::SoftKey left;
  // With App.ViewMenu on, the left key opens the view selection. Otherwise it goes to the next
  // view, labelled with manager_->ViewName(1) or "Next" when that name is empty.
  if (settings && settings->YesNo(u"App.ViewMenu")) {
    left.label = std::u16string(LoadText(1500, u"Views").View());
    left.command = kCmdViewSelection;
  } else {
    const CeString next = manager_ ? manager_->ViewName(1) : CeString();
    left.label = next.View().empty() ? std::u16string(u"Next") : std::u16string(next.View());
    left.command = kCmdNextView;
  }
  ui::SoftKey right;
  right.label = std::u16string(LoadText(462, u"Menu").View());
  right.command = kCmdFullMenu;
  CreateMenuBar(left, right);
  OverrideKeys(ui::key::Back);
  // The short bar is in place, so ResetMenu need not rebuild it.
  fullMenuPending_ = false;
}

void CView::ResetMenu(bool force) {
  // Rebuilds when forced, when the full menu may still be installed, or when the bar is missing or
  // its window no longer exists.
  if (force || fullMenuPending_ || !MenuBar() || !ui::Exists(MenuBar())) BuildStandardBar();
}

ui::MenuPtr CView::BuildFullMenu() { return ui::Menu::Make(); }

ui::MenuPtr CView::BuildStandardMenu() {
  auto menu = ui::Menu::Make();
  menu->Append(kCmdOptions, std::u16string(LoadText(429, u"Options").View()));
  menu->Append(kCmdImport, std::u16string(LoadText(kStrMenuImport, u"Import...").View()));
  menu->Append(kCmdExport, std::u16string(LoadText(kStrMenuExport, u"Export...").View()));
  menu->Append(kCmdSync, std::u16string(LoadText(kStrMenuSync, u"Sync").View()));
  menu->Append(kCmdExit, std::u16string(LoadText(479, u"Exit").View()));
  auto own = BuildFullMenu();
  // The view's own items are added only when BuildFullMenu returned some.
  if (own && own->Count() > 0) PrependViewMenu(reinterpret_cast<std::uintptr_t>(menu.get()), 0, own);
  return menu;
}

void CView::OpenFullMenu() {
  if (!window_) return;
  if (!MenuBar() || !ui::Exists(MenuBar())) BuildStandardBar();
  const WindowId bar = MenuBar();
  if (!bar) return;
  ui::SoftKey right = ui::GetSoftKey(bar, 1);
  // The short right key is kept so it can be put back after the menu closes.
  const ui::SoftKey shortKey = right;
  right.menu = BuildStandardMenu();
  ui::SetSoftKey(bar, 1, right);
  // Until the short bar is back, the next reset must rebuild it.
  fullMenuPending_ = true;
  ui::PressSoftKey(bar, 1);  // tracks the menu until it closes
  // Restores the key only when the same bar still exists; otherwise fullMenuPending_ stays true
  // and the next ResetMenu rebuilds the bar.
  if (ui::Exists(bar) && MenuBar() == bar) {
    ui::SetSoftKey(bar, 1, shortKey);
    fullMenuPending_ = false;
  }
}

// ---- Navigation bar, title and filter status -------------------------------------------

bool CView::WantsNavBar() const { return identity_.primaryKind == kKindAppointments; }

bool CView::NavBarTitleOnly() {
  const plat::device::Profile& device = plat::device::Current();
  return device.IsSmartphone() || !device.hasStylus;
}

bool CView::NavBarEnabled() {
  // Without a touch screen the bar is the title strip, always shown: the
  // shell shows no title there.
  if (NavBarTitleOnly()) return true;
  // On touch devices the App.PPCNavBar option decides, and it defaults to on.
  return ViewResources().YesNo(u"App.PPCNavBar", true);
}

bool CView::NavBarShown() const { return navBar_ && navBar_->Exists(); }

// Acts only on a change. It creates the bar across the top of the parent's client area when the
// bar is wanted and missing, and removes it when it is shown but unwanted. If creation fails the
// bar is dropped and nothing is refitted.
void CView::UpdateNavBar(bool retitle) {
  if (!window_) return;
  const bool want = WantsNavBar() && NavBarEnabled();
  const bool had = NavBarShown();
  if (want && !had) {
    const WindowId parent = ui::Parent(window_);
    const Rect area = parent ? ui::ClientRect(parent) : Rect{};
    if (!navBar_) navBar_ = std::make_unique<CNavBar>();
    if (!navBar_->Create(parent, window_, area.left, area.top, area.Width(), NavBarTitleOnly())) {
      navBar_.reset();
      return;
    }
    // The bar takes the view's own visibility, so a hidden view's bar stays hidden.
    navBar_->Show(ui::IsVisible(window_));
  } else if (!want && had) {
    navBar_.reset();
  }
  // A bar that appears or goes changes the view's area, so the view is refitted, and retitled when
  // it is visible and retitle was asked.
  if (want != had) {
    FitToParent(false);
    if (retitle && ui::IsVisible(window_)) UpdateTitle();
  }
}

CView::Rect CView::FitArea(const Rect& parentClient) {
  if (!NavBarShown()) return parentClient;
  navBar_->Fit(parentClient.left, parentClient.top, parentClient.Width());
  Rect r = parentClient;
  // Clamped to bottom, so a bar taller than the area leaves an empty rect rather than a negative
  // height. Example: a client area from 0 to 300 with a 26-pixel bar gives the view 26 to 300.
  r.top = std::min(r.bottom, r.top + navBar_->Height());
  return r;
}

void CView::OnFrameSized(int, int) { filterIcon_.Place(window_); }

void CView::ShowTitle(const std::u16string& title) {
  // Stored even when not shown, so ShownTitle can report it later.
  shownTitle_ = title;
  const WindowId main = MainWindow();
  // A view that is not on screen (the Today view on the hourly tick) keeps
  // its title for later and leaves the main window to the current view.
  const bool onScreen = window_ && ui::IsVisible(window_);
  if (NavBarShown()) {
    navBar_->SetText(title);
    const std::u16string program = ProgramTitle();
    // The program title is written back only when the text differs.
    if (onScreen && main && ui::Text(main) != program) ui::SetText(main, program);
  } else if (main && onScreen) {
    ui::SetText(main, title);
  }
}

void CView::UpdateFilterStatus() {
  using State = CFilterStatusWindow::State;
  State state = State::kNone;
  // The time filter comes first: while it is active the clock shows even if categories are set.
  if (timeFilterActive_) {
    state = State::kClock;
  } else {
    CCategoryItemsVariable set;
    bool noCategories = false;
    GetCategoryFilter(set, noCategories);
    if (set.Count() > 0 || noCategories) state = State::kFilter;
  }
  filterIcon_.Update(window_, state);
}

// ---- Window handlers -----------------------------------------------------------------

void CView::OnHotKey(int id, std::uint32_t modifiers, std::uint32_t virtualKey) {
  if (virtualKey == ui::key::Back) {
    // Back is marked handled on press and on release, but only the release (kHotKeyUp) calls the
    // manager's Back.
    if ((modifiers & ui::kHotKeyUp) && manager_) manager_->Back(true);
    SetHandled(0);
  }
}

void CView::OnPaint(plat::gdi::Dc&, const Rect&) {
  // No drawing on the window thread; the paint thread does the work.
  RequestPaint();
  SetHandled(0);
}

void CView::OnEraseBkgnd(plat::gdi::Dc*) { SetHandled(1); }

std::intptr_t CView::OnMessage(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  switch (message) {
    case kMsgViewAppointmentsReady:
      OnRangeChanged(static_cast<int>(wparam), static_cast<int>(lparam));
      break;
    case kMsgViewTasksReady:
      OnTasksChanged();
      break;
    case kMsgViewContactsReady:
      OnEventsChanged();
      break;
    case kMsgViewShowToday:
      // ShowToday and PickDate are passed on as commands to the main window.
      ui::Post(MainWindow(), ui::msg::Command, ui::MakeParam(kCmdShowToday, 0), 0);
      break;
    case kMsgViewPickDate:
      ui::Post(MainWindow(), ui::msg::Command, ui::MakeParam(kCmdPickDate, 0), 0);
      break;
    case kMsgViewLoadEnded:
      UpdateFilterStatus();
      break;
    default:
      // Unknown messages return 0 without SetHandled.
      return 0;
  }
  SetHandled(0);
  return 0;
}

void CView::OnCommand(int commandId, WindowId, int) {
  if (commandId == kCmdFullMenu) {
    OpenFullMenu();
    SetHandled(0);
    return;
  }
  AppCommandHandler handler;
  {
    std::lock_guard lock(g_hooksLock);
    handler = g_appCommands;
  }
  // The handler is copied under the lock and run outside it. A command counts as handled only when
  // the handler returns true.
  if (handler && handler(commandId)) SetHandled(0);
}

void CView::OnDestroy() {
  // With window zeroed, PaintOnce gives up and the load thread posts nothing more.
  workers_->window.store(0);
  menuBar_ = {};
}
