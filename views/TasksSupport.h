// What the Tasks view reads and computes beside its window: the query of a
// load from the settings (grouping, group order, completed tasks, the three
// sort keys), the category filter a load applies, the display options of its
// list, and the rows of the grouping tree.
#pragma once

#include <string>
#include <vector>

#include "pim/CategoryItems.h"
#include "pim/TaskGroupTree.h"
#include "pim/TaskList.h"
#include "views/ItemListPainter.h"
#include "views/RowList.h"

struct CViewResources;

// Grouping menu commands and the grouping each one sets (the last entry of
// the menu, the group order, has no grouping).
inline constexpr int kCmdGroupFirst = 13000;
inline constexpr int kCmdGroupLast = 13008;
inline constexpr int kCmdGroupOrder = 13009;
struct TaskGroupingEntry {
  int command;
  std::uint32_t labelId;
  const char16_t* label;  // the English fallback
  int grouping;
};
extern const TaskGroupingEntry kTaskGroupings[9];

struct TasksQuery {
  int grouping = TaskGroupTree::kModeAll;  // already normalised
  int groupOrder = 0;
  bool showDone = true;
  int sort[3] = {4, 2, 1};
  bool order[3] = {false, true, true};  // 0 high to low, 1 low to high
};

// "Tasks.Grouping" (a value outside the known groupings shows all tasks),
// "Tasks.GroupOrder", "Tasks.ShowDone", "Tasks.Sort1".."Sort3", "Tasks.Order1".."Order3".
TasksQuery ReadTasksQuery(const CViewResources& res);

// The category filter of a load. With the time-based filter in force (its
// excluded set holds any category) that set with mode 4; else the own set
// with mode 1 when the no-category flag is on, 2 when the set is not empty,
// 0 otherwise.
struct TasksFilter {
  const CCategoryItemsBase* set = nullptr;
  int mode = 0;
};
TasksFilter ChooseTasksFilter(const CCategoryItemsBase* excludedNow, const CCategoryItemsBase& ownSet,
                              bool noCategories);

// The list's options: wrapping and compression from the settings, the due
// line, priority icons per "Icon.Priority", at most six lines, the fonts of
// "Tasks.TextSize"/"TextBold" and "Tasks.HeaderSize"/"HeaderBold", the list colours.
ListDisplayOptions TasksDisplayOptions(const CViewResources& res);

// The rows of the tree: every group's header (caption, member count, open
// state; a category group's header in its category's colour) and the member
// tasks of the open groups. With detectLinks each task row gets the link
// kinds of its subject.
void BuildTaskRows(const CViewResources& res, const TaskGroupTree& tree, bool detectLinks, RowList& rows);

// The whole rebuild of a load: the tasks of the list that pass the filter
// (gathered in one pass, however many there are), sorted by the query's keys,
// placed in the tree of its grouping (opened from initial at the first load of
// a run, else as they were), and the rows of the tree. No list: no tasks.
void BuildTasksView(const CViewResources& res, const COutlookMobileTaskList* list, const TasksQuery& query,
                    const TasksFilter& filter, const TaskGroupExpansion* initial, bool detectLinks,
                    std::vector<TaskPtr>& tasks, TaskGroupTree& tree, RowList& rows);

// The task row of the index (null for a header or no row).
const COutlookMobileTask* TaskOfRow(const RowList& rows, int index);
