/*
 * Reads the Tasks view's settings from the view resources and turns a task list into grouped rows.
 * BuildTasksView filters the list, sorts it by three keys, rebuilds the group tree and then fills
 * the rows from the tree, in that order. Header rows get a caption, an icon for the fixed groups,
 * their open state, a count and a colour; task rows carry the tree's day. The grouping table pairs
 * each command with a caption and a tree mode.
 */
#include "views/TasksSupport.h"

#include <algorithm>
#include <memory>

#include "base/FontSet.h"
#include "views/ViewResources.h"

const TaskGroupingEntry kTaskGroupings[9] = {
    {13000, 724, u"Categories", TaskGroupTree::kModeCategory},
    {13001, 526, u"Completed", TaskGroupTree::kModeComplete},
    {13002, 712, u"Priority", TaskGroupTree::kModeImportance},
    {13003, 521, u"Due Date", TaskGroupTree::kModeDue},
    {13004, 727, u"Start Date", TaskGroupTree::kModeStart},
    {13005, 728, u"Date Completed", TaskGroupTree::kModeCompleted},
    {13006, 714, u"Sensitivity", TaskGroupTree::kModeSensitivity},
    {13007, 711, u"Subject", TaskGroupTree::kModeSubject},
    {13008, 7513, u"All Tasks", TaskGroupTree::kModeAll},
};

namespace {

// The icon a fixed group's header shows before its caption (none for the others).
const char16_t* GroupIcon(TaskGroupKind kind) {
  switch (kind) {
    case TaskGroupKind::kCompleteYes:
      return u"task1";
    case TaskGroupKind::kCompleteNo:
      return u"task0";
    case TaskGroupKind::kPriorityHigh:
      return u"taskhi";
    case TaskGroupKind::kPriorityLow:
      return u"tasklow";
    case TaskGroupKind::kSensitivityPersonal:
      return u"personal";
    case TaskGroupKind::kSensitivityPrivate:
      return u"private";
    case TaskGroupKind::kSensitivityConfidential:
      return u"confidential";
    default:
      return u"";
  }
}

}  // namespace

TasksQuery ReadTasksQuery(const CViewResources& res) {
  TasksQuery q;
  // Each setting falls back to its default when absent; the grouping read is passed through
  // NormalizeMode, and any group order other than 1 becomes 0.
  q.grouping = TaskGroupTree::NormalizeMode(static_cast<int>(res.Number(u"Tasks.Grouping", 11)));
  q.groupOrder = res.Number(u"Tasks.GroupOrder", 0) == 1 ? 1 : 0;
  q.showDone = res.YesNo(u"Tasks.ShowDone", true);
  static const char16_t* const kSort[3] = {u"Tasks.Sort1", u"Tasks.Sort2", u"Tasks.Sort3"};
  static const char16_t* const kOrder[3] = {u"Tasks.Order1", u"Tasks.Order2", u"Tasks.Order3"};
  for (int i = 0; i < 3; ++i) {
    // Each sort key and order defaults to the value TasksQuery starts with, so an absent entry
    // leaves that key as declared.
    q.sort[i] = static_cast<int>(res.Number(kSort[i], static_cast<std::uint32_t>(q.sort[i])));
    q.order[i] = res.Number(kOrder[i], q.order[i] ? 1 : 0) != 0;
  }
  return q;
}

TasksFilter ChooseTasksFilter(const CCategoryItemsBase* excludedNow, const CCategoryItemsBase& ownSet,
                              bool noCategories) {
  // The first rule that applies wins: a non-empty set of categories excluded now (mode 4), then
  // the no-categories choice (mode 1), then a non-empty own set (mode 2), else mode 0 with the
  // empty own set.
  if (excludedNow && excludedNow->Count() > 0) return {excludedNow, 4};
  if (noCategories) return {&ownSet, 1};
  if (ownSet.Count() > 0) return {&ownSet, 2};
  return {&ownSet, 0};
}

ListDisplayOptions TasksDisplayOptions(const CViewResources& res) {
  ListDisplayOptions o;
  o.wrapAppointments = false;
  o.wrapTasks = res.YesNo(u"Tasks.Wrap", true);
  o.taskDueLine = true;
  o.compressed = res.YesNo(u"Tasks.Compressed", false);
  o.timeline = false;
  o.locationLine = false;
  o.indicatorColors = 0;
  o.priorityIcons = res.YesNo(u"Icon.Priority", true);
  o.maxLines = 6;
  const int textSize = static_cast<int>(res.Number(u"Tasks.TextSize", 8));
  const int headerSize = static_cast<int>(res.Number(u"Tasks.HeaderSize", 8));
  // Without a font set the three fonts keep ListDisplayOptions' defaults; bold is passed as 1,
  // plain as 0.
  if (CFontSet* fonts = ItemFontSet()) {
    o.textFont = fonts->GetFont(textSize, res.YesNo(u"Tasks.TextBold", false) ? 1 : 0);
    o.plainTextFont = fonts->GetFont(textSize, 0);
    o.headerFont = fonts->GetFont(headerSize, res.YesNo(u"Tasks.HeaderBold", true) ? 1 : 0);
  }
  LoadListColours(res, o);
  return o;
}

void BuildTaskRows(const CViewResources& res, const TaskGroupTree& tree, bool detectLinks, RowList& rows) {
  // The rows are rebuilt from scratch, one row per tree entry in the tree's order.
  rows.Clear();
  const plat::gdi::ColorRef headerText = res.Colour(u"List.Date");
  for (const TaskGroupEntry& e : tree.Entries()) {
    if (!e.task) {
      auto header = std::make_shared<TaskGroupHeader>();
      header->name = std::u16string(e.group->Caption().View());
      header->iconName = GroupIcon(e.group->Kind());
      header->expanded = e.group->IsOpen();
      header->count = e.group->Count();
      header->textColour = headerText;
      // A category header takes its category's colour when the resources give one for a set
      // holding only that name; otherwise, and for an unnamed category, it keeps the date colour.
      if (e.group->IsCategory() && !e.group->Name().empty()) {
        CCategoryItems one;
        one.Add(e.group->Name());
        plat::gdi::ColorRef c;
        if (res.CategoryColour(one, c)) header->textColour = c;
      }
      rows.AppendGroupHeader(std::move(header));
      continue;
    }
    // Task rows carry today: the span marks of a task are drawn for today.
    ListRow* row = rows.AppendRow(kRowTask, e.task, tree.Today());
    // Link kinds are filled only when asked for and only when a row was appended.
    if (row && detectLinks) row->linkKinds = RowLinkKinds(*e.task);
  }
}

const COutlookMobileTask* TaskOfRow(const RowList& rows, int index) {
  const ListRow* row = rows.RowAt(index);
  // Null when RowAt gives no row for the index, and for header or other non-task rows.
  return row && row->rowType == kRowTask ? row->Task() : nullptr;
}

void BuildTasksView(const CViewResources& res, const COutlookMobileTaskList* list, const TasksQuery& query,
                    const TasksFilter& filter, const TaskGroupExpansion* initial, bool detectLinks,
                    std::vector<TaskPtr>& tasks, TaskGroupTree& tree, RowList& rows) {
  tasks.clear();
  // A null list leaves tasks empty, so the tree and rows are built with no tasks.
  if (list) list->FilterTasks(tasks, query.showDone, filter.set, filter.mode);
  COutlookMobileTaskList::SortTasks(tasks, query.sort[0], query.order[0], query.sort[1], query.order[1],
                                    query.sort[2], query.order[2]);
  // The tree is rebuilt before the rows because BuildTaskRows reads its entries; initial is passed
  // to it as the starting group expansion.
  tree.Rebuild(query.grouping, query.groupOrder, tasks, initial);
  BuildTaskRows(res, tree, detectLinks, rows);
}
