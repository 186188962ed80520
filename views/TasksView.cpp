/*
 * The Tasks view loads the task list through the shared services into a grouping tree and a row
 * list that painter_ draws, and turns keys, taps, menus and commands into changes of the settings,
 * the filter, the tree or a single task. LoadData rebuilds everything under DataLock(). The input
 * handlers take that lock through CViewDataGuard, and when it is busy they give up, fall back to
 * menuTarget_, or post their message again so it is handled later. The category filter and the
 * time-filter flag live under filterLock_; each load copies them out, and WriteFilter persists
 * them. A completion or priority change replaces the row's task with an edited copy at once and is
 * stored afterwards; a failed store ends in Reload, so the row shows the store's state again.
 */
#include "views/TasksView.h"

#include "base/CommandIds.h"
#include "views/CategoryChoice.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/Log.h"
#include "base/Version.h"
#include "pim/CategoryRegistry.h"
#include "pim/PimLists.h"
#include "platform/controls/TapAndHold.h"
#include "platform/text/Print.h"
#include "platform/sound/Sound.h"
#include "platform/threads/CriticalSection.h"
#include "platform/window/Messages.h"
#include "settings/SettingsStore.h"
#include "views/DateTimeFormat.h"
#include "views/ItemDelete.h"
#include "views/MessageBoxes.h"
#include "views/ServiceSlot.h"
#include "views/TasksSupport.h"
#include "views/ViewDataGuard.h"
#include "views/ViewResources.h"

namespace ui = plat::ui;

namespace {

// Each call of Services() returns a TasksServices by value, so a method keeps one consistent set
// of services for its whole run even if SetServices replaces them meanwhile.
ServiceSlot<TasksServices> g_services;
// Set at start-up, cleared by the first load of the run.
std::atomic<bool> g_firstLoad{true};

TasksServices Services() { return g_services.Get(); }

// The process-wide resources, read only: the application fills them before
// any view runs (a view writing them here would race its own threads).
const CViewResources& Res() { return ViewResources(); }

// Looks up a text by id in the shared resources and hands the English fallback along with it.
std::u16string Str(std::uint32_t id, const char16_t* fallback) { return Res().Text(id, fallback); }

// With no current settings store the write is dropped, and nothing reports it.
void SetOption(const char16_t* key, const std::u16string& value) {
  if (CSettingsStore* s = CurrentSettings()) s->SetFromText(key, value);
}

// The digits are ASCII, so widening them char by char is exact: 37 becomes u"37".
std::u16string Decimal(std::uint32_t n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

// Commands of the view.
constexpr int kCmdShowDone = 14029;
// Messages the view is sent by the shell and the connection.
constexpr std::uint32_t kMsgSwallowed[] = {32808, 32809, 32811};
// The recent categories the filter menu offers.
constexpr std::size_t kMenuCategories = 4;

// Indexed by importance level (0 low, 1 normal, 2 high), in step with kPriorityFallbacks;
// TaskActions picks both by the same level.
constexpr std::uint32_t kPriorityLabels[3] = {475, 474, 473};
constexpr const char16_t* kPriorityFallbacks[3] = {u"Low", u"Normal", u"High"};

}  // namespace

// painter_ has no window yet; Activate binds it once the view has a handle.
CView_Tasks::CView_Tasks() : painter_(nullptr) { InitIdentity(); }

CView_Tasks::~CView_Tasks() { Stop(); }

// The slot is process-wide, so every Tasks view reads the services set here.
void CView_Tasks::SetServices(const TasksServices& services) { g_services.Set(services); }

// Lets the next load that finds the task list loaded apply the open groups from the settings
// again.
void CView_Tasks::ResetFirstLoad() { g_firstLoad.store(true); }

void CView_Tasks::InitIdentity() {
  SetIdentity({ViewId::kTasks, kKindTasks, kKindTasks, 208, 1306, 1326, u"DM:Tasks", u"Tasks View"});
}

bool CView_Tasks::Activate(WindowId parent) {
  // Read before CView::Activate, because after that call Handle() is set; only the activation that
  // finds no handle does the one-time setup below.
  const bool first = !Handle();
  if (!CView::Activate(parent)) return false;
  if (first) {
    ui::SetStyle(Handle(), ui::Style(Handle()) | ui::style::VScroll);
    painter_.Bind(Handle());
    painter_.SetEmptyText(Str(10205, u"No items"));
    std::lock_guard lock(filterLock_);
    // Parsed under filterLock_ because LoadData and the menus read categoryFilter_ under the same
    // lock.
    categoryFilter_.Parse(Res().TextOption(u"Tasks.Categories"));
  }
  ResetMenu(true);
  UpdateTitle();
  FitToParent(true);
  ui::Show(Handle(), true);
  RequestLoad();
  return true;
}

// The set is copied under filterLock_, while the no-category flag comes from the settings rather
// than from the view.
void CView_Tasks::GetCategoryFilter(CCategoryItemsBase& out, bool& noCategories) {
  {
    std::lock_guard lock(filterLock_);
    out.AssignFrom(categoryFilter_);
  }
  noCategories = Res().YesNo(u"Tasks.NoCategories", false);
}

// Only the no-category flag is persisted here; the set itself reaches the settings when
// WriteFilter runs, and no load is requested.
void CView_Tasks::SetCategoryFilter(const CCategoryItemsBase& set, bool noCategories) {
  {
    std::lock_guard lock(filterLock_);
    categoryFilter_.AssignFrom(set);
  }
  SetOption(u"Tasks.NoCategories", noCategories ? u"1" : u"0");
}

void CView_Tasks::GetNewTaskDates(double& start, double& due) { start = due = Now(); }

// Marking the data stale makes Paint draw nothing until a load finishes; a hidden view or one
// without a window only waits for the RequestLoad of its next Activate.
void CView_Tasks::RequestLoadWhenVisible() {
  SetDataReady(false);
  if (Handle() && ui::IsVisible(Handle())) RequestLoad();
}

// If the data lock is busy, neither the selection nor justMade_ changes, but the load is still
// requested.
void CView_Tasks::OnItemChanged(int, std::uint32_t itemId, std::uint32_t change) {
  SetDataReady(false);
  {
    CViewDataGuard guard(DataLock());
    // A task the user just made is selected once the list has it.
    if (guard && change == plat::store::kMsgCreatedLocal && itemId != 0) {
      painter_.ForgetSelection(itemId);
      justMade_ = itemId;
    } else if (guard)
      painter_.RememberSelection(false);
  }
  RequestLoadWhenVisible();
}

void CView_Tasks::OnOptionsChanged(int) {
  ResetMenu(false);
  Reload();
}

void CView_Tasks::OnTasksChanged() { RequestLoadWhenVisible(); }

// The selection is dropped before the reload, so the rebuilt rows start without one.
void CView_Tasks::OnDateChanged(double) {
  {
    CViewDataGuard guard(DataLock());
    if (guard) painter_.ForgetSelection(0);
  }
  Redraw();
  RequestLoadWhenVisible();
}

// The selection is remembered before the load so that Layout(kLayoutRemembered) in LoadData can
// put it back.
void CView_Tasks::Reload() {
  {
    CViewDataGuard guard(DataLock());
    if (guard) painter_.RememberSelection(false);
  }
  UpdateTitle();
  RequestLoadWhenVisible();
}

// The filter is persisted before the reload, so the load and the rebuilt menu read the same
// settings.
void CView_Tasks::OnFilterChanged() {
  WriteFilter();
  ResetMenu(false);
  Reload();
}

void CView_Tasks::Redraw() {
  if (Handle()) ui::Invalidate(Handle(), nullptr, false);
}

void CView_Tasks::UpdateTitle() {
  const std::u16string title = Str(1306, u"Tasks");
  ShowTitle(title);
}

// Writes the joined set under "Tasks.Categories", the key Activate parses on a view's first
// activation.
void CView_Tasks::WriteFilter() {
  std::lock_guard lock(filterLock_);
  SetOption(u"Tasks.Categories", categoryFilter_.Join());
}

// ---- Loading and painting --------------------------------------------------------

void CView_Tasks::LoadData() {
  // Clearing the flag first makes Paint return false for as long as the rebuild runs.
  SetDataReady(false);
  const CViewResources& res = Res();
  const TasksServices services = Services();
  const TasksQuery query = ReadTasksQuery(res);
  const bool noCategories = res.YesNo(u"Tasks.NoCategories", false);
  bool timeFilter = false;
  // The settings and the filter are copied before DataLock() is taken, so filterLock_ is never
  // held while this load waits for the data lock.
  CCategoryItemsVariable own;
  {
    std::lock_guard lock(filterLock_);
    timeFilter = timeFilterActive_;
    own.AssignFrom(categoryFilter_);
  }
  // The open groups of the settings go to the first load that finds the
  // tasks loaded (an earlier one has no groups to open).
  COutlookMobileTaskList* list = services.lists ? &services.lists->Tasks() : nullptr;
  // Short-circuit matters here: while the list exists but is not loaded yet, exchange is never
  // evaluated and the flag stays set for a later load; with no list at all the claim is used up at
  // once.
  const bool first = (!list || list->IsLoaded()) && g_firstLoad.exchange(false);
  const std::u16string openCategories = first ? res.TextOption(u"Tasks.CategoriesExp") : std::u16string();
  // Always built, but passed to BuildTasksView only by the first load.
  const TaskGroupExpansion initial{res.Number(u"Tasks.GroupExp", 0), openCategories};
  const ListDisplayOptions display = TasksDisplayOptions(res);
  const bool links = res.YesNo(u"Icon.Hyperlink", true);
  {
    plat::CriticalSectionGuard guard(DataLock());
    filterCopy_.AssignFrom(own);
    // Emptied first, so with no registry the excluded set stays empty, and by ChooseTasksFilter's
    // rule the load falls back to the view's own set.
    excluded_.Clear();
    if (timeFilter && services.categories) services.categories->ExcludedNow(excluded_);
    const TasksFilter filter =
        ChooseTasksFilter(timeFilter ? &excluded_ : nullptr, filterCopy_, noCategories);
    BuildTasksView(res, list, query, filter, first ? &initial : nullptr, links, tasks_, tree_, rows_);
    // A task the user just made is shown: a closed group that holds it opens.
    // (Until the list has it, the next load looks again.)
    if (CTaskList_GroupNode* node = justMade_ != 0 ? GroupOfLocked(justMade_) : nullptr) {
      // Cleared only once a group holding the task is found; otherwise the next load searches
      // again.
      justMade_ = 0;
      if (!node->IsOpen()) {
        node->SetOpen(true);
        // Unlike RebuildRowsLocked, this opening is not written to the settings.
        tree_.SaveExpanded();
        BuildTaskRows(res, tree_, links, rows_);
      }
    }
    // The categories the shown tasks use, for the filter menu.
    CCategoryItemsVariable used;
    // Gathering stops adding once used is full, so later tasks contribute no categories; the list
    // is then sorted by name for the filter menu.
    for (const TaskPtr& t : tasks_) {
      for (int i = 0; i < t->categories.Count() && used.Count() < used.Capacity(); ++i)
        used.Add(t->categories.Name(i));
    }
    used.SortByName();
    inUse_.clear();
    for (int i = 0; i < used.Count(); ++i) inUse_.emplace_back(used.Name(i));
    // Rows and options are handed over and the data is marked ready before Layout, all under the
    // lock, so Paint never sees a half-built list.
    painter_.SetRows(&rows_, &display);
    SetDataReady(true);
    painter_.Layout(kLayoutRemembered, 0, 0);
  }
  // Invalidated after the lock is released, so the paint it causes can take the lock.
  if (Handle()) ui::Invalidate(Handle(), nullptr, false);
}

// Returns false, having drawn nothing, while a load is pending or another thread holds the data.
bool CView_Tasks::Paint(plat::gdi::Dc& dc) {
  if (!DataReady()) return false;
  CViewDataGuard guard(DataLock());
  if (!guard) return false;
  painter_.Paint(dc);
  return true;
}

void CView_Tasks::OnSize(int, int, int) {
  CViewDataGuard guard(DataLock());
  // Laid out again only once a first layout has happened; before that, LoadData does it.
  if (guard && painter_.LaidOut()) painter_.Layout(kLayoutRemembered, 0, 0);
}

void CView_Tasks::OnVScroll(WindowId, int code, int position, const ui::ScrollState&) {
  CViewDataGuard guard(DataLock());
  if (guard) painter_.Scroll(code, position);
  // SetHandled runs even when the lock was busy, so that scroll step is lost rather than retried.
  SetHandled(0);
}

// Must run with DataLock() held: it rebuilds rows_ from the tree as it stands, lays them out and
// persists which groups are open.
void CView_Tasks::RebuildRowsLocked() {
  // A group header stays selected where it is (headers have no item to find
  // again: by their item they would all match the first one).
  const ListRow* selected = painter_.Selected();
  painter_.RememberSelection(selected && selected->rowType == kRowHeader);
  BuildTaskRows(Res(), tree_, Res().YesNo(u"Icon.Hyperlink", true), rows_);
  painter_.SetRows(&rows_, nullptr);
  painter_.Layout(kLayoutRemembered, 0, 0);
  // The open groups outlive the run.
  tree_.SaveExpanded();
  // The open groups are stored as decimal text of ExpandedBits, which LoadData reads back from
  // "Tasks.GroupExp" on the first load of a run; open categories are saved only in category mode.
  SetOption(u"Tasks.GroupExp", Decimal(tree_.ExpandedBits()));
  if (tree_.Mode() == TaskGroupTree::kModeCategory)
    SetOption(u"Tasks.CategoriesExp", tree_.ExpandedCategoriesText());
  Redraw();
}

// A linear scan that returns the first group whose members include the id, skipping empty node
// slots; null when no group holds it.
CTaskList_GroupNode* CView_Tasks::GroupOfLocked(std::uint32_t taskId) const {
  for (int i = 0; i < tree_.NodeCount(); ++i) {
    CTaskList_GroupNode* node = tree_.Node(i);
    if (!node) continue;
    for (const TaskPtr& t : node->Members())
      if (t->id == taskId) return node;
  }
  return nullptr;
}

// Counts the headers up to headerIndex: with rows H T T H T and headerIndex 3, the headers at 0
// and 3 give group 1.
void CView_Tasks::ToggleGroupLocked(int headerIndex) {
  // The header's group is the one of its place among the headers.
  int group = -1;
  for (int i = 0; i <= headerIndex && i < rows_.Count(); ++i)
    if (rows_.RowAt(i)->rowType == kRowHeader) ++group;
  CTaskList_GroupNode* node = tree_.Node(group);
  if (!node) return;
  node->ToggleOpen();
  RebuildRowsLocked();
}

// ---- The selected task -----------------------------------------------------------

const COutlookMobileTask* CView_Tasks::SelectedTaskLocked() const {
  return TaskOfRow(rows_, painter_.SelectedIndex());
}

// Every row with that id gets the copy; only rows_ changes, while tasks_ and the tree's members
// keep the pointers they had.
void CView_Tasks::ReplaceTaskLocked(const std::shared_ptr<COutlookMobileTask>& task) {
  for (int i = 0; i < rows_.Count(); ++i) {
    ListRow* row = rows_.RowAt(i);
    if (row->rowType == kRowTask && row->ItemId() == task->id) row->item = task;
  }
}

std::uint32_t CView_Tasks::SelectedTaskId() {
  CViewDataGuard guard(DataLock());
  // menuTarget_ is the task the last built menu was for, so a menu command still reaches its task
  // while the data is busy.
  if (!guard) return menuTarget_;  // the paint or load thread has the data: the menu's task
  const COutlookMobileTask* t = SelectedTaskLocked();
  return t ? t->id : 0;
}

// Returns false only when the data is busy, which makes OnKeyDown post the key again; with no task
// selected it does nothing and returns true.
bool CView_Tasks::ToggleSelectedCompletion() {
  std::uint32_t id = 0;
  bool complete = false;
  {
    CViewDataGuard guard(DataLock());
    if (!guard) return false;
    const COutlookMobileTask* t = SelectedTaskLocked();
    if (!t) return true;
    auto copy = std::make_shared<COutlookMobileTask>(*t);
    // The new state is the flip of the task's state as it was read, and the completion date
    // follows it (now, or no date).
    complete = !t->IsComplete();
    copy->SetFlag(kItemComplete, complete);
    copy->SetDateCompleted(complete ? Now() : NoDate);
    id = copy->id;
    ReplaceTaskLocked(copy);  // may free the task t points to
  }
  Redraw();
  if (complete) plat::sound::Play(plat::sound::Event::Completion);
  // The explicit new state travels with the message: handled twice, it stays.
  if (id != 0 && Handle()) ui::Post(Handle(), kMsgTaskCompletion, id, complete ? 1 : 0);
  return true;
}

// The task list is preferred and the connection is the fallback; with neither, the result stays
// kFailed and the Reload brings back the stored state. An id of 0 is ignored.
void CView_Tasks::StoreCompletion(std::uint32_t id, bool complete) {
  const TasksServices s = Services();
  if (id == 0) return;
  PimSaveResult result = PimSaveResult::kFailed;
  if (s.lists)
    result = s.lists->Tasks().SetTaskComplete(id, complete);
  else if (s.connection)
    result = COutlookMobileTask::SetTaskComplete(s.connection, id, complete ? 1 : 0);
  if (result != PimSaveResult::kSaved) {
    // The store keeps the old state: the row shows it again.
    LogFormat(u"Task %u: the store did not take the completion.", id);
    Reload();
  }
}

bool CView_Tasks::CycleSelectedPriority() {
  std::uint32_t id = 0, importance = 0;
  {
    CViewDataGuard guard(DataLock());
    if (!guard) return false;
    const COutlookMobileTask* t = SelectedTaskLocked();
    if (!t) return true;
    // Importance 1 gives 2, and 2 gives 0; a value above 2 wraps as well, so 5 gives 0.
    importance = (t->importance + 1) % 3;  // low, normal, high, low
    id = t->id;
  }
  // SetSelectedPriority takes the lock again and reads the selection anew, so it acts on whatever
  // task is selected by then.
  if (id != 0) SetSelectedPriority(importance);
  return true;
}

// With the lock busy, the id comes from menuTarget_ and no row changes. The store goes through the
// connection only; with no connection the edited copy stays on screen until the next load.
void CView_Tasks::SetSelectedPriority(std::uint32_t importance) {
  std::uint32_t id = 0;
  {
    CViewDataGuard guard(DataLock());
    if (guard) {
      if (const COutlookMobileTask* t = SelectedTaskLocked()) {
        auto copy = std::make_shared<COutlookMobileTask>(*t);
        copy->importance = importance;
        id = copy->id;
        ReplaceTaskLocked(copy);  // may free the task t points to
      }
    } else {
      id = menuTarget_;
    }
  }
  if (id == 0) return;
  Redraw();
  const TasksServices s = Services();
  if (!s.connection) return;
  const PimSaveResult result = COutlookMobileTask::SetTaskImportance(s.connection, id, importance);
  if (result != PimSaveResult::kSaved) {
    LogFormat(u"Task %u: the store did not take the priority.", id);
    Reload();
  }
}

void CView_Tasks::OpenTask(std::uint32_t id, double date) {
  const TasksServices s = Services();
  // The one date is passed as both dates of the item to open; an id of 0 or a missing openItem
  // does nothing.
  if (id != 0 && s.openItem) s.openItem(plat::store::ItemKind::kTask, id, date, date);
}

// ---- Input ---------------------------------------------------------------------------

void CView_Tasks::OnKeyDown(std::uint32_t key, std::intptr_t keyData) {
  ResetMenu(false);
  // Stays true unless a branch finds the data busy; keys that reach default return without
  // SetHandled and so are left unhandled.
  bool done = true;
  switch (key) {
    case ui::key::Star:
    case 'W': {
      CViewDataGuard guard(DataLock());
      if ((done = static_cast<bool>(guard))) {
        tree_.ToggleAll();
        RebuildRowsLocked();
      }
      break;
    }
    case ui::key::Hash:
    case 'X':
      // Posted to the main window, which handles the options command.
      ui::Post(MainWindow(), ui::msg::Command, ui::MakeParam(kCmdOptions, 0), 0);
      break;
    case ui::key::Return: {
      std::uint32_t open = 0;
      double date = NoDate;
      {
        CViewDataGuard guard(DataLock());
        // On a busy lock done is false, and the key is posted again below.
        if (!(done = static_cast<bool>(guard))) break;
        const ListRow* row = painter_.Selected();
        if (row && row->rowType == kRowHeader) {
          ToggleGroupLocked(painter_.SelectedIndex());
        } else if (row && row->rowType == kRowTask) {
          open = row->ItemId();
          date = row->date;
        }
      }
      // Called after the lock is released; for a header or no selection open is 0 and nothing
      // opens.
      OpenTask(open, date);
      break;
    }
    case ui::key::Left:
      done = CycleSelectedPriority();
      break;
    case ui::key::Right:
      done = ToggleSelectedCompletion();
      break;
    case ui::key::Up:
    case ui::key::Down: {
      CViewDataGuard guard(DataLock());
      if (!(done = static_cast<bool>(guard))) break;
      if (key == ui::key::Up)
        painter_.SelectPrevious();
      else
        painter_.SelectNext();
      Redraw();
      break;
    }
    default:
      return;
  }
  // The data was busy (a load or a paint): the key comes again once it is free.
  if (!done && Handle()) ui::Post(Handle(), ui::msg::KeyDown, key, keyData);
  SetHandled(0);
}

void CView_Tasks::OnLButtonDown(std::uintptr_t, int x, int y, int, int) {
  ResetMenu(false);
  SetHandled(0);
  {
    CViewDataGuard guard(DataLock());
    if (!guard) return;
    bool onBox = false;
    // pressed_ keeps the row index of the press (negative for no row) so that OnLButtonUp can act
    // only when the release lands on the same row.
    pressed_ = painter_.HitAndSelect(x, y, &onBox);
    // The menu a hold opens is made now, while the data is at hand.
    if (pressed_ >= 0) holdMenu_ = BuildContextMenu();
    Redraw();
  }
  if (pressed_ < 0) return;
  // While the gesture is being recognised, a hold can raise OnContextMenu, which shows the
  // holdMenu_ built above.
  const int gesture = ui::RecognizeTapAndHold(Handle(), ui::Point{x, y}, ui::kHoldNotify);
  holdMenu_.reset();
  // After a hold the release must not also open or toggle the task, so the press is forgotten.
  if (gesture == ui::kGestureHold) pressed_ = -1;
}

void CView_Tasks::OnLButtonUp(std::uintptr_t flags, int x, int y, int, int) {
  SetHandled(0);
  const int pressed = pressed_;
  std::uint32_t open = 0;
  bool complete = false;
  {
    CViewDataGuard guard(DataLock());
    if (!guard) {
      // Handled once the data is free again.
      if (pressed >= 0 && Handle()) ui::Post(Handle(), ui::msg::LButtonUp, flags, ui::MakeParam(x, y));
      return;
    }
    pressed_ = -1;
    bool onBox = false;
    const int index = painter_.HitTest(x, y, &onBox);
    if (index < 0 || index != pressed) return;
    const ListRow* row = rows_.RowAt(index);
    if (row->rowType == kRowHeader) {
      ToggleGroupLocked(index);
      return;
    }
    if (row->rowType != kRowTask) return;
    // A tap on the box toggles completion; ToggleSelectedCompletion acts on the selected row,
    // which HitAndSelect set to this row at the press.
    if (onBox)
      complete = true;
    else
      open = row->ItemId();
  }
  if (complete)
    ToggleSelectedCompletion();
  else
    OpenTask(open, Today());
}

std::intptr_t CView_Tasks::OnMessage(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  const std::intptr_t result = CView::OnMessage(message, wparam, lparam);
  // The base class goes first; anything it handled is not looked at again.
  if (handled_) return result;
  if (message == kMsgTaskCompletion) {
    StoreCompletion(static_cast<std::uint32_t>(wparam), lparam != 0);
  } else if (message == kMsgColoursReloaded) {
    Reload();
  } else if (std::find(std::begin(kMsgSwallowed), std::end(kMsgSwallowed), message) ==
             std::end(kMsgSwallowed)) {
    // Messages that are not listed stay unhandled; those in kMsgSwallowed are marked handled and
    // do nothing else.
    return 0;
  }
  SetHandled(0);
  return 0;
}

// ---- Menus ---------------------------------------------------------------------------

ui::MenuPtr CView_Tasks::TaskActions(const COutlookMobileTask* task, bool contextOrder) {
  auto menu = ui::Menu::Make();
  if (!task) return menu;
  // Clamped, so an importance above 2 checks the High entry.
  const std::uint32_t importance = std::min<std::uint32_t>(task->importance, 2);
  auto priorities = [&](bool labelled) {
    const int commands[3] = {kCmdImportanceHigh, kCmdImportanceNormal, kCmdImportanceLow};
    for (int i = 0; i < 3; ++i) {
      // i runs over the commands from High to Low, so i 0 maps to level 2 and to
      // kCmdImportanceHigh.
      const int level = 2 - i;  // high, normal, low
      std::u16string text = Str(kPriorityLabels[level], kPriorityFallbacks[level]);
      // The labelled form reads, for example, "Priority: High".
      if (labelled) text = plat::PrintToString(u"%s: %s", Str(712, u"Priority").c_str(), text.c_str());
      menu->Append(commands[i], text,
                   importance == static_cast<std::uint32_t>(level) ? ui::menuflag::Checked : 0);
    }
  };
  // The context menu puts the task actions first and the priorities last, while the full menu's
  // Task submenu mixes them in its own order.
  if (contextOrder) {
    menu->Append(kCmdDuplicateTask, Str(12100, u"Duplicate"));
    menu->Append(kCmdDeleteItem, Str(491, u"Delete Task"));
    menu->Append(kCmdBeamItem, Str(4701, u"Beam Task"));
    menu->Append(kCmdMakeAppointment, Str(4703, u"Create Appointment"));
    menu->AppendSeparator();
    priorities(false);
  } else {
    menu->Append(kCmdDeleteItem, Str(491, u"Delete Task"));
    menu->Append(kCmdDuplicateTask, Str(12100, u"Duplicate"));
    priorities(true);
    menu->AppendSeparator();
    menu->Append(kCmdBeamItem, Str(4701, u"Beam Task"));
    menu->Append(kCmdMakeAppointment, Str(4703, u"Create Appointment"));
  }
  return menu;
}

ui::MenuPtr CView_Tasks::BuildContextMenu() {
  // Called with DataLock() held (a press) or taking it without waiting.
  auto build = [this]() {
    const ListRow* row = painter_.Selected();
    // Reset first, so a menu for a header or an empty spot leaves no stale target for
    // SelectedTaskId.
    menuTarget_ = 0;
    if (row && row->rowType == kRowTask && row->Task()) {
      menuTarget_ = row->ItemId();
      auto menu = TaskActions(row->Task(), true);
      AppendAddInEntries(*menu, menuTarget_, 25000, 3);
      return menu;
    }
    auto menu = ui::Menu::Make();
    if (row && row->rowType == kRowHeader) {
      menu->Append(kCmdNewAppointment, Str(480, u"New Appointment"));
      menu->Append(kCmdNewTask, Str(481, u"New Task"));
    }
    return menu;
  };
  // A press already holds DataLock() here, so taking it again is skipped; from other threads a
  // busy lock yields an empty menu, which OnContextMenu does not show.
  if (DataLock().IsOwnedByCurrentThread()) return build();
  CViewDataGuard guard(DataLock());
  if (!guard) return ui::Menu::Make();
  return build();
}

ui::MenuPtr CView_Tasks::BuildFullMenu() {
  const CViewResources& res = Res();
  // The grouping is read from the settings, already normalised, so exactly one grouping entry is
  // checked.
  const int grouping = ReadTasksQuery(res).grouping;
  auto menu = ui::Menu::Make();
  ui::MenuPtr actions;
  std::vector<std::u16string> inUse;
  {
    CViewDataGuard guard(DataLock());
    if (guard) {
      const COutlookMobileTask* t = SelectedTaskLocked();
      menuTarget_ = t ? t->id : 0;
      actions = TaskActions(t, false);
      if (t) AppendAddInEntries(*actions, menuTarget_, 25000, 3);
      inUse = inUse_;
    } else {
      actions = ui::Menu::Make();
      menuTarget_ = 0;
    }
  }
  // With the data busy, menuTarget_ is 0 and every task entry is grayed.
  const std::uint32_t noTask = menuTarget_ == 0 ? ui::menuflag::Grayed : 0;
  menu->Append(kCmdNewTask, Str(481, u"New Task"));
  menu->Append(kCmdDeleteItem, Str(491, u"Delete Task"), noTask);
  menu->Append(kCmdToggleComplete, Str(12002, u"Mark Complete"), noTask);
  // An empty submenu would show nothing, so the placeholder entry keeps it visible.
  if (actions->Count() == 0) actions->Append(kCmdNoSelection, u"<>");
  menu->AppendSubmenu(Str(24000, u"Task"), actions, noTask);

  auto groupBy = ui::Menu::Make();
  for (const TaskGroupingEntry& g : kTaskGroupings)
    groupBy->Append(g.command, Str(g.labelId, g.label), g.grouping == grouping ? ui::menuflag::Checked : 0);
  groupBy->AppendSeparator();
  groupBy->Append(kCmdGroupOrder, Str(729, u"Reverse order"),
                  (grouping == TaskGroupTree::kModeAll ? ui::menuflag::Grayed : 0) |
                      (res.Number(u"Tasks.GroupOrder", 0) == 1 ? ui::menuflag::Checked : 0));
  menu->AppendSubmenu(Str(715, u"Group By"), groupBy);

  const bool noCategories = res.YesNo(u"Tasks.NoCategories", false);
  const CCategoryRegistry* registry = Services().categories;
  const bool timeDefined = registry && registry->AnyTimeWindow();
  auto filter = ui::Menu::Make();
  // Held until the function returns, because the rest of the menu reads categoryFilter_,
  // timeFilterActive_ and menuCategories_.
  std::lock_guard lock(filterLock_);
  const bool timeOn = timeFilterActive_;
  const bool ownEmpty = categoryFilter_.Count() == 0;
  filter->Append(kCmdAllCategories, Str(7513, u"All Tasks"),
                 !timeOn && !noCategories && ownEmpty ? ui::menuflag::Checked : 0);
  filter->Append(kCmdNoCategories, Str(1402, u"No Category"),
                 !timeOn && noCategories ? ui::menuflag::Checked : 0);
  filter->Append(kCmdTimeFilter, Str(1050, u"Time-based Filter"),
                 (timeDefined ? 0 : ui::menuflag::Grayed) | (timeOn ? ui::menuflag::Checked : 0));
  // Kept, so FilterCommand can map a category command back to its name; an entry is checked only
  // while the view's own set is the active filter.
  menuCategories_ = recent_.Offer(inUse, kMenuCategories);
  for (std::size_t i = 0; i < menuCategories_.size(); ++i) {
    const bool in = !timeOn && !noCategories && categoryFilter_.Contains(menuCategories_[i]);
    filter->Append(kCmdFirstCategory + static_cast<int>(i), menuCategories_[i],
                   in ? ui::menuflag::Checked : 0);
  }
  filter->Append(kCmdChooseCategories, Str(4003, u"Choose Categories"));
  filter->AppendSeparator();
  filter->Append(kCmdShowDone, Str(12600, u"Show Completed"),
                 res.YesNo(u"Tasks.ShowDone", true) ? ui::menuflag::Checked : 0);
  const bool anyFilter = timeOn || noCategories || !ownEmpty;
  // The caption says the tasks are filtered whenever the time filter, the no-category flag or a
  // non-empty own set applies.
  menu->AppendSubmenu(anyFilter ? Str(538, u"Filtered") : Str(485, u"Filter"), filter);
  return menu;
}

void CView_Tasks::OnContextMenu(WindowId, int x, int y, int, int, bool) {
  // A menu built at the press is preferred, so a hold shows the task that was pressed even if the
  // data is busy by now.
  auto menu = holdMenu_ ? holdMenu_ : BuildContextMenu();
  if (menu->Count() > 0) ui::TrackPopup(menu, 0, x, y, Handle());
  SetHandled(0);
}

// ---- Commands ------------------------------------------------------------------------

void CView_Tasks::FilterCommand(int commandId) {
  const bool noCategories = Res().YesNo(u"Tasks.NoCategories", false);
  // A unique_lock so it can be released before OnFilterChanged, whose WriteFilter takes
  // filterLock_ again.
  std::unique_lock lock(filterLock_);
  switch (commandId) {
    case kCmdAllCategories:
      categoryFilter_.Clear();
      SetOption(u"Tasks.NoCategories", u"0");
      timeFilterActive_ = false;
      break;
    case kCmdNoCategories:
      categoryFilter_.Clear();
      // Flips the stored flag, so choosing No Category twice returns to the unfiltered list.
      SetOption(u"Tasks.NoCategories", noCategories ? u"0" : u"1");
      timeFilterActive_ = false;
      {
        CViewDataGuard guard(DataLock());
        if (guard) painter_.ForgetSelection(0);
      }
      break;
    case kCmdShowDone:
      // Show Completed touches no category state, yet it still goes through OnFilterChanged to
      // reload.
      SetOption(u"Tasks.ShowDone", Res().YesNo(u"Tasks.ShowDone", true) ? u"0" : u"1");
      break;
    default: {
      // A command below kCmdFirstCategory wraps to a huge unsigned index and fails the size check,
      // as does one past the entries the last menu offered.
      const std::size_t i = static_cast<std::size_t>(commandId - kCmdFirstCategory);
      if (i >= menuCategories_.size()) return;
      const std::u16string name = menuCategories_[i];
      categoryFilter_.Clear();
      categoryFilter_.Add(name);
      recent_.Use(name);
      SetOption(u"Tasks.NoCategories", u"0");
      timeFilterActive_ = false;
      break;
    }
  }
  lock.unlock();
  OnFilterChanged();
}

void CView_Tasks::ChooseCategories() {
  // The dialog edits a copy, so filterLock_ is not held while it is open; a cancel changes
  // nothing.
  CCategoryItemsVariable chosen;
  {
    std::lock_guard lock(filterLock_);
    chosen.AssignFrom(categoryFilter_);
  }
  if (!ChooseViewCategories(Handle(), chosen, std::u16string(GetName().View()))) return;
  {
    std::lock_guard lock(filterLock_);
    categoryFilter_.AssignFrom(chosen);
    timeFilterActive_ = false;
  }
  SetOption(u"Tasks.NoCategories", u"0");
  OnFilterChanged();
}

void CView_Tasks::SetGrouping(int grouping) {
  // Stored as decimal text; ReadTasksQuery shows all tasks for a value outside the known
  // groupings.
  SetOption(u"Tasks.Grouping", Decimal(static_cast<std::uint32_t>(grouping)));
  Reload();
}

void CView_Tasks::DeleteSelected() {
  ItemDeleteRequest request;
  request.id = SelectedTaskId();
  if (request.id == 0) return;
  request.owner = Handle();
  // An id of 0, meaning no selection and no menu target, deletes nothing.
  DeleteItemAsked(Res(), Services().connection, request);
}

void CView_Tasks::MakeAppointment() {
  const std::uint32_t id = SelectedTaskId();
  const TasksServices s = Services();
  if (id == 0 || !s.connection) return;
  const PimWindow owner = MessageOwnerOf(Handle());
  COutlookMobileTask task;
  // Any result other than 1 from Open stops here, as does a 0 from CreateCounterpart; the message
  // is shown only once both succeed.
  if (task.Open(s.connection, owner, id, 0, kLoadRichNotes, NoDate) != 1) return;
  if (task.CreateCounterpart(s.connection, owner) == 0) return;
  ShowMessageText(owner, Str(4706, u"The new item was created."), kProgramTitle,
                  ui::mbstyle::Ok | ui::mbstyle::IconInformation);
}

void CView_Tasks::OnCommand(int commandId, WindowId control, int code) {
  ResetMenu(false);
  CView::OnCommand(commandId, control, code);
  // Commands the base class handled are not looked at again.
  if (handled_) return;
  const TasksServices s = Services();
  switch (commandId) {
    case kCmdAllCategories:
    case kCmdNoCategories:
    case kCmdShowDone:
      FilterCommand(commandId);
      break;
    case kCmdTimeFilter:
      // The categories outside their time windows are worked out by each load.
      {
        std::lock_guard lock(filterLock_);
        timeFilterActive_ = true;
      }
      OnFilterChanged();
      break;
    case kCmdChooseCategories:
      ChooseCategories();
      break;
    case kCmdToggleComplete:
      // Run after the menu has closed.
      if (code != 1)
        ui::Post(Handle(), ui::msg::Command, ui::MakeParam(kCmdToggleComplete, 1), 0);
      else
        ToggleSelectedCompletion();
      break;
    case kCmdImportanceHigh:
      SetSelectedPriority(2);
      break;
    case kCmdImportanceNormal:
      SetSelectedPriority(1);
      break;
    case kCmdImportanceLow:
      SetSelectedPriority(0);
      break;
    case kCmdDeleteItem:
      DeleteSelected();
      break;
    case kCmdDuplicateTask:
    case kCmdBeamItem: {
      const std::uint32_t id = SelectedTaskId();
      if (id == 0 || !s.connection) break;
      // A failed copy or beam is logged by the connection; nothing is shown.
      if (commandId == kCmdBeamItem) {
        if (const int error = s.connection->BeamItem(id); error != 0)
          LogFormat(u"Beaming task %u failed (%d).", id, error);
      } else {
        s.connection->DuplicateItem(id);
      }
      break;
    }
    case kCmdMakeAppointment:
      MakeAppointment();
      break;
    case kCmdGroupOrder:
      // Flips between 0 and 1; any other stored value counts as 0, so it becomes 1.
      SetOption(u"Tasks.GroupOrder", Res().Number(u"Tasks.GroupOrder", 0) == 1 ? u"0" : u"1");
      Reload();
      break;
    default:
      if (commandId >= kCmdGroupFirst && commandId <= kCmdGroupLast) {
        // The offset picks the entry: kCmdGroupFirst + 3 selects kTaskGroupings[3] and stores its
        // grouping.
        SetGrouping(kTaskGroupings[commandId - kCmdGroupFirst].grouping);
        break;
      }
      if (commandId >= kCmdFirstCategory && commandId <= kCmdLastCategory) {
        FilterCommand(commandId);
        break;
      }
      // Commands that no case matches return here, unhandled.
      return;
  }
  SetHandled(0);
}
