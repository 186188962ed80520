// COutlookMobileTaskList: every task of the store, loaded once (directly from
// "Tasks Database", or through the object model when "\dmtapi.txt" is in the
// program folder) and patched per store change. Lock discipline: ItemList.h.
#pragma once

#include <memory>
#include <vector>

#include "pim/CategoryItems.h"
#include "pim/ItemList.h"

using TaskPtr = std::shared_ptr<COutlookMobileTask>;

class COutlookMobileTaskList : public COutlookMobilePIMItemList {
 public:
  // useDirect: -1 decides by "\dmtapi.txt" in the program folder (checked
  // here, once); 0 the object model; 1 the direct reader.
  explicit COutlookMobileTaskList(CPimConnection* connection, int useDirect = -1);
  ~COutlookMobileTaskList() override;

  ItemPtr NewItem(bool append) override;
  // The 14 tags of a task load.
  std::vector<std::uint32_t> GetTags(bool rebuild) override;
  bool UsesDirectReader() const { return useDirect_; }

  TaskPtr Find(std::uint32_t id) const;
  void OnStoreChange(std::uint32_t id, std::uint32_t message) override;

  void GatherTasksForDay(double day, std::vector<TaskPtr>& out, bool completedTasks, bool undatedTasks,
                         bool overdueTasks, bool spanning, const CCategoryItemsBase* filterSet,
                         int filterType) const;
  void FilterTasks(std::vector<TaskPtr>& out, bool showCompleted, const CCategoryItemsBase* filterSet,
                   int filterType) const;
  // Keys 1 subject, 2 due, 3 start, 4 complete, 5 importance (0, 6: equal); a
  // key with direction flag 0 sorts high to low, with 1 low to high. Stable.
  static void SortTasks(std::vector<TaskPtr>& tasks, int key1, bool desc1, int key2, bool desc2, int key3,
                        bool desc3);

  // Writes the explicit complete state of a task. The list shows the new state
  // at once; when the store refuses, the previous wrapper is put back.
  PimSaveResult SetTaskComplete(std::uint32_t id, bool complete);

 protected:
  DirectLoadResult LoadItems(std::vector<ItemPtr>& fresh) override;

 private:
  bool useDirect_;
};

// Whether "dmtapi.txt" is in the program folder.
bool TaskObjectModelSwitch();
