/*
 * Collects one day's appointments, tasks and contact events and derives the day's marks from them.
 * Reset starts a day, and the Add methods append items, with conflicts_ growing in step with
 * appointments_. SortAppointments and MarkConflicts order and mark the appointments. EnterBusy
 * folds each appointment into a 96-entry quarter-hour map whose entries hold kBusyMark plus a
 * status in the low four bits, and the status queries read this map back. Index accessors answer
 * null or false when the index is out of range.
 */
#include "pim/DayItems.h"

#include <algorithm>
#include <cmath>

#include "platform/store/StoreTypes.h"

namespace {

// Minutes of a date after the start of a day (may be negative or beyond 1440).
long MinutesAfter(double date, double day) { return std::lround((date - day) * 1440.0); }

}  // namespace

// These are only starting capacities; the lists grow beyond them.
CDayItems::CDayItems() {
  appointments_.reserve(7);
  tasks_.reserve(4);
  events_.reserve(1);
}

// Clears everything for the day, floored to midnight. dayTime_ is cleared before the conversion,
// so it stays default if FromOleDate fails. First and last day are both the day's whole number;
// for example, 45000.75 gives 45000.
void CDayItems::Reset(double day) {
  std::fill(std::begin(busyMap_), std::end(busyMap_), 0);
  hasAllDay_ = false;
  allDayStatus_ = 0;
  day_ = std::floor(day);
  dayTime_ = plat::LocalTime{};
  plat::FromOleDate(day_, dayTime_);
  firstDay_ = lastDay_ = static_cast<int>(day_);
  appointments_.clear();
  tasks_.clear();
  events_.clear();
  conflicts_.clear();
  apptNotes_.clear();
  taskNotes_.clear();
  eventNotes_.clear();
}

// With checkDuplicate, a recurring item is a duplicate only when both id and start match, so
// several occurrences of one series may sit on the same day; a non-recurring item only needs the
// same id. A false conflict mark is appended with each appointment to keep conflicts_ parallel to
// appointments_.
bool CDayItems::AddAppointment(AppointmentPtr item, bool checkDuplicate) {
  if (!item) return false;
  if (checkDuplicate) {
    for (const auto& a : appointments_) {
      if (a->id == item->id && (!item->HasFlag(kItemRecurring) || a->start == item->start)) return false;
    }
  }
  appointments_.push_back(std::move(item));
  conflicts_.push_back(false);
  return true;
}

// Null items are ignored here and in AddEvent.
void CDayItems::AddTask(TaskPtr item) {
  if (item) tasks_.push_back(std::move(item));
}

void CDayItems::AddEvent(ContactPtr item) {
  if (item) events_.push_back(std::move(item));
}

// An out-of-range index gives null rather than failing.
AppointmentPtr CDayItems::Appointment(int i) const {
  return i >= 0 && i < AppointmentCount() ? appointments_[static_cast<std::size_t>(i)] : nullptr;
}
TaskPtr CDayItems::Task(int i) const { return i >= 0 && i < TaskCount() ? tasks_[static_cast<std::size_t>(i)] : nullptr; }
ContactPtr CDayItems::Event(int i) const {
  return i >= 0 && i < EventCount() ? events_[static_cast<std::size_t>(i)] : nullptr;
}

int CDayItems::TotalCount(bool withHeader) const {
  return AppointmentCount() + TaskCount() + EventCount() + (withHeader ? 1 : 0);
}

bool CDayItems::IsConflict(int i) const {
  return i >= 0 && static_cast<std::size_t>(i) < conflicts_.size() && conflicts_[static_cast<std::size_t>(i)];
}

namespace {
bool MarkAt(const std::vector<bool>& v, int i) { return i >= 0 && static_cast<std::size_t>(i) < v.size() && v[static_cast<std::size_t>(i)]; }
}  // namespace

bool CDayItems::AppointmentHasNotes(int i) const { return MarkAt(apptNotes_, i); }
bool CDayItems::TaskHasNotes(int i) const { return MarkAt(taskNotes_, i); }
bool CDayItems::EventHasNotes(int i) const { return MarkAt(eventNotes_, i); }

// Each vector is indexed like its list. Where a vector is shorter, the items past its end count as
// unmarked, because MarkAt answers false there.
void CDayItems::SetNotesMarks(std::vector<bool> appointments, std::vector<bool> tasks, std::vector<bool> events) {
  apptNotes_ = std::move(appointments);
  taskNotes_ = std::move(tasks);
  eventNotes_ = std::move(events);
}

void CDayItems::EnterBusy(const COutlookMobileAppointment& a) {
  // The status is capped at 15 so it fits the low four bits below kBusyMark. All-day items mark no
  // quarter; they only raise the all-day status to the highest seen.
  const int status = static_cast<int>(std::min<std::uint32_t>(a.busyStatus, 15));
  if (a.HasFlag(kItemAllDay)) {
    hasAllDay_ = true;
    allDayStatus_ = std::max(allDayStatus_, status);
    return;
  }
  // Minutes count from this day's midnight, so an appointment starting the previous evening has a
  // negative start and covers quarters from 0 onward.
  const long start = MinutesAfter(a.start, day_), end = MinutesAfter(a.end, day_);
  for (int q = 0; q < kQuarters; ++q) {
    const long qs = q * 15L, qe = qs + 15;
    // Zero-length appointments touch boundaries inclusively: one at 9:00 (minute 540) marks
    // quarters 35 and 36. Other appointments use open bounds: 9:00-9:30 marks quarters 36 and 37
    // but not 38, which starts at minute 570.
    const bool occupied = end == start ? (end >= qs && start <= qe) : (end > qs && start < qe);
    if (!occupied) continue;
    std::uint8_t& entry = busyMap_[q];
    // A quarter keeps the highest status of the appointments covering it.
    if (!(entry & kBusyMark) || (entry & 0x0F) < status)
      entry = static_cast<std::uint8_t>(kBusyMark | status);
  }
}

std::uint8_t CDayItems::BusyEntry(int quarter) const {
  return quarter >= 0 && quarter < kQuarters ? busyMap_[quarter] : 0;
}

bool CDayItems::HasBusy() const {
  if (hasAllDay_) return true;
  for (std::uint8_t e : busyMap_) {
    if (e & kBusyMark) return true;
  }
  return false;
}

// Gives the highest status among the marked quarters in [from, from+count), clipped to the map,
// and leaves status untouched when none is marked. HourStatus(9) reads quarters 36-39 and
// HalfHourStatus(9, 45) reads 38-39. QuarterStatus clamps the minute, so minute 70 reads the
// hour's fourth quarter.
bool CDayItems::StatusOf(int from, int count, int& status) const {
  bool any = false;
  int best = 0;
  for (int q = from; q < from + count && q < kQuarters; ++q) {
    if (q < 0 || !(busyMap_[q] & kBusyMark)) continue;
    any = true;
    best = std::max(best, busyMap_[q] & 0x0F);
  }
  if (any) status = best;
  return any;
}

bool CDayItems::HourStatus(int hour, int& status) const { return StatusOf(hour * 4, 4, status); }

bool CDayItems::HalfHourStatus(int hour, int minute, int& status) const {
  return StatusOf(hour * 4 + (minute >= 30 ? 2 : 0), 2, status);
}

bool CDayItems::QuarterStatus(int hour, int minute, int& status) const {
  return StatusOf(hour * 4 + std::clamp(minute, 0, 59) / 15, 1, status);
}

// Morning is quarters 0-47, midnight to noon; afternoon is quarters 48-95.
bool CDayItems::HasMorning() const {
  int s = 0;
  return StatusOf(0, 48, s);
}

bool CDayItems::HasAfternoon() const {
  int s = 0;
  return StatusOf(48, 48, s);
}

// Any gathered item with no category sets *uncategorised, which is written only when the pointer
// is given. Names go to out.Add in the order they are met.
void CDayItems::CollectCategories(CCategoryItemsBase& out, bool addOnly, unsigned kinds, bool* uncategorised) const {
  if (!addOnly) out.Clear();
  bool none = false;
  auto take = [&](const COutlookMobilePIMItem& item) {
    if (item.categories.Count() == 0) none = true;
    for (int i = 0; i < item.categories.Count(); ++i) out.Add(item.categories.Name(i));
  };
  if (kinds & kGatherAppointments) for (const auto& a : appointments_) take(*a);
  if (kinds & kGatherTasks) for (const auto& t : tasks_) take(*t);
  if (kinds & kGatherEvents) for (const auto& e : events_) take(*e);
  if (uncategorised) *uncategorised = none;
}

void CDayItems::SortAppointments() {
  // Keep each appointment's conflict mark with it.
  std::vector<std::size_t> order(appointments_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // An index permutation is sorted instead of the pointers, so each conflict mark moves with its
  // appointment. All-day items come first, then items by start, then by subject; the stable sort
  // keeps insertion order for full ties.
  std::stable_sort(order.begin(), order.end(), [this](std::size_t x, std::size_t y) {
    const auto& a = *appointments_[x];
    const auto& b = *appointments_[y];
    const bool allDayA = a.HasFlag(kItemAllDay), allDayB = b.HasFlag(kItemAllDay);
    if (allDayA != allDayB) return allDayA;
    if (a.start != b.start) return a.start < b.start;
    return plat::store::CompareSortText(a.subject.View(), b.subject.View()) < 0;
  });
  std::vector<AppointmentPtr> sorted;
  std::vector<bool> marks;
  for (std::size_t i : order) {
    sorted.push_back(appointments_[i]);
    marks.push_back(conflicts_[i]);
  }
  appointments_ = std::move(sorted);
  conflicts_ = std::move(marks);
}

// Recomputes every mark from scratch, and all-day items never conflict. Each ordered pair is
// tested both ways, so an appointment lying inside another is caught when the roles swap. Touching
// ends do not conflict: 9-10 and 10-11 get no mark, while a zero-length item at 9:30 conflicts
// with 9-10.
void CDayItems::MarkConflicts() {
  conflicts_.assign(appointments_.size(), false);
  for (std::size_t i = 0; i < appointments_.size(); ++i) {
    const auto& a = *appointments_[i];
    if (a.HasFlag(kItemAllDay)) continue;
    for (std::size_t j = 0; j < appointments_.size(); ++j) {
      if (i == j) continue;
      const auto& b = *appointments_[j];
      if (b.HasFlag(kItemAllDay)) continue;
      if ((a.start >= b.start && a.start < b.end) || (a.end > b.start && a.end <= b.end)) {
        conflicts_[i] = true;
        conflicts_[j] = true;
      }
    }
  }
}
