// CView_Tasks: the device's tasks in collapsible groups (the grouping tree),
// sorted by up to three keys, filtered by categories, with or without the
// completed ones, painted by the list painter into the view's own window.
// Right or a tap on the check box completes a task, Left cycles its priority,
// Enter or a tap opens it (on a group header: opens or closes the group).
//
// THREADS AND LOCKS. LoadData (load thread) rebuilds the task list, the tree
// and the rows under DataLock() for the whole rebuild; Paint (paint thread)
// paints only when the data is ready and DataLock() is free. The window thread
// walks or changes the rows and the tree (selection, hit tests, group toggles,
// completion and priority marks) only under DataLock() taken without waiting:
// a key or tap that finds it held is posted again and handled once it is free.
// The own category set, the time-filter flag and the recent categories are
// guarded by filterLock_ (held briefly, never while waiting for DataLock()).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "pim/TaskGroupTree.h"
#include "platform/controls/Menu.h"
#include "platform/store/StoreTypes.h"
#include "views/ItemListPainter.h"
#include "views/RecentCategories.h"
#include "views/RowList.h"
#include "views/View.h"

class CPimConnection;
class CPimLists;
class CCategoryRegistry;

// What the Tasks view reaches besides the settings (set by the application
// before the view starts; an absent member turns its features off).
struct TasksServices {
  CPimLists* lists = nullptr;
  CPimConnection* connection = nullptr;
  CCategoryRegistry* categories = nullptr;
  // Opens an item's preview (kind, item id, the date to show it for).
  std::function<void(plat::store::ItemKind kind, std::uint32_t id, double start, double end)> openItem;
};

class CView_Tasks : public CView {
 public:
  CView_Tasks();
  ~CView_Tasks() override;

  static void SetServices(const TasksServices& services);
  // The next load is the first of the run again (its open groups come from
  // the settings): for tests and tools.
  static void ResetFirstLoad();

  void InitIdentity() override;
  bool Activate(WindowId parent) override;
  void GetCategoryFilter(CCategoryItemsBase& out, bool& noCategories) override;
  void SetCategoryFilter(const CCategoryItemsBase& set, bool noCategories) override;
  void GetNewTaskDates(double& start, double& due) override;
  void OnItemChanged(int kindCode, std::uint32_t itemId, std::uint32_t change) override;
  void OnOptionsChanged(int flag) override;
  void OnTasksChanged() override;
  void OnDateChanged(double date) override;
  void Reload() override;
  void OnFilterChanged() override;
  // "Choose Categories...": the chosen names become the filter.
  void ChooseCategories();
  void Redraw() override;
  void UpdateTitle() override;
  bool Paint(plat::gdi::Dc& dc) override;
  void LoadData() override;

  // The menus, built from the selected row, the grouping and the filter.
  plat::ui::MenuPtr BuildFullMenu() override;
  plat::ui::MenuPtr BuildContextMenu();

  // For tests and tools (use under DataLock()).
  CItemListPainter& Painter() { return painter_; }
  RowList& Rows() { return rows_; }
  TaskGroupTree& Tree() { return tree_; }

 protected:
  std::intptr_t OnMessage(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) override;
  void OnCommand(int commandId, WindowId control, int code) override;
  void OnKeyDown(std::uint32_t virtualKey, std::intptr_t keyData) override;
  void OnLButtonDown(std::uintptr_t flags, int x, int y, int screenX, int screenY) override;
  void OnLButtonUp(std::uintptr_t flags, int x, int y, int screenX, int screenY) override;
  void OnContextMenu(WindowId window, int x, int y, int clientX, int clientY, bool fromKeyboard) override;
  void OnSize(int sizeType, int width, int height) override;
  void OnVScroll(WindowId bar, int code, int position, const plat::ui::ScrollState& info) override;

 private:
  void RequestLoadWhenVisible();
  // Under DataLock(): rebuilds the rows from the tree and lays them out,
  // keeping the selection; records the open groups in the settings.
  void RebuildRowsLocked();
  // Under DataLock(): opens or closes the group of a header row.
  void ToggleGroupLocked(int headerIndex);
  // The group that holds a task (null: none).
  CTaskList_GroupNode* GroupOfLocked(std::uint32_t taskId) const;
  // Under DataLock(): the task of the selected row (null for none or a header).
  const COutlookMobileTask* SelectedTaskLocked() const;
  // Under DataLock(): puts a changed copy of a task into every row that shows it.
  void ReplaceTaskLocked(const std::shared_ptr<COutlookMobileTask>& task);
  // The selected task's id (the last menu's target while another thread has
  // the data); 0 for none.
  std::uint32_t SelectedTaskId();
  // Marks the selected task complete or not (the opposite of what it shows)
  // and posts the new state to the view; false when the data was busy.
  bool ToggleSelectedCompletion();
  // Left: the selected task's next priority (low, normal, high, low), shown
  // and stored at once; false when the data was busy.
  bool CycleSelectedPriority();
  void SetSelectedPriority(std::uint32_t importance);
  // Writes a task's new state (posted by the view to itself); a write the
  // store refuses brings the stored state back on the screen.
  void StoreCompletion(std::uint32_t id, bool complete);
  void OpenTask(std::uint32_t id, double date);
  void DeleteSelected();
  void MakeAppointment();
  void FilterCommand(int commandId);
  void SetGrouping(int grouping);
  void WriteFilter();
  plat::ui::MenuPtr TaskActions(const COutlookMobileTask* task, bool contextOrder);

  CItemListPainter painter_;
  RowList rows_;                                // guarded by DataLock()
  TaskGroupTree tree_;                          // guarded by DataLock()
  std::vector<TaskPtr> tasks_;                  // guarded by DataLock(): the tasks of the last load
  std::uint32_t justMade_ = 0;                  // guarded by DataLock(): a task the user just made
  CCategoryItemsVariable excluded_;             // guarded by DataLock()
  CCategoryItemsVariable filterCopy_;           // guarded by DataLock(): the own set of the last load
  std::vector<std::u16string> inUse_;           // guarded by DataLock(): categories of the loaded tasks
  CRecentCategories recent_;                    // guarded by filterLock_
  std::vector<std::u16string> menuCategories_;  // window thread: the filter menu's categories
  std::uint32_t menuTarget_ = 0;                // window thread: the task of the menu built last
  int pressed_ = -1;                            // window thread
  plat::ui::MenuPtr holdMenu_;                  // window thread: the pressed row's menu while a hold may come
  std::mutex filterLock_;
};
