// CView_Month: six weeks (42 days) around the current date in a grid of day
// cells under a row of weekday names, with optional week numbers, each cell
// showing one kind of content ("Month.Display"), and an optional preview pane
// with the current date's items (above, below or beside the grid). It loads
// only the days the appointment cache holds and asks the cache for the rest;
// each cell's items are found by its day.
//
// THREADS AND LOCKS. LoadData (load thread) gathers the grid's days into the
// day lists under DataLock(); Paint (paint thread) lays out (when the size or
// the options changed) and paints only when DataLock() is free. The window
// thread hit-tests only under DataLock() taken without waiting; it moves the
// date and the grid's first day through atomics the other threads read. The
// view's category set and the time-filter flag are guarded by filter_'s own
// lock (held briefly, never while waiting for DataLock()).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/controls/Menu.h"
#include "platform/store/StoreTypes.h"
#include "views/CalendarFilter.h"
#include "views/MonthDayLists.h"
#include "views/MonthPainter.h"
#include "views/View.h"

class CPimLists;
class CCategoryRegistry;
class CPimNotifyTarget;

// What the Month view reaches besides the settings (set by the application
// before the view starts; absent members turn the matching features off).
struct MonthServices {
  CPimLists* lists = nullptr;
  CCategoryRegistry* categories = nullptr;
  CPimNotifyTarget* rangeTarget = nullptr;  // told kMsgAppointmentsLoaded when a range is loaded
};

// Month display commands, in the order of the display values 0..6.
inline constexpr int kCmdMonthPreview = 14100;
int MonthDisplayCommand(MonthDisplay display);
// The display of a command, or false for another command.
bool MonthDisplayOfCommand(int command, MonthDisplay& out);

class CView_Month : public CView {
 public:
  CView_Month();
  ~CView_Month() override;

  static void SetServices(const MonthServices& services);

  void InitIdentity() override;
  bool Activate(WindowId parent) override;
  int GetFirstDay() override;
  int GetLastDay() override;
  void GetCategoryFilter(CCategoryItemsBase& out, bool& noCategories) override;
  void SetCategoryFilter(const CCategoryItemsBase& set, bool noCategories) override;
  void GetNewAppointmentTimes(double& start, double& end, double hintDate) override;
  void GetNewTaskDates(double& start, double& due) override;
  void OnItemChanged(int kindCode, std::uint32_t itemId, std::uint32_t change) override;
  void OnOptionsChanged(int flag) override;
  void OnRangeChanged(int firstDay, int lastDay) override;
  void OnEventsChanged() override;
  void OnTasksChanged() override;
  void OnDateChanged(double date) override;
  void Reload() override;
  void OnFilterChanged() override;
  void Redraw() override;
  void UpdateTitle() override;
  void Deactivate() override;
  bool Paint(plat::gdi::Dc& dc) override;
  void LoadData() override;

  // The current date (the manager's, else the view's own).
  double CurrentDate() const;
  // Moves the current date by days; the grid moves by whole weeks when the
  // date leaves it. keyHeld: an arrow key moves it, so a grid shift changes
  // only the grid and the title and the days load when the key is released
  // (its key-up message).
  void MoveDate(int days, bool keyHeld = false);
  // A grid shift waits for the arrow key's release to load.
  bool LoadDeferred() const { return loadDeferred_; }
  std::u16string Title() const;
  // Some grid days were not in the appointment cache at the last load (the
  // wait cursor's state: a load follows when the cache has them).
  bool WaitingForDays() const { return waiting_.load(); }
  plat::ui::MenuPtr BuildFullMenu() override;

  // Scrolls the preview's list of the current date by `lines` rows
  // (negative: up); false when it did not move. The "0" key pages it
  // (PagePreview: from its end back to the top), so the whole day can be seen.
  bool ScrollPreview(int lines);
  bool PagePreview();

  // For tests and tools (use under DataLock()).
  CMonthPainter& Painter() { return painter_; }
  CMonthDayLists& Days() { return days_; }

 protected:
  std::intptr_t OnMessage(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) override;
  void OnCommand(int commandId, WindowId control, int code) override;
  void OnKeyDown(std::uint32_t virtualKey, std::intptr_t keyData) override;
  void OnKeyUp(std::uint32_t virtualKey, std::intptr_t keyData) override;
  void OnLButtonDown(std::uintptr_t flags, int x, int y, int screenX, int screenY) override;
  void OnLButtonUp(std::uintptr_t flags, int x, int y, int screenX, int screenY) override;
  void OnSize(int sizeType, int width, int height) override;

 private:
  void SetCurrentDate(double date, bool notify);
  void ComputeGrid();
  // Under DataLock(): new options, a new size, the grid's days.
  void RefreshLocked();
  void RequestLoadWhenVisible();
  void ForgetRequests();
  void SwitchToToday();
  void SetOption(const char16_t* key, std::uint32_t value);
  void FilterCommand(int commandId);
  std::vector<std::u16string> CategoriesInUse();

  CMonthPainter painter_;
  CMonthDayLists days_;            // guarded by DataLock()
  std::atomic<int> gridFirst_{0};  // set by the window thread
  std::atomic<bool> gridValid_{false};
  std::atomic<double> ownDate_{0};  // the date without a view manager
  std::atomic<bool> optionsDirty_{true};
  std::atomic<bool> layoutDirty_{true};
  std::atomic<bool> waiting_{false};
  std::atomic<bool> forgetPending_{true};
  // The grids (first days) whose days, and whose weeks around, the cache was
  // last asked for; a reload or a store change asks again.
  static constexpr int kNoGrid = -1;
  std::atomic<int> askedForGrid_{kNoGrid};
  std::atomic<int> prefetchedGrid_{kNoGrid};  // the next load gathers every day again
  int pressedCell_ = -1;                      // window thread; -2: the preview pane
  bool loadDeferred_ = false;                 // window thread
  CCategoryItemsVariable excluded_;           // guarded by DataLock()
  CCategoryItemsVariable filterCopy_;         // guarded by DataLock()
  CCalendarFilter filter_{u"Month.", categoryFilter_, timeFilterActive_};
};
