// CView_Agenda: the appointments, contact events and tasks of a run of days
// (1 to 7), each day under its header, in one scrolling list painted by the
// list painter into the view's own window.
//
// Threads: LoadData (load thread) rebuilds the rows and the day items under
// DataLock(); Paint (paint thread) paints only when the data is ready and the
// lock is free; the window thread selects, hit-tests and runs commands only
// when it gets the lock without waiting.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "pim/DayItems.h"
#include "platform/controls/Menu.h"
#include "platform/store/StoreTypes.h"
#include "views/AgendaSupport.h"
#include "views/CalendarFilter.h"
#include "views/ItemCommands.h"
#include "views/ItemListPainter.h"
#include "views/RowList.h"
#include "views/View.h"

class CPimConnection;
class CPimLists;
class CCategoryRegistry;
class CPimNotifyTarget;

// What the Agenda reaches besides the settings (set by the application before
// the view starts; absent members turn the matching features off).
struct AgendaServices {
  CPimLists* lists = nullptr;
  CPimConnection* connection = nullptr;
  CCategoryRegistry* categories = nullptr;
  CPimNotifyTarget* rangeTarget =
      nullptr;  // the main window, told kMsgAppointmentsLoaded when a range is loaded
  // Opens an item: an appointment (with the occurrence), a task or a contact.
  std::function<void(plat::store::ItemKind kind, std::uint32_t id, double start, double end)> openItem;
};

class CView_Agenda : public CView {
 public:
  CView_Agenda();
  ~CView_Agenda() override;

  static void SetServices(const AgendaServices& services);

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
  bool Paint(plat::gdi::Dc& dc) override;
  void LoadData() override;

  // Moves the first day by a number of days: through the view manager when
  // there is one (it tells the view), else on the view's own date; either way
  // the view reacts in OnDateChanged.
  void MoveDate(int days);
  // The title UpdateTitle sets.
  std::u16string Title();
  // The menus, built from the selected row and the filter state.
  plat::ui::MenuPtr BuildItemMenu();
  plat::ui::MenuPtr BuildFullMenu() override;

  // For tests and tools (use under DataLock()).
  CItemListPainter& Painter() { return painter_; }
  RowList& Rows() { return rows_; }

 protected:
  std::intptr_t OnMessage(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) override;
  void OnCommand(int commandId, WindowId control, int code) override;
  void OnKeyDown(std::uint32_t virtualKey, std::intptr_t keyData) override;
  void OnKeyUp(std::uint32_t virtualKey, std::intptr_t keyData) override;
  void OnLButtonDown(std::uintptr_t flags, int x, int y, int screenX, int screenY) override;
  void OnLButtonUp(std::uintptr_t flags, int x, int y, int screenX, int screenY) override;
  void OnContextMenu(WindowId window, int x, int y, int clientX, int clientY, bool fromKeyboard) override;
  void OnSize(int sizeType, int width, int height) override;
  void OnVScroll(WindowId bar, int code, int position, const plat::ui::ScrollState& info) override;

 private:
  struct DayRange {
    int first = 0;
    int last = 0;
  };
  // The shown days, from the current date and "Agenda.Days".
  DayRange ShownDays();
  // Asks the appointment cache for the days (it tells the main window when they are loaded).
  void RegisterRange(DayRange days);
  void RequestLoadWhenVisible();
  void OpenSelected();
  // The selected row as the item commands' target (the last item menu's
  // target while another thread has the data).
  ItemTarget SelectedTarget();
  // Gives the selected task row its new completion state and tells the store.
  // Whether a task's completion was toggled.
  bool CompleteSelectedTask();
  void FilterCommand(int commandId);
  std::vector<std::u16string> CategoriesInUse();

  CItemListPainter painter_;
  RowList rows_;
  CDayItems days_[kAgendaMaxDays];
  // The date without a view manager: moved on the window thread, read by the load thread too.
  std::atomic<double> ownDate_{0};
  int pressed_ = -1;
  plat::ui::MenuPtr holdMenu_;  // the pressed row's item menu while a hold may be recognised
  CItemCommands commands_{CItemCommands::TaskOrder::kCompleteFirst};  // window thread
  CCategoryItemsVariable excluded_;                                   // guarded by DataLock()
  CCategoryItemsVariable filterCopy_;  // guarded by DataLock(): the filter of the last load
  // The view's category set and time-filter flag under their own lock, which
  // the window thread changes and the load thread reads (held briefly, never
  // with DataLock()).
  CCalendarFilter filter_{u"Agenda.", categoryFilter_, timeFilterActive_};
};
