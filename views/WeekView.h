// CView_Week: seven consecutive days as seven boxes, each with its date line
// and one line per contact event, appointment and task, with the hourly status
// bar of the selected day in a band or of every day in its date line. A tap
// selects a box's day; a tap on the selected day (or Enter) opens the Today
// view.
//
// Threads: LoadData (load thread) gathers the seven days under DataLock(),
// stopping when a newer request clears LoadWanted(); Paint (paint thread)
// draws the items only when the data is ready and the lock is free, and stops
// when PaintWanted() turns false. The layout and the boxes' days and date
// texts are set on the window thread and read by the paint thread under
// layoutLock_ (never held with DataLock()).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "pim/DayItems.h"
#include "platform/controls/Menu.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Font.h"
#include "views/AgendaView.h"
#include "views/CalendarFilter.h"
#include "views/FittedText.h"
#include "views/View.h"
#include "views/WeekLayout.h"

class CView_Week : public CView {
 public:
  CView_Week();
  ~CView_Week() override;

  // The lists, store, categories, range target and open hook (the Agenda's).
  static void SetServices(const AgendaServices& services);

  void InitIdentity() override;
  bool Activate(WindowId parent) override;
  int GetFirstDay() override;
  int GetLastDay() override;
  void GetCategoryFilter(CCategoryItemsBase& out, bool& noCategories) override;
  void SetCategoryFilter(const CCategoryItemsBase& set, bool noCategories) override;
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

  // The current date (the manager's, else the view's own).
  int CurrentDay() const;
  void MoveDate(int days);
  std::u16string Title();
  plat::ui::MenuPtr BuildFullMenu() override;

  // For tests and tools.
  WeekLayout Layout();
  // The day of box i.
  int BoxDay(int i);
  // Use under DataLock().
  const CDayItems& BoxItems(int i) const { return days_[i]; }
  // Box i's item lines as the last paint laid them out (shown and hidden).
  WeekBoxRows BoxRows(int i);
  // The texts the last paint drew, each with its box (tag: the box index).
  std::vector<DrawnText> DrawnTexts() const { return drawn_.Texts(); }

  // Scrolls the selected day's box by `rows` item lines (negative: up),
  // within its items; false when it did not move. The "0" key and a tap on
  // the box's "+N" mark page it (PageSelectedBox: from the last page back to
  // the top).
  bool ScrollSelectedBox(int rows);
  bool PageSelectedBox();

 protected:
  std::intptr_t OnMessage(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) override;
  void OnCommand(int commandId, WindowId control, int code) override;
  void OnKeyDown(std::uint32_t virtualKey, std::intptr_t keyData) override;
  void OnKeyUp(std::uint32_t virtualKey, std::intptr_t keyData) override;
  void OnLButtonDown(std::uintptr_t flags, int x, int y, int screenX, int screenY) override;
  void OnSize(int sizeType, int width, int height) override;

 private:
  void LayOutBoxes();
  bool MoveSelectedBox(int rows, bool page);
  void ResetBoxes();
  void RequestLoadWhenVisible();
  void FilterCommand(int commandId);
  std::vector<std::u16string> CategoriesInUse();

  std::array<CDayItems, kWeekDays> days_;              // guarded by DataLock()
  std::array<std::vector<int>, kWeekDays> apptLinks_;  // guarded by DataLock(): link kinds per appointment
  std::array<std::vector<int>, kWeekDays> taskLinks_;  // guarded by DataLock(): link kinds per task
  std::mutex layoutLock_;
  WeekLayout layout_;                               // guarded by layoutLock_
  plat::gdi::FontPtr itemFont_, dateFont_;          // guarded by layoutLock_
  std::array<int, kWeekDays> boxDays_{};            // guarded by layoutLock_
  std::array<std::u16string, kWeekDays> boxDates_;  // guarded by layoutLock_
  std::array<int, kWeekDays> scroll_{};             // guarded by layoutLock_: each box's first item line
  std::array<WeekBoxRows, kWeekDays> rows_;         // guarded by layoutLock_: the last paint's lines
  DrawnTextLog drawn_;
  std::atomic<double> ownDate_{0};
  plat::gdi::Bitmap frame_;            // the off-screen copy: Paint's alone (one paint at a time)
  CCategoryItemsVariable excluded_;    // guarded by DataLock()
  CCategoryItemsVariable filterCopy_;  // guarded by DataLock()
  // The view's category set and time-filter flag, under the filter's own lock.
  CCalendarFilter filter_{u"Week.", categoryFilter_, timeFilterActive_};
};
