// CMonthDayLists: the items of the 42 days of the Month grid, one CDayItems
// per day, found by its day number (no search over the days or the items).
// A day keeps its list while it stays in the grid when the grid moves; a day
// that enters the grid starts not loaded.
//
// Not locked itself: the Month view reads and changes it only under its
// DataLock().
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "pim/DayItems.h"
#include "views/MonthLayout.h"

class CMonthDayLists {
 public:
  CMonthDayLists();

  int FirstDay() const { return first_; }
  int LastDay() const { return first_ + kMonthCells - 1; }
  bool Contains(int day) const { return day >= first_ && day <= LastDay(); }

  // Moves the grid to start at first; the days that stay keep their lists.
  void SetFirstDay(int first);
  // Marks every day not loaded (after a change to the items or the filter).
  void ForgetAll();

  // The loaded items of a day of the grid, or null (outside or not loaded).
  const CDayItems* Find(int day) const;
  bool IsLoaded(int day) const { return Find(day) != nullptr; }
  // The list of a day to gather into (null outside the grid); MarkLoaded after.
  CDayItems* Slot(int day);
  void MarkLoaded(int day);
  // Changes with every change of the lists (a day loaded or forgotten, the
  // grid moved): what was built from them is stale when it differs.
  std::uint64_t Generation() const { return generation_; }

 private:
  struct Entry {
    std::unique_ptr<CDayItems> items = std::make_unique<CDayItems>();
    bool loaded = false;
  };
  int first_ = 0;
  std::uint64_t generation_ = 0;
  std::array<Entry, kMonthCells> entries_;
};
