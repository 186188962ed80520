/*
 * Builds the groups of the Tasks view and fills them with tasks. Rebuild drives a load:
 * SaveExpanded records the open state of the old nodes, Build destroys them and makes the fixed
 * nodes of the grouping, Place puts each task into its groups, subject and category groups are
 * sorted by name, and RestoreExpanded reopens what was recorded. byName_ indexes the subject and
 * category nodes by folded name so that repeated values reuse one node. expandedBits_ and
 * expandedCategories_ outlive the nodes; RecordBit writes the bits both in SaveExpanded and in
 * Clear. Entries flattens the nodes into the rows the view draws.
 */
#include "pim/TaskGroupTree.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/Language.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"

namespace {

using K = TaskGroupKind;

// The string id that names the group of tasks without subject.
constexpr std::uint32_t kNoSubject = 2300;

// The fixed nodes of a grouping in their default order ("Tasks.GroupOrder" 0).
std::vector<TaskGroupKind> DefaultOrder(int mode) {
  switch (mode) {
    case TaskGroupTree::kModeAll:
      return {K::kAll};
    case TaskGroupTree::kModeComplete:
      return {K::kCompleteYes, K::kCompleteNo};
    case TaskGroupTree::kModeImportance:
      return {K::kPriorityHigh, K::kPriorityNormal, K::kPriorityLow};
    // Due and start dates put the farthest future first and end with overdue or started, then no
    // date; Build reverses the list when groupOrder is 1.
    case TaskGroupTree::kModeDue:
      return {K::kDateDueNext30PlusDays, K::kDateDueNext30Days, K::kDateDueNext7Days,
              K::kDateDueToday,          K::kDateDueOverdue,    K::kDateDueNone};
    case TaskGroupTree::kModeStart:
      return {K::kDateStartNext30PlusDays, K::kDateStartNext30Days, K::kDateStartNext7Days,
              K::kDateStartToday,          K::kDateStartStarted,    K::kDateStartNone};
    case TaskGroupTree::kModeCompleted:
      return {K::kDateCompletedToday, K::kDateCompletedPast7Days, K::kDateCompletedPast30Days,
              K::kDateCompletedPast30PlusDays, K::kDateCompletedNone};
    case TaskGroupTree::kModeSensitivity:
      return {K::kSensitivityConfidential, K::kSensitivityPrivate, K::kSensitivityPersonal,
              K::kSensitivityNormal};
    default:
      return {};  // subject and category nodes come with their tasks
  }
}

}  // namespace

// For example 12 becomes 10 (category) and 8 becomes 11 (all tasks).
int TaskGroupTree::NormalizeMode(int mode) {
  switch (mode) {
    case kModeSubject:
    case kModeDue:
    case kModeStart:
    case kModeComplete:
    case kModeImportance:
    case kModeSensitivity:
    case kModeCompleted:
    case kModeCategory:
    case kModeAll:
      return mode;
    default:
      // Values above the last grouping group by category; the gaps (0, 8, 9)
      // and negative values have no grouping of their own and show all tasks.
      return mode > kModeAll ? kModeCategory : kModeAll;
  }
}

void TaskGroupTree::Rebuild(int grouping, int groupOrder, const std::vector<TaskPtr>& tasks,
                            const TaskGroupExpansion* initial) {
  // This must run before Build, because Build's Clear destroys the nodes whose open category names
  // are read here.
  SaveExpanded();
  Build(grouping, groupOrder);
  for (const TaskPtr& task : tasks) Place(task);
  // Sorting waits until every task is placed, because Place appends subject and category nodes in
  // the order their values first appear.
  if (mode_ == kModeSubject || mode_ == kModeCategory) SortNodesByName(groupOrder == 1);
  // On a run's first load the tree is still empty, so these values replace anything SaveExpanded
  // recorded.
  if (initial) {
    SetExpandedBits(initial->bits);
    SetExpandedCategories(initial->categories);
  }
  RestoreExpanded();
}

void TaskGroupTree::Build(int grouping, int groupOrder) {
  // Clear writes the old nodes' open bits into expandedBits_ before it destroys them.
  Clear();
  // floor drops the time of day, so 45123.75 becomes day 45123, the day every date test of this
  // build uses.
  today_ = static_cast<int>(std::floor(plat::Clock::NowOle()));
  mode_ = NormalizeMode(grouping);
  // Tasks with an empty subject are keyed under this text, so they share a group with any task
  // whose subject equals it without case.
  if (mode_ == kModeSubject) noSubject_ = LoadText(kNoSubject);
  std::vector<TaskGroupKind> kinds = DefaultOrder(mode_);
  if (groupOrder == 1) std::reverse(kinds.begin(), kinds.end());
  nodes_.reserve(kinds.size());
  // DefaultOrder only yields fixed kinds, so no node made here is null; subject and category
  // groupings start with no nodes at all.
  for (TaskGroupKind kind : kinds) nodes_.push_back(MakeFixedTaskGroupNode(kind));
}

bool TaskGroupTree::Place(const TaskPtr& task) {
  if (!task) return false;
  if (mode_ == kModeSubject) {
    PlaceBySubject(task);
    return true;
  }
  if (mode_ == kModeCategory) {
    PlaceByCategory(task);
    return true;
  }
  bool placed = false;
  // The call comes before || so that every node tests the task; a task can land in several nodes,
  // and false means no fixed node took it.
  for (const auto& node : nodes_) placed = node->AddIfMatches(task, today_) || placed;
  return placed;
}

void TaskGroupTree::PlaceBySubject(const TaskPtr& task) {
  const std::u16string_view key = task->subject.IsEmpty() ? noSubject_.View() : task->subject.View();
  CTaskList_GroupNode* node = FindByName(key);
  // Append also registers the new node in byName_, so the next task with an equal subject finds
  // it.
  if (!node) node = Append(std::make_unique<CTaskList_SubjectNode>(key));
  node->Add(task);
}

void TaskGroupTree::PlaceByCategory(const TaskPtr& task) {
  // Names are unique without case here: a node is made only when none matches.
  const CCategoryItems& categories = task->categories;
  if (categories.Count() == 0) {
    // Tasks without categories share one unnamed node, which is found by the empty key.
    CTaskList_GroupNode* node = FindByName(u"");
    if (!node) node = Append(std::make_unique<CTaskList_CategoryNode>(std::u16string_view()));
    node->Add(task);
    return;
  }
  for (int i = 0; i < categories.Count(); ++i) {
    const std::u16string_view category = categories.Name(i);
    CTaskList_GroupNode* node = FindByName(category);
    if (!node) node = Append(std::make_unique<CTaskList_CategoryNode>(category));
    node->Add(task);
  }
}

CTaskList_GroupNode* TaskGroupTree::FindByName(std::u16string_view text) const {
  // The text is cut to the same 127 characters as node names, so subjects that agree on their
  // first 127 characters share a group.
  const auto it = byName_.find(plat::FoldCase(text.substr(0, kTaskGroupNameMax)));
  return it == byName_.end() ? nullptr : it->second;
}

CTaskList_GroupNode* TaskGroupTree::Append(std::unique_ptr<CTaskList_GroupNode> node) {
  CTaskList_GroupNode* added = node.get();
  // emplace never replaces an existing key; callers append only after FindByName has missed.
  byName_.emplace(plat::FoldCase(added->Name()), added);
  nodes_.push_back(std::move(node));
  return added;
}

void TaskGroupTree::SortNodesByName(bool ascending) {
  // Folded names compare as CompareNoCase compares the names: fold each once.
  std::vector<std::pair<std::u16string, std::unique_ptr<CTaskList_GroupNode>>> keyed;
  keyed.reserve(nodes_.size());
  // Nodes are moved out and moved back slot by slot, so the node objects stay where they are and
  // the pointers in byName_ stay valid.
  for (auto& node : nodes_) keyed.emplace_back(plat::FoldCase(node->Name()), std::move(node));
  std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
    // Descending order uses b < a instead of negating the comparison, so equal names keep their
    // placement order in both directions.
    return ascending ? a.first < b.first : b.first < a.first;
  });
  for (std::size_t i = 0; i < keyed.size(); ++i) nodes_[i] = std::move(keyed[i].second);
}

void TaskGroupTree::SaveExpanded() {
  // Only category groupings with live nodes rewrite the list, so the names loaded for the first
  // load survive until real nodes exist.
  const bool categories = mode_ == kModeCategory && !nodes_.empty();
  if (categories) expandedCategories_.Clear();
  for (const auto& node : nodes_) {
    RecordBit(*node);
    // The unnamed group has no key and no bit, so RestoreExpanded closes it in the category
    // grouping.
    if (categories && node->IsCategory() && node->IsOpen() && !node->CategoryKey().empty())
      expandedCategories_.Add(node->CategoryKey());
  }
}

void TaskGroupTree::RestoreExpanded() {
  for (const auto& node : nodes_) {
    // Subject nodes have bit 0, so they come back closed except in grouping 11.
    const bool open = (node->Bit() & expandedBits_) != 0 || mode_ == kModeAll ||
                      (mode_ == kModeCategory && node->IsCategory() && !node->CategoryKey().empty() &&
                       expandedCategories_.Contains(node->CategoryKey()));
    node->SetOpen(open);
  }
}

void TaskGroupTree::SetExpandedCategories(std::u16string_view joined) {
  CCategoryItemsVariable parsed;
  parsed.Parse(joined);
  expandedCategories_.AssignFrom(parsed);
}

std::u16string TaskGroupTree::ExpandedCategoriesText() const {
  // The length is 4 plus each name's length plus 2 for its ", "; for example, "Home" and "Work"
  // give 4 + 6 + 6 = 16, which is passed to Join.
  int length = 4;
  for (int i = 0; i < expandedCategories_.Count(); ++i)
    length += static_cast<int>(std::u16string_view(expandedCategories_.Name(i)).size()) + 2;
  return expandedCategories_.Join(length);
}

void TaskGroupTree::ToggleAll() {
  // If any node is open, every node closes; if all are closed, every node opens.
  const bool anyOpen = std::any_of(nodes_.begin(), nodes_.end(), [](const auto& n) { return n->IsOpen(); });
  for (const auto& node : nodes_) node->SetOpen(!anyOpen);
}

void TaskGroupTree::Clear() {
  for (const auto& node : nodes_) {
    RecordBit(*node);
    node->ClearMembers();
  }
  nodes_.clear();
  // byName_ holds raw pointers into nodes_, so it is cleared together with it.
  byName_.clear();
}

void TaskGroupTree::RecordBit(const CTaskList_GroupNode& node) {
  // Nodes with bit 0 leave the mask unchanged whether they are open or closed.
  if (node.IsOpen())
    expandedBits_ |= node.Bit();
  else
    expandedBits_ &= ~node.Bit();
}

CTaskList_GroupNode* TaskGroupTree::Node(int i) const {
  if (i < 0 || i >= NodeCount()) return nullptr;
  return nodes_[static_cast<std::size_t>(i)].get();
}

std::vector<TaskGroupEntry> TaskGroupTree::Entries() const {
  std::vector<TaskGroupEntry> entries;
  for (int i = 0; i < NodeCount(); ++i) {
    const CTaskList_GroupNode* node = nodes_[static_cast<std::size_t>(i)].get();
    // Every group yields a header, even an empty or closed one, and its index lets Node find it
    // when the header is tapped.
    entries.push_back({node, i, nullptr});
    if (!node->IsOpen()) continue;
    for (const TaskPtr& task : node->Members()) entries.push_back({node, i, task});
  }
  return entries;
}
