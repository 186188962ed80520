// CView: what the seven main views share. Identity (id, kinds, icon, names,
// window class and title), the soft-key menu bar and Back key, category
// filter hooks, default times for new items, and two worker threads.
//
// THREADS AND LOCKS. Three threads touch a view:
//  - the window thread (messages, commands, menus) signals the workers
//    (RequestLoad and RequestPaint set events) and uses the data under
//    CViewDataGuard, which waits a moment for a paint to end (so a key is
//    not dropped) but not for a whole rebuild;
//  - the load thread (below normal) runs LoadData, which clears dataReady,
//    holds DataLock() for the whole rebuild, sets dataReady, leaves and
//    invalidates the window;
//  - the paint thread (above normal) runs Paint, which draws only when
//    dataReady is set and DataLock() can be taken without waiting. A paint
//    that gives up is never lost: the running (or pending) load repaints when
//    it ends, and a lock held briefly by the window thread is tried again.
// The lock, the three manual-reset events and the flags live in a worker
// block shared by the view and its two threads, so they stay alive for as
// long as a thread runs. Stop cancels cooperatively (the request flags are
// cleared, LoadWanted()/PaintWanted() turn false, the quit event is set) and
// waits up to 3000 ms for each thread. When a thread does not end in time,
// Stop answers false and the view must not be freed: its owner leaks it
// (the destructor waits without limit rather than free data a thread uses).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/CeString.h"
#include "base/WindowMessages.h"
#include "pim/CategoryItems.h"
#include "platform/gdi/Icon.h"
#include "platform/threads/CriticalSection.h"
#include "platform/threads/Event.h"
#include "platform/threads/Thread.h"
#include "platform/controls/Menu.h"
#include "views/FilterStatusWindow.h"
#include "views/ViewIds.h"
#include "views/WindowBase.h"

class CViewManager;
class CNavBar;

// Item kinds as view bits.
inline constexpr unsigned kKindContacts = 1;
inline constexpr unsigned kKindTasks = 2;
inline constexpr unsigned kKindAppointments = 4;

// Commands shared by every view.
inline constexpr int kCmdExit = 10000;
inline constexpr int kCmdAbout = 10001;
inline constexpr int kCmdOptions = 10003;
inline constexpr int kCmdSync = 10004;
inline constexpr int kCmdNextView = 11001;
inline constexpr int kCmdShowToday = 11006;
inline constexpr int kCmdPickDate = 11007;
inline constexpr int kCmdViewSelection = 11100;
inline constexpr int kCmdNewTask = 14001;
inline constexpr int kCmdNewAppointment = 14002;
inline constexpr int kCmdFullMenu = 14048;
// The standard menu's tail: calendar and contact files in and out.
inline constexpr int kCmdImport = 14970;
inline constexpr int kCmdExport = 14971;
inline constexpr int kNoOptionsPage = 9600;

// Shows the settings page of a view (the settings pages sit above the views
// and are handed in by the frame at start-up); returns what the page ended
// with, kNoOptionsPage for "the general page". Empty: no pages.
using ViewOptionsPage = std::function<int(ViewId view, plat::ui::WindowId parent)>;
void SetViewOptionsPage(ViewOptionsPage page);

// The add-in entries of an item menu (the frame hands in the add-in menus):
// set 1 appointments (first id 20000), 2 contacts (30000), 3 tasks (25000).
// Returns the entries appended; none without a source.
using AddInMenuSource = std::function<int(plat::ui::Menu& menu, std::uint32_t itemId, int firstCommand, int set)>;
void SetAddInMenuSource(AddInMenuSource source);
int AppendAddInEntries(plat::ui::Menu& menu, std::uint32_t itemId, int firstCommand, int set);

// The current view's window gets commands through the main window; the
// application handles its own first (CApplication::OnAppCommand).
using AppCommandHandler = std::function<bool(int commandId)>;

struct ViewIdentity {
  ViewId viewId = ViewId::kNone;
  unsigned kinds = 0;
  unsigned primaryKind = 0;
  int iconId = 0;
  std::uint32_t nameId = 0;
  std::uint32_t shortNameId = 0;
  const char16_t* className = u"";
  const char16_t* title = u"";
};

class CView : public CWindow {
 public:
  CView();
  ~CView() override;

  // ---- Identity ------------------------------------------------------------------
  ViewId Id() const { return identity_.viewId; }
  unsigned Kinds() const { return identity_.kinds; }
  unsigned PrimaryKind() const { return identity_.primaryKind; }
  const ViewIdentity& Identity() const { return identity_; }
  CViewManager* Manager() const { return manager_; }
  void SetManager(CViewManager* manager) { manager_ = manager; }
  bool OptionsStale() const { return optionsStale_; }
  bool TimeFilterActive() const { return timeFilterActive_; }
  void SetOptionsStale(bool stale) { optionsStale_ = stale; }

  // ---- Worker threads ------------------------------------------------------------
  // Makes the threads on first use; later calls clear the flags and reset the events.
  bool Start();
  // See the file comment. True when both threads have ended (or never ran).
  bool Stop(std::uint32_t timeoutMs = 3000);
  bool Started() const;
  void RequestLoad();
  void RequestPaint();
  // Clears pending requests (the events) without touching a running step.
  void ClearRequests();
  // For stepwise loads and paints: false once a newer request or Stop came.
  bool LoadWanted() const;
  bool PaintWanted() const;
  bool IsLoading() const;
  bool IsPainting() const;
  bool DataReady() const { return dataReady_.load(); }
  // The lock over the view's data (see the file comment).
  plat::CriticalSection& DataLock();
  // Runs (completed loads, completed paints, skipped paints): for tests and traces.
  int LoadCount() const;
  int PaintCount() const;
  int SkippedPaints() const;

  // ---- Operations every view has, in their order ----------------------------------
  virtual int GetFirstDay();
  virtual int GetLastDay();
  int GetCachedFirstDay() const { return firstDayCache_.load(); }
  plat::gdi::IconPtr GetIcon(int size);
  virtual CeString GetName();
  virtual CeString GetShortName();
  // The view's settings page through the hook the frame sets
  // (SetViewOptionsPage); kNoOptionsPage without one.
  virtual int ShowOptions(WindowId parent);
  virtual void GetCategoryFilter(CCategoryItemsBase& out, bool& noCategories);
  virtual void SetCategoryFilter(const CCategoryItemsBase& set, bool noCategories) {}
  virtual void GetNewAppointmentTimes(double& start, double& end, double hintDate);
  virtual void GetNewTaskDates(double& start, double& due);
  virtual void OnItemChanged(int kindCode, std::uint32_t itemId, std::uint32_t change) {}
  virtual void OnOptionsChanged(int flag) {}
  virtual void OnRangeChanged(int firstDay, int lastDay) {}
  virtual void OnEventsChanged() {}
  virtual void OnTasksChanged() {}
  virtual void OnDateChanged(double date) {}
  virtual void Reload() {}
  virtual void OnFilterChanged() {}
  virtual void Redraw() {}
  virtual void UpdateTitle() {}
  // When the menu is pending (the full menu was installed) or forced: the
  // short soft-key bar (see BuildStandardBar).
  virtual void ResetMenu(bool force);
  virtual void InitIdentity() {}
  // Shows the window, making it first (child of parent) when needed.
  virtual bool Activate(WindowId parent);
  // Destroys the menu bar, hides the window, clears pending requests.
  virtual void Deactivate();
  // Paint thread: draws the view into dc. Default: nothing, yes.
  virtual bool Paint(plat::gdi::Dc& dc) { return true; }
  // Load thread: rebuilds the view's data. Default: marks the data ready.
  virtual void LoadData();

  // ---- Menus ----------------------------------------------------------------------
  // The view's own items of its full menu (new items, the item submenu, the
  // filter submenu ...). Default: none.
  virtual plat::ui::MenuPtr BuildFullMenu();
  // The menu the right soft key opens: the view's items, a separator, the
  // view's options and Exit.
  plat::ui::MenuPtr BuildStandardMenu();
  // Command kCmdFullMenu: installs the standard menu on the right soft key and
  // opens it (the menu is tracked modally; the short bar returns afterwards).
  void OpenFullMenu();

  // ---- Navigation bar, title and filter status ----------------------------------
  // Whether this view has a navigation bar on touch devices (by default the
  // views whose main kind is appointments: the calendar views).
  virtual bool WantsNavBar() const;
  // Touch device with "App.PPCNavBar" on; always on devices without a touch
  // screen, where the bar is a title strip (NavBarTitleOnly).
  static bool NavBarEnabled();
  static bool NavBarTitleOnly();
  // Makes, keeps or removes the bar as the device and option say; refits the
  // view and (with retitle) shows its title again when that changed.
  void UpdateNavBar(bool retitle = true);
  bool NavBarShown() const;
  CNavBar* NavBar() const { return navBar_.get(); }
  // Shows a view's title: in the navigation bar when it is shown (the main
  // window then keeps the program's title), else as the main window's text.
  // The view's own window keeps its name.
  void ShowTitle(const std::u16string& title);
  const std::u16string& ShownTitle() const { return shownTitle_; }
  // Decides the filter status icon: the time-based filter in force shows the
  // clock, the view's own category set or its no-category option the filter.
  void UpdateFilterStatus();
  CFilterStatusWindow::State FilterStatus() const { return filterIcon_.Shown(); }
  const CFilterStatusWindow& FilterIcon() const { return filterIcon_; }
  // The program's own title, which the main window keeps while navigation
  // bars show the views' titles (set by the application).
  static void SetProgramTitle(const std::u16string& title);
  static std::u16string ProgramTitle();

  // The loader of view icons by resource id and exact size (set by the application).
  using IconLoader = std::function<plat::gdi::IconPtr(int iconId, int size)>;
  static void SetIconLoader(IconLoader loader);
  // The handler of application commands, run before the view's own.
  static void SetAppCommandHandler(AppCommandHandler handler);
  // The main window: where views post their requests (set by the application).
  static void SetMainWindow(WindowId mainWindow);
  static WindowId MainWindow();

 protected:
  void SetIdentity(const ViewIdentity& identity) { identity_ = identity; }
  void SetDataReady(bool ready) { dataReady_.store(ready); }
  void SetFirstDayCache(int day) { firstDayCache_.store(day); }
  // The Back key on release: the manager's Back (leave the program when no
  // earlier view remains).
  void OnHotKey(int id, std::uint32_t modifiers, std::uint32_t virtualKey) override;
  void OnPaint(plat::gdi::Dc& dc, const Rect& rect) override;
  void OnEraseBkgnd(plat::gdi::Dc* dc) override;
  std::intptr_t OnMessage(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) override;
  void OnCommand(int commandId, WindowId control, int code) override;
  void OnDestroy() override;
  Rect FitArea(const Rect& parentClient) override;
  void OnFrameSized(int width, int height) override;
  // The short soft-key bar: left the next view (or the view selection), right
  // the menu command kCmdFullMenu; asks for the Back key.
  void BuildStandardBar();

  bool fullMenuPending_ = true;
  CCategoryItems2 pickedCategories_;
  CCategoryItemsVariable categoryFilter_;
  bool timeFilterActive_ = false;

 private:
  struct Workers;
  static void LoadThreadMain(std::shared_ptr<Workers> workers, CView* view);
  static void PaintThreadMain(std::shared_ptr<Workers> workers, CView* view);
  static bool PaintOnce(Workers& workers, CView* view);
  static bool PaintOrDefer(Workers& workers, CView* view);

  ViewIdentity identity_;
  CViewManager* manager_ = nullptr;
  bool optionsStale_ = false;
  std::atomic<bool> dataReady_{false};
  std::atomic<int> firstDayCache_{0};
  plat::gdi::IconPtr iconCache_[5];
  std::shared_ptr<Workers> workers_;
  std::unique_ptr<CNavBar> navBar_;
  CFilterStatusWindow filterIcon_;
  std::u16string shownTitle_;
};
