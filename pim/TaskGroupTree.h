// TaskGroupTree: the groups of the Tasks view and the tasks in each.
//
// A load of the view rebuilds the tree from scratch (Rebuild): it records
// which groups are open, makes the nodes of the grouping, places the filtered
// and sorted tasks one by one (so every group keeps the list's order), orders
// subject and category groups by name, and opens the groups recorded as open.
//
// Groupings ("Tasks.Grouping"): 1 subject, 2 due date, 3 start date,
// 4 completion, 5 importance, 6 sensitivity, 7 completion date, 10 category,
// 11 all tasks. Values above 11 group by category; 0, 8, 9 and negative
// values show all tasks. "Tasks.GroupOrder" 1 reverses
// the fixed groups and sorts subject and category groups from A to Z (from Z
// to A otherwise).
//
// The open state lives on in two places between rebuilds: one bit per fixed
// group class (ExpandedBits, kept in "Tasks.GroupExp") and the names of the
// open category groups (ExpandedCategories, kept in "Tasks.CategoriesExp").
//
// The tree is the view's; every call happens under the view's data lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pim/CategoryItems.h"
#include "pim/TaskGroupNode.h"

// One line of what the Tasks view shows: a group's header (task null), or a
// member task of an open group. The view makes one row of each: a header row
// from the group's Caption, CountText, IsOpen and Count, and a task row of the
// task; the group's index finds the node again (Node) when its header is tapped.
struct TaskGroupEntry {
  const CTaskList_GroupNode* group = nullptr;
  int groupIndex = -1;
  TaskPtr task;
};

// The open state a run starts with (from the settings file).
struct TaskGroupExpansion {
  std::uint32_t bits = 0;
  std::u16string_view categories;  // category names joined with ", "
};

class TaskGroupTree {
 public:
  static constexpr int kModeSubject = 1;
  static constexpr int kModeDue = 2;
  static constexpr int kModeStart = 3;
  static constexpr int kModeComplete = 4;
  static constexpr int kModeImportance = 5;
  static constexpr int kModeSensitivity = 6;
  static constexpr int kModeCompleted = 7;
  static constexpr int kModeCategory = 10;
  static constexpr int kModeAll = 11;

  TaskGroupTree() = default;
  TaskGroupTree(const TaskGroupTree&) = delete;
  TaskGroupTree& operator=(const TaskGroupTree&) = delete;

  // A known grouping as it is; any other value (0, 8, 9, negative, above 11) 11.
  static int NormalizeMode(int mode);

  // The whole rebuild of a load: SaveExpanded, Build, Place every task in
  // order, SortNodesByName for subject and category groups, then
  // RestoreExpanded, from initial when given (the first load of a run).
  void Rebuild(int grouping, int groupOrder, const std::vector<TaskPtr>& tasks,
               const TaskGroupExpansion* initial = nullptr);

  // Destroys the nodes, takes today from the clock and makes the fixed nodes
  // of the grouping, reversed when groupOrder is 1.
  void Build(int grouping, int groupOrder);
  // Adds one task where the grouping puts it; whether it landed in a group.
  bool Place(const TaskPtr& task);
  // Orders the nodes by name without case (equal names keep their order).
  void SortNodesByName(bool ascending);

  // Records the open state of the nodes: the bits of fixed nodes; with
  // category groups, the names of the open ones (other groupings leave the
  // names as they are).
  void SaveExpanded();
  // Opens a node whose bit is recorded, every node of grouping 11, and a
  // category node whose name is recorded; closes every other node.
  void RestoreExpanded();
  void SetExpandedBits(std::uint32_t bits) { expandedBits_ = bits; }
  void SetExpandedCategories(const CCategoryItemsBase& categories) {
    expandedCategories_.AssignFrom(categories);
  }
  void SetExpandedCategories(std::u16string_view joined);
  std::uint32_t ExpandedBits() const { return expandedBits_; }
  const CCategoryItemsVariable& ExpandedCategories() const { return expandedCategories_; }
  // The open category names joined with ", ", none left out.
  std::u16string ExpandedCategoriesText() const;

  // Closes every open node, or opens them all when none is open.
  void ToggleAll();
  // Destroys the nodes; their open state goes into the expanded bits first.
  void Clear();

  int Mode() const { return mode_; }
  // The day number the tests of the last Build use.
  int Today() const { return today_; }
  int NodeCount() const { return static_cast<int>(nodes_.size()); }
  // The i-th node in display order; null outside the range.
  CTaskList_GroupNode* Node(int i) const;
  // Every header with the member tasks of the open groups, in display order.
  std::vector<TaskGroupEntry> Entries() const;

 private:
  void PlaceBySubject(const TaskPtr& task);
  void PlaceByCategory(const TaskPtr& task);
  void RecordBit(const CTaskList_GroupNode& node);
  // Subject and category groupings: the node whose name equals the text
  // without case (on at most 127 characters), and a new named node appended.
  CTaskList_GroupNode* FindByName(std::u16string_view text) const;
  CTaskList_GroupNode* Append(std::unique_ptr<CTaskList_GroupNode> node);

  std::vector<std::unique_ptr<CTaskList_GroupNode>> nodes_;
  int mode_ = kModeAll;
  int today_ = 0;
  std::uint32_t expandedBits_ = 0;
  CCategoryItemsVariable expandedCategories_;
  std::unordered_map<std::u16string, CTaskList_GroupNode*> byName_;  // folded name -> node
  CeString noSubject_;  // string 2300, the key of tasks without subject
};
