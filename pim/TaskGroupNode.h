// The groups of the Tasks view: one node per group, each knowing its own
// membership test.
//
// A fixed node (completion, importance, sensitivity, due, start and completion
// dates, All) has a kind with its bit in the tree's expanded mask and the
// string ids of its title and name. Subject and category nodes have no bit and
// are named by the value they stand for; placement (TaskGroupTree::Place)
// decides what they hold.
//
// A node's members are the tasks of the list it was built from, in the order
// they were placed; the view turns them into rows (TaskGroupTree::Entries).
// Nodes belong to their tree and share its lock (the view's data lock).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/CeString.h"
#include "pim/TaskList.h"

// Every node class, fixed kinds first in the order of kTaskGroupKinds.
enum class TaskGroupKind {
  kAll,
  kCompleteNo,
  kCompleteYes,
  kPriorityLow,
  kPriorityNormal,
  kPriorityHigh,
  kSensitivityNormal,
  kSensitivityPersonal,
  kSensitivityPrivate,
  kSensitivityConfidential,
  kDateCompletedToday,
  kDateCompletedPast7Days,
  kDateCompletedPast30Days,
  kDateCompletedPast30PlusDays,
  kDateCompletedNone,
  kDateDueToday,
  kDateDueOverdue,
  kDateDueNone,
  kDateDueNext7Days,
  kDateDueNext30Days,
  kDateDueNext30PlusDays,
  kDateStartToday,
  kDateStartStarted,
  kDateStartNone,
  kDateStartNext7Days,
  kDateStartNext30Days,
  kDateStartNext30PlusDays,
  kSubject,
  kCategory,
};

inline constexpr int kTaskGroupKindCount = static_cast<int>(TaskGroupKind::kCategory) + 1;

class CTaskList_GroupNode;

// What a kind is: its bit in the expanded mask (0 for subject and category
// nodes), the string ids of its title and name (0: none), and for a fixed
// kind how a node of its class is made.
struct TaskGroupKindInfo {
  TaskGroupKind kind;
  std::uint32_t bit;
  std::uint32_t titleId;
  std::uint32_t nameId;
  std::unique_ptr<CTaskList_GroupNode> (*make)();
};

// One entry per kind, in the order of TaskGroupKind.
extern const TaskGroupKindInfo kTaskGroupKinds[kTaskGroupKindCount];
const TaskGroupKindInfo& TaskGroupKindInfoOf(TaskGroupKind kind);

// Titles and names are cut to this many characters, category keys to 63.
inline constexpr std::size_t kTaskGroupNameMax = 127;
inline constexpr std::size_t kTaskGroupKeyMax = 63;

class CTaskList_GroupNode {
 public:
  CTaskList_GroupNode(const CTaskList_GroupNode&) = delete;
  CTaskList_GroupNode& operator=(const CTaskList_GroupNode&) = delete;
  virtual ~CTaskList_GroupNode() = default;

  // The node's test for a task on the day number today.
  virtual bool Matches(const COutlookMobileTask& task, int today) const = 0;

  // Appends the task when it passes the test; whether it did.
  bool AddIfMatches(const TaskPtr& task, int today);
  // Appends the task unless it is the last member already (a task is listed
  // once per group even when it names a category twice).
  void Add(const TaskPtr& task);
  // Empties the members (the open state stays).
  void ClearMembers() { members_.clear(); }

  void ToggleOpen() { open_ = !open_; }
  void SetOpen(bool open) { open_ = open; }
  bool IsOpen() const { return open_; }

  // The name, or string 723 when it is empty, after "title : " when there is a title.
  CeString Caption() const;
  // "(1 item)" for one member (string 7500), else string 7501 with the count.
  CeString CountText() const;
  // The name equals the text without case, on at most 127 characters.
  bool NameEquals(std::u16string_view text) const;

  TaskGroupKind Kind() const { return kind_; }
  std::uint32_t Bit() const { return bit_; }
  bool IsCategory() const { return kind_ == TaskGroupKind::kCategory; }
  const std::u16string& Title() const { return title_; }
  const std::u16string& Name() const { return name_; }
  // Category nodes: the name under which the expanded state is kept.
  const std::u16string& CategoryKey() const { return categoryKey_; }
  const std::vector<TaskPtr>& Members() const { return members_; }
  int Count() const { return static_cast<int>(members_.size()); }

 protected:
  // A fixed node: bit, title and name of its kind, loaded from the language texts.
  explicit CTaskList_GroupNode(TaskGroupKind kind);
  // A subject or category node named by a value.
  CTaskList_GroupNode(TaskGroupKind kind, std::u16string_view name, std::u16string_view categoryKey);

 private:
  TaskGroupKind kind_;
  std::uint32_t bit_ = 0;
  std::u16string title_;
  std::u16string name_;
  std::u16string categoryKey_;
  bool open_ = true;
  std::vector<TaskPtr> members_;
};

// The fixed node classes: each is its kind's test (TaskGroupNode.cpp).
#define DM_TASK_GROUP_FIXED_NODE(Class, Kind)                               \
  class Class final : public CTaskList_GroupNode {                          \
   public:                                                                  \
    Class() : CTaskList_GroupNode(TaskGroupKind::Kind) {}                   \
    bool Matches(const COutlookMobileTask& task, int today) const override; \
  };

DM_TASK_GROUP_FIXED_NODE(CTaskList_AllNode, kAll)
DM_TASK_GROUP_FIXED_NODE(CTaskList_CompleteNode_NO, kCompleteNo)
DM_TASK_GROUP_FIXED_NODE(CTaskList_CompleteNode_YES, kCompleteYes)
DM_TASK_GROUP_FIXED_NODE(CTaskList_PriorityNode_Low, kPriorityLow)
DM_TASK_GROUP_FIXED_NODE(CTaskList_PriorityNode_Normal, kPriorityNormal)
DM_TASK_GROUP_FIXED_NODE(CTaskList_PriorityNode_High, kPriorityHigh)
DM_TASK_GROUP_FIXED_NODE(CTaskList_SensitivityNode_Normal, kSensitivityNormal)
DM_TASK_GROUP_FIXED_NODE(CTaskList_SensitivityNode_Personal, kSensitivityPersonal)
DM_TASK_GROUP_FIXED_NODE(CTaskList_SensitivityNode_Private, kSensitivityPrivate)
DM_TASK_GROUP_FIXED_NODE(CTaskList_SensitivityNode_Confidential, kSensitivityConfidential)
DM_TASK_GROUP_FIXED_NODE(CTaskList_DateCompletedNode_Today, kDateCompletedToday)
DM_TASK_GROUP_FIXED_NODE(CTaskList_DateCompletedNode_Past7Days, kDateCompletedPast7Days)
DM_TASK_GROUP_FIXED_NODE(CTaskList_DateCompletedNode_Past30Days, kDateCompletedPast30Days)
DM_TASK_GROUP_FIXED_NODE(CTaskList_DateCompletedNode_Past30PlusDays, kDateCompletedPast30PlusDays)
DM_TASK_GROUP_FIXED_NODE(CTaskList_DateCompletedNode_None, kDateCompletedNone)
DM_TASK_GROUP_FIXED_NODE(CTaskList_DateDueNode_Today, kDateDueToday)
DM_TASK_GROUP_FIXED_NODE(CTaskList_DateDueNode_Overdue, kDateDueOverdue)
DM_TASK_GROUP_FIXED_NODE(CTaskList_DateDueNode_None, kDateDueNone)
DM_TASK_GROUP_FIXED_NODE(CTaskList_DateDueNode_Next7Days, kDateDueNext7Days)
DM_TASK_GROUP_FIXED_NODE(CTaskList_DateDueNode_Next30Days, kDateDueNext30Days)
DM_TASK_GROUP_FIXED_NODE(CTaskList_DateDueNode_Next30PlusDays, kDateDueNext30PlusDays)
DM_TASK_GROUP_FIXED_NODE(CTaskList_DateStartNode_Today, kDateStartToday)
DM_TASK_GROUP_FIXED_NODE(CTaskList_DateStartNode_Started, kDateStartStarted)
DM_TASK_GROUP_FIXED_NODE(CTaskList_DateStartNode_None, kDateStartNone)
DM_TASK_GROUP_FIXED_NODE(CTaskList_DateStartNode_Next7Days, kDateStartNext7Days)
DM_TASK_GROUP_FIXED_NODE(CTaskList_DateStartNode_Next30Days, kDateStartNext30Days)
DM_TASK_GROUP_FIXED_NODE(CTaskList_DateStartNode_Next30PlusDays, kDateStartNext30PlusDays)

#undef DM_TASK_GROUP_FIXED_NODE

// One group per distinct subject (without case); placement fills it.
class CTaskList_SubjectNode final : public CTaskList_GroupNode {
 public:
  explicit CTaskList_SubjectNode(std::u16string_view subject);
  bool Matches(const COutlookMobileTask&, int) const override { return true; }
};

// One group per category met, and one without name for tasks without category.
class CTaskList_CategoryNode final : public CTaskList_GroupNode {
 public:
  explicit CTaskList_CategoryNode(std::u16string_view category);
  bool Matches(const COutlookMobileTask&, int) const override { return true; }
};

// A new node of a fixed kind; null for kSubject and kCategory.
std::unique_ptr<CTaskList_GroupNode> MakeFixedTaskGroupNode(TaskGroupKind kind);
