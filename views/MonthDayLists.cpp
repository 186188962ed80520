/*
 * Keeps one list of items per grid cell, indexed by the day's offset from the first day, along
 * with a loaded flag and a generation counter. Callers fill a day through Slot and then call
 * MarkLoaded. Find returns only loaded days, and every change increments the generation counter.
 */
#include "views/MonthDayLists.h"

#include <utility>

CMonthDayLists::CMonthDayLists() = default;

void CMonthDayLists::SetFirstDay(int first) {
  // The new day i is the old day i + shift. Moving from first_ 10 to 17 gives shift 7, so the new
  // index 0 takes old index 7.
  const int shift = first - first_;
  if (shift == 0) return;
  std::array<Entry, kMonthCells> moved;
  for (int i = 0; i < kMonthCells; ++i) {
    const int from = i + shift;  // the old index of the new day i
    if (from >= 0 && from < kMonthCells) moved[i] = std::move(entries_[from]);
    // A day that was not in the old grid gets a fresh, not-loaded entry, and every slot ends up
    // with a list.
    if (!moved[i].items) moved[i].items = std::make_unique<CDayItems>();
  }
  entries_ = std::move(moved);
  first_ = first;
  ++generation_;
}

void CMonthDayLists::ForgetAll() {
  // The lists are kept for reuse, but Find ignores them until they are gathered again and marked
  // loaded.
  for (Entry& e : entries_) e.loaded = false;
  ++generation_;
}

const CDayItems* CMonthDayLists::Find(int day) const {
  if (!Contains(day)) return nullptr;
  const Entry& e = entries_[day - first_];
  return e.loaded ? e.items.get() : nullptr;
}

CDayItems* CMonthDayLists::Slot(int day) {
  if (!Contains(day)) return nullptr;
  // A slot is returned whether or not the day is loaded, so that it can be refilled.
  return entries_[day - first_].items.get();
}

void CMonthDayLists::MarkLoaded(int day) {
  if (!Contains(day)) return;
  entries_[day - first_].loaded = true;
  ++generation_;
}
