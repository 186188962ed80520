/*
 * Keeps one calendar view's category filter. It holds references to the view's category set and
 * time-filter flag, stores the set as joined text under "<prefix>Categories", and stores the
 * NoCategories and Tasks switches as "1"/"0" text in the current settings. Each member takes lock_
 * around set_, timeActive_, inUse_ and menuCategories_, and releases it before calling the
 * settings store or the choice dialog. AppendMenu copies inUse_ into menuCategories_, and Handle
 * maps a category command back through that copy. So a command always names an entry the built
 * menu showed, even if SetCategoriesInUse has replaced inUse_ since then.
 */
#include "views/CalendarFilter.h"

#include <utility>

#include "pim/CategoryRegistry.h"
#include "settings/SettingsStore.h"
#include "views/CategoryChoice.h"
#include "views/ViewResources.h"

namespace ui = plat::ui;

CCalendarFilter::CCalendarFilter(std::u16string prefix, CCategoryItemsVariable& set, bool& timeActive)
    : prefix_(std::move(prefix)), set_(set), timeActive_(timeActive) {}

// The prefix and the name are simply joined: prefix "Agenda." with "Tasks" gives "Agenda.Tasks".
std::u16string CCalendarFilter::Key(const char16_t* name) const { return prefix_ + name; }

void CCalendarFilter::SetOption(const char16_t* name, bool on) const {
  // When no settings store is current, the option is not written and nothing reports it.
  if (CSettingsStore* s = CurrentSettings()) s->SetFromText(Key(name), on ? u"1" : u"0");
}

void CCalendarFilter::Load(const CViewResources& res) {
  // The option text is read before the lock is taken, so lock_ covers only the parse into the
  // shared set.
  const std::u16string text = res.TextOption(Key(u"Categories"));
  std::lock_guard lock(lock_);
  set_.Parse(text);
}

void CCalendarFilter::Save() {
  std::u16string text;
  {
    std::lock_guard lock(lock_);
    // The set is joined under the lock, and the text is written after the lock is released, so the
    // settings store never runs while lock_ is held.
    text = set_.Join();
  }
  if (CSettingsStore* s = CurrentSettings()) s->SetFromText(Key(u"Categories"), text);
}

void CCalendarFilter::Get(const CViewResources& res, CCategoryItemsBase& out, bool& noCategories) {
  {
    std::lock_guard lock(lock_);
    out.AssignFrom(set_);
  }
  // NoCategories lives only in the options, not in this object, so it is read from the resources
  // without the lock.
  noCategories = res.YesNo(Key(u"NoCategories"), false);
}

void CCalendarFilter::Set(const CCategoryItemsBase& set, bool noCategories) {
  {
    std::lock_guard lock(lock_);
    set_.AssignFrom(set);
  }
  SetOption(u"NoCategories", noCategories);
}

bool CCalendarFilter::Snapshot(CCategoryItemsVariable& copy) {
  std::lock_guard lock(lock_);
  copy.AssignFrom(set_);
  // The flag is read under the same lock as the copy, so the caller gets a matching set and flag.
  return timeActive_;
}

bool CCalendarFilter::TimeActive() {
  std::lock_guard lock(lock_);
  return timeActive_;
}

void CCalendarFilter::SetCategoriesInUse(std::vector<std::u16string> categories) {
  std::lock_guard lock(lock_);
  inUse_ = std::move(categories);
}

void CCalendarFilter::AppendMenu(ui::Menu& menu, const CViewResources& res, const CCategoryRegistry* registry) {
  const bool noCategories = res.YesNo(Key(u"NoCategories"), false);
  const bool showTasks = res.YesNo(Key(u"Tasks"), true);
  const bool timeDefined = registry && registry->AnyTimeWindow();
  std::lock_guard lock(lock_);
  // "All Categories" is checked only when no filter of any kind is on: no time filter, no
  // NoCategories option and an empty set.
  const bool anyFilter = timeActive_ || noCategories || set_.Count() > 0;
  auto filter = ui::Menu::Make();
  filter->Append(kCmdAllCategories, res.Text(4300, u"All Categories"), anyFilter ? 0 : ui::menuflag::Checked);
  filter->Append(kCmdNoCategories, res.Text(1402, u"No Categories"),
                 (!timeActive_ && noCategories) ? ui::menuflag::Checked : 0);
  filter->Append(kCmdTimeFilter, res.Text(1050, u"Time-based Filter"),
                 (timeDefined ? 0 : ui::menuflag::Grayed) | (timeActive_ ? ui::menuflag::Checked : 0));
  // Handle indexes this copy, so later SetCategoriesInUse calls cannot shift which name a category
  // command refers to.
  menuCategories_ = inUse_;
  const std::vector<std::u16string>& categories = menuCategories_;
  for (std::size_t i = 0; i < categories.size(); ++i) {
    // While the time filter is on, no category entry is checked even if it is in the set.
    const bool in = !timeActive_ && set_.Contains(categories[i]);
    // Entry i gets the command kCmdFirstCategory + i; for example, the third category in use gets
    // kCmdFirstCategory + 2.
    filter->Append(kCmdFirstCategory + static_cast<int>(i), categories[i], in ? ui::menuflag::Checked : 0);
  }
  filter->Append(kCmdChooseCategories, res.Text(4003, u"Choose Categories"));
  filter->AppendSeparator();
  filter->Append(kCmdShowTasks, res.Text(4302, u"Show Tasks"), showTasks ? ui::menuflag::Checked : 0);
  menu.AppendSubmenu(anyFilter ? res.Text(538, u"Filtered") : res.Text(485, u"Filter"), filter);
}

bool CCalendarFilter::Choose(ui::WindowId owner, const std::u16string& subtitle) {
  CCategoryItemsVariable chosen;
  {
    std::lock_guard lock(lock_);
    chosen.AssignFrom(set_);
  }
  // The dialog runs on a copy without the lock; on cancel, or with no hook installed, set_ is left
  // unchanged.
  if (!ChooseViewCategories(owner, chosen, subtitle)) return false;
  {
    std::lock_guard lock(lock_);
    set_.AssignFrom(chosen);
    timeActive_ = false;
  }
  // A chosen set replaces the "no categories" filter, so that option is cleared.
  SetOption(u"NoCategories", false);
  return true;
}

bool CCalendarFilter::IsFilterCommand(int commandId) {
  switch (commandId) {
    case kCmdAllCategories:
    case kCmdNoCategories:
    case kCmdShowTasks:
    case kCmdTimeFilter:
      return true;
    default:
      // The range is inclusive; an id in range but past the last menu's list is rejected later by
      // Handle.
      return commandId >= kCmdFirstCategory && commandId <= kCmdLastCategory;
  }
}

bool CCalendarFilter::Handle(const CViewResources& res, int commandId) {
  if (!IsFilterCommand(commandId)) return false;
  // A unique_lock lets each branch release the lock before writing settings.
  std::unique_lock lock(lock_);
  switch (commandId) {
    case kCmdAllCategories:
      set_.Clear();
      timeActive_ = false;
      lock.unlock();
      SetOption(u"NoCategories", false);
      break;
    case kCmdNoCategories:
      set_.Clear();
      timeActive_ = false;
      lock.unlock();
      // This toggles the option: it writes the inverse of its current value, default false, and
      // clears the set either way.
      SetOption(u"NoCategories", !res.YesNo(Key(u"NoCategories"), false));
      break;
    case kCmdShowTasks:
      lock.unlock();
      SetOption(u"Tasks", !res.YesNo(Key(u"Tasks"), true));
      break;
    case kCmdTimeFilter:
      // The time filter only sets the flag; the set and the settings are left as they are.
      timeActive_ = true;
      break;
    default: {
      const std::size_t i = static_cast<std::size_t>(commandId - kCmdFirstCategory);
      // An index past the menu's list returns false; the unique_lock releases the lock on return.
      if (i >= menuCategories_.size()) return false;
      set_.Clear();
      set_.Add(menuCategories_[i]);
      timeActive_ = false;
      lock.unlock();
      SetOption(u"NoCategories", false);
      break;
    }
  }
  return true;
}
