// CCalendarFilter: the category filter of a calendar view (Agenda, Today,
// Week, Month). It reads and writes the view's options under one prefix
// ("Agenda.", "Today.", ...): "<prefix>Categories" (the chosen set),
// "<prefix>NoCategories" and "<prefix>Tasks"; builds the view's "Filter"
// submenu from the categories in use and handles that submenu's commands.
//
// Lock discipline: the category set and the time-filter flag (the view's own
// members, bound at construction) and the submenu's categories are read and
// written only under lock_, which every member function takes itself; no
// other lock is taken while lock_ is held (settings are written after it is
// released). Callers hold no lock of this object: the load thread takes a
// copy through Snapshot, the window thread builds the menu and handles the
// commands.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "base/CommandIds.h"
#include "pim/CategoryItems.h"
#include "platform/controls/Menu.h"

class CCategoryRegistry;
class CViewResources;

class CCalendarFilter {
 public:
  // The filter submenu's own command (the others are base/CommandIds.h's).
  static constexpr int kCmdShowTasks = 14027;

  // prefix: the view's option prefix ("Agenda."); set and timeActive: the
  // view's category set and time-filter flag, guarded by this object's lock.
  CCalendarFilter(std::u16string prefix, CCategoryItemsVariable& set, bool& timeActive);
  CCalendarFilter(const CCalendarFilter&) = delete;
  CCalendarFilter& operator=(const CCalendarFilter&) = delete;

  // Reads the chosen set from the options.
  void Load(const CViewResources& res);
  // Writes the chosen set to the current settings.
  void Save();
  void Get(const CViewResources& res, CCategoryItemsBase& out, bool& noCategories);
  void Set(const CCategoryItemsBase& set, bool noCategories);
  // Copies the chosen set into copy; returns the time-filter flag.
  bool Snapshot(CCategoryItemsVariable& copy);
  bool TimeActive();

  // The categories in use (one entry each), offered in the menu: set by the
  // view's load thread at the end of each load, so a menu built while a paint
  // holds the view's data still lists them.
  void SetCategoriesInUse(std::vector<std::u16string> categories);

  // Appends the "Filter" ("Filtered" while any filter is on) submenu to menu,
  // with the categories in use; registry tells whether any category has a
  // time window (may be null).
  void AppendMenu(plat::ui::Menu& menu, const CViewResources& res, const CCategoryRegistry* registry);

  // "Choose Categories...": the category choice over the chosen set; the
  // names chosen become the filter (the time-based filter ends). True when
  // the filter changed.
  bool Choose(plat::ui::WindowId owner, const std::u16string& subtitle);

  // Whether commandId changes the filter (the submenu's commands but "Choose
  // Categories...").
  static bool IsFilterCommand(int commandId);
  // Applies a filter command; returns whether anything changed (false for
  // other commands and for a category entry the last menu did not show).
  bool Handle(const CViewResources& res, int commandId);

 private:
  std::u16string Key(const char16_t* name) const;
  void SetOption(const char16_t* name, bool on) const;

  const std::u16string prefix_;
  std::mutex lock_;
  CCategoryItemsVariable& set_;                 // guarded by lock_
  bool& timeActive_;                            // guarded by lock_
  std::vector<std::u16string> inUse_;           // guarded by lock_
  std::vector<std::u16string> menuCategories_;  // guarded by lock_
};
