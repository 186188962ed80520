// CView_Today: one day. On top a band with the day's hourly status bar (when
// "Today.Timeline" is on), below it a CCalendarListWnd with the day's contact
// events, appointments and tasks, without a day header. Left and Right move
// one day; while the key is held only the title follows, the day loads when
// the key is released.
//
// Threads: LoadData (load thread) gathers the day and rebuilds the rows under
// DataLock(); Paint (paint thread) draws the band with the day's items only
// when the data is ready and the lock is free; the window thread clears the
// rows on a date change under DataLock() (taken without waiting: when a load
// holds it, that load is stale and the next one rebuilds the rows anyway), and
// selects and opens only when it gets the lock without waiting. The band
// rectangle is laid out on the window thread and read by the paint thread
// under bandLock_.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "pim/DayItems.h"
#include "platform/controls/Menu.h"
#include "views/AgendaView.h"
#include "views/CalendarFilter.h"
#include "views/CalendarListWnd.h"
#include "views/ItemCommands.h"
#include "views/ItemListPainter.h"
#include "views/RowList.h"
#include "views/View.h"

class CView_Today : public CView {
 public:
  static constexpr int kListId = 1000;

  CView_Today();
  ~CView_Today() override;

  // The lists, store, categories, range target and open hook (the Agenda's).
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

  // Moves the day (through the manager when there is one). keyHeld: while an
  // arrow key is held the range is not registered and nothing loads.
  void MoveDate(int days, bool keyHeld);
  std::u16string Title();
  plat::ui::MenuPtr BuildFullMenu() override;
  // The selected row's item menu (empty without an item or header row).
  plat::ui::MenuPtr BuildItemMenu();

  // The band (empty with "Today.Timeline" off), in the view's client coordinates.
  plat::gdi::Rect Band();
  CCalendarListWnd& List() { return list_; }
  // For tests and tools (use under DataLock()).
  RowList& Rows() { return rows_; }
  CDayItems& Day() { return day_; }

 protected:
  std::intptr_t OnMessage(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) override;
  void OnCommand(int commandId, WindowId control, int code) override;
  void OnKeyDown(std::uint32_t virtualKey, std::intptr_t keyData) override;
  void OnKeyUp(std::uint32_t virtualKey, std::intptr_t keyData) override;
  void OnSize(int sizeType, int width, int height) override;
  void OnSetFocus(WindowId losing) override;
  void OnContextMenu(WindowId window, int x, int y, int clientX, int clientY, bool fromKeyboard) override;

 private:
  void LayOutBand(int width, int height);
  void RegisterRange();
  void RequestLoadWhenVisible();
  void OpenSelected();
  void OpenRow(const ListRow& row);
  // The selected row as the item commands' target (the last item menu's
  // target while another thread has the data).
  ItemTarget SelectedTarget();
  void CompleteSelectedTask();
  void FilterCommand(int commandId);
  std::vector<std::u16string> CategoriesInUse();

  CCalendarListWnd list_;
  RowList rows_;   // guarded by DataLock()
  CDayItems day_;  // guarded by DataLock()
  std::atomic<double> ownDate_{0};
  bool keyHeld_ = false;  // window thread
  std::mutex bandLock_;
  plat::gdi::Rect band_;                                               // guarded by bandLock_
  CItemCommands commands_{CItemCommands::TaskOrder::kDuplicateFirst};  // window thread
  CCategoryItemsVariable excluded_;                                    // guarded by DataLock()
  CCategoryItemsVariable filterCopy_;                                  // guarded by DataLock()
  // The view's category set and time-filter flag, under the filter's own lock.
  CCalendarFilter filter_{u"Today.", categoryFilter_, timeFilterActive_};
};
