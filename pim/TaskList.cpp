/*
 * Loads the task items of the store into the list and keeps them current, then gives filtered and
 * sorted selections to the views. A load either uses the direct reader or walks the store's task
 * collection, and keepGoing_ can stop the walk part way through. items_ is shared under lock_;
 * store changes and completion toggles replace an entry with a new task object instead of editing
 * it, so anyone holding a TaskPtr keeps a stable copy. SetTaskComplete updates the list before it
 * saves and puts the old entry back when the save fails.
 */
#include "pim/TaskList.h"

#include <algorithm>
#include <cmath>

#include "pim/CategoryFilter.h"
#include "platform/fs/DeviceFs.h"
#include "platform/store/ItemCollection.h"
#include "platform/store/Tags.h"
#include "platform/time/Clock.h"

namespace store = plat::store;
namespace tag = plat::store::tag;

namespace {

// The no-date marker passes through unchanged, so IsNoDate still recognizes the result.
double DayNumber(double date) { return IsNoDate(date) ? NoDate : std::floor(date); }

// hasNotes as the direct reader decides it: a rich-notes stream above 30 bytes.
void ProbeRichNotes(COutlookMobileTask& task, const store::Item& item) {
  const store::PropValue* v = item.Find(tag::kRichNotes);
  // A missing stream, or one of 30 bytes or fewer, gives false.
  task.hasNotes = v && v->found && v->ByteSize() > 30;
}

}  // namespace

bool TaskObjectModelSwitch() {
  std::u16string folder = plat::fs::ProgramFilePath();
  const std::size_t slash = folder.find_last_of(u'\\');
  // The folder is the program's folder with its trailing backslash, or the root "\" when the path
  // has no backslash.
  folder = slash == std::u16string::npos ? std::u16string(u"\\") : folder.substr(0, slash + 1);
  return plat::fs::FileExists(folder + u"dmtapi.txt");
}

COutlookMobileTaskList::COutlookMobileTaskList(CPimConnection* connection, int useDirect)
    : COutlookMobilePIMItemList(connection, store::ItemKind::kTask),
      useDirect_(useDirect < 0 ? !TaskObjectModelSwitch() : useDirect != 0) {}

COutlookMobileTaskList::~COutlookMobileTaskList() { EndLoadsAndChanges(); }

COutlookMobilePIMItemList::ItemPtr COutlookMobileTaskList::NewItem(bool append) { return MakeItem<COutlookMobileTask>(append); }

std::vector<std::uint32_t> COutlookMobileTaskList::GetTags(bool) {
  return {tag::kRecordId,  tag::kCategories, tag::kSubject,  tag::kSensitivity,  tag::kIsRecurring,
          tag::kReminderSet, tag::kImportance, tag::kTeamTask, tag::kStartDate,    tag::kDueDate,
          tag::kDateCompleted, tag::kComplete, tag::kTaskFlag8, tag::kSubject};
}

DirectLoadResult COutlookMobileTaskList::LoadItems(std::vector<ItemPtr>& fresh) {
  DirectLoadResult result;
  store::Store* s = StoreForLoad(result);
  if (!s) return result;
  const std::vector<std::uint32_t> tags = GetTags(false);
  if (useDirect_) {
    std::vector<TaskPtr> tasks;
    DirectLoadOptions options;
    options.pauses = pauses_.load();
    // The direct reader fills TaskPtrs, which are then copied into the item pointer list.
    result = ReadTasksDirect(*s, tags, keepGoing_, tasks, options);
    fresh.assign(tasks.begin(), tasks.end());
    return result;
  }
  store::ItemCollection all(*s, store::kFolderTasks);
  const std::size_t count = all.Count();
  if (!all.status().ok()) {
    result.ok = false;
    result.status = all.status();
    return result;
  }
  store::Item item;
  // Collection indexes start at 1; a cancel ends the loop with a partial list and an ok result.
  for (std::size_t i = 1; i <= count && keepGoing_.load(); ++i) {
    if (!all.GetItem(i, item).ok()) continue;  // left out
    auto task = std::make_shared<COutlookMobileTask>();
    // Items that cannot be fetched or loaded are skipped and are not counted.
    if (!task->LoadFromStore(item, tags.data(), static_cast<int>(tags.size()), false, 0)) continue;
    ProbeRichNotes(*task, item);
    fresh.push_back(std::move(task));
    ++result.count;
  }
  return result;
}

TaskPtr COutlookMobileTaskList::Find(std::uint32_t id) const {
  return std::static_pointer_cast<COutlookMobileTask>(FindItem(id));
}

void COutlookMobileTaskList::OnStoreChange(std::uint32_t id, std::uint32_t message) {
  if (id == 0) return;
  std::lock_guard<std::mutex> lock(lock_);
  // The index is found under the same lock that is held through the replacement below, so it is
  // still valid there.
  const int index = IndexOfLocked(id);
  if (IsPimDeletion(message)) {
    // Unlinked, not destroyed: holders keep their copy.
    items_.erase(std::remove_if(items_.begin(), items_.end(), [id](const ItemPtr& w) { return w->id == id; }),
                 items_.end());
    return;
  }
  if (!IsPimCreateOrChange(message)) return;
  store::Store* s = StoreOrNull();
  if (!s) return;
  store::Item item;
  // A failed fetch, or an item that is not a task, leaves the list as it was.
  if (!s->GetItem(id, item).ok() || item.Kind() != store::ItemKind::kTask) return;  // gone: unchanged
  const std::vector<std::uint32_t> tags = GetTags(false);
  auto task = std::make_shared<COutlookMobileTask>();
  if (!task->LoadFromStore(item, tags.data(), static_cast<int>(tags.size()), false, 0)) return;
  ProbeRichNotes(*task, item);
  if (index >= 0) {
    // A new object takes the slot, so readers holding the old pointer keep their version.
    items_[static_cast<std::size_t>(index)] = std::move(task);
  } else {
    items_.push_back(std::move(task));
  }
}

void COutlookMobileTaskList::GatherTasksForDay(double day, std::vector<TaskPtr>& out, bool completedTasks,
                                               bool undatedTasks, bool overdueTasks, bool spanning,
                                               const CCategoryItemsBase* filterSet, int filterType) const {
  const double d = std::floor(day);
  const bool isToday = d == std::floor(plat::Clock::NowOle());
  // Without the lock, out is left as it came.
  const auto lock = WalkLockUnlessLoading();
  if (!lock.owns_lock()) return;
  for (const auto& w : items_) {
    if (w->deleted) continue;
    const auto& t = static_cast<const COutlookMobileTask&>(*w);
    if (!PassesCategoryFilter(t.categories, filterType, filterSet)) continue;
    const bool complete = t.IsComplete();
    const double start = DayNumber(t.startDate), due = DayNumber(t.dueDate);
    const bool hasStart = !IsNoDate(start), hasDue = !IsNoDate(due);
    bool include = false;
    if (isToday) {
      // Overdue and undated open tasks appear only on today's day; for example, a task that was
      // due 10 days ago and is still open shows only when d is today.
      include = (overdueTasks && !complete && hasDue && due < d) || (undatedTasks && !hasDue && !complete);
    }
    if (!include) {
      if (complete && !IsNoDate(t.dateCompleted) && DayNumber(t.dateCompleted) == d && completedTasks) {
        include = true;
      } else if (completedTasks || !complete) {
        // With start 100, due 103 and d 101, the task is included only when spanning is set.
        include = (hasStart && start == d) || (hasDue && due == d) ||
                  (spanning && hasStart && hasDue && start <= d && d <= due);
      }
    }
    if (include) out.push_back(std::static_pointer_cast<COutlookMobileTask>(w));
  }
}

void COutlookMobileTaskList::FilterTasks(std::vector<TaskPtr>& out, bool showCompleted,
                                         const CCategoryItemsBase* filterSet, int filterType) const {
  std::lock_guard<std::mutex> lock(lock_);
  for (const auto& w : items_) {
    if (w->deleted) continue;
    const auto& t = static_cast<const COutlookMobileTask&>(*w);
    if (!PassesCategoryFilter(t.categories, filterType, filterSet)) continue;
    if (t.IsComplete() && !showCompleted) continue;
    out.push_back(std::static_pointer_cast<COutlookMobileTask>(w));
  }
}

void COutlookMobileTaskList::SortTasks(std::vector<TaskPtr>& tasks, int key1, bool desc1, int key2, bool desc2,
                                       int key3, bool desc3) {
  // When all keys are 0, the list keeps its filtered order.
  if (key1 == 0 && key2 == 0 && key3 == 0) return;
  // The order an exchange sort gives that swaps neighbours while comparing the
  // earlier with the later is negative: stable, "greater" first.
  std::stable_sort(tasks.begin(), tasks.end(), [&](const TaskPtr& a, const TaskPtr& b) {
    return COutlookMobileTask::CompareTasks3(*a, *b, key1, desc1, key2, desc2, key3, desc3) > 0;
  });
}

PimSaveResult COutlookMobileTaskList::SetTaskComplete(std::uint32_t id, bool complete) {
  ItemPtr before, after;
  {
    std::lock_guard<std::mutex> lock(lock_);
    const int index = IndexOfLocked(id);
    if (index >= 0) {
      before = items_[static_cast<std::size_t>(index)];
      // A copy is changed rather than the shared task, so holders of the old pointer keep the old
      // state.
      auto copy = std::make_shared<COutlookMobileTask>(static_cast<const COutlookMobileTask&>(*before));
      copy->SetFlag(kItemComplete, complete);
      // Unchecking clears the completion date; checking keeps an existing completion date and
      // otherwise stamps the current time.
      if (!complete) copy->SetDateCompleted(NoDate);
      else if (IsNoDate(copy->dateCompleted)) copy->SetDateCompleted(plat::Clock::NowOle());
      after = copy;
      items_[static_cast<std::size_t>(index)] = after;
    }
  }
  // The save runs outside the lock, so the list can change while it is in progress.
  const PimSaveResult result = COutlookMobileTask::SetTaskComplete(connection_, id, complete ? 1 : 0);
  if (result != PimSaveResult::kSaved && before) {
    std::lock_guard<std::mutex> lock(lock_);
    for (auto& w : items_) {
      if (w == after) w = before;  // only when nothing newer replaced it meanwhile
    }
  }
  return result;
}
