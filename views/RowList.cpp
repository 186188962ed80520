/*
 * Builds and queries a list of display rows: day headers, task-group headers and rows for events,
 * appointments and tasks. Each row is owned by rows_; MergeDay appends one day's header, then its
 * events, appointments and tasks, and the lookups find rows by index, by item id and date, or by
 * day.
 */
#include "views/RowList.h"

#include <cmath>
#include <new>

#include "editing/LinkFinder.h"
#include "pim/DayItems.h"

// The row type is checked first, so a row of another type gives null even when its item would
// cast.
const COutlookMobileAppointment* ListRow::Appointment() const {
  return rowType == kRowAppointment ? dynamic_cast<const COutlookMobileAppointment*>(item.get()) : nullptr;
}
const COutlookMobileTask* ListRow::Task() const {
  return rowType == kRowTask ? dynamic_cast<const COutlookMobileTask*>(item.get()) : nullptr;
}
const COutlookMobileContact* ListRow::Contact() const {
  return rowType == kRowEvent ? dynamic_cast<const COutlookMobileContact*>(item.get()) : nullptr;
}

ListRow* RowList::AppendRow(int rowType, std::shared_ptr<COutlookMobilePIMItem> item, double date) {
  try {
    auto row = std::make_unique<ListRow>();
    row->rowType = rowType;
    row->item = std::move(item);
    row->date = date;
    rows_.push_back(std::move(row));
    return rows_.back().get();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

ListRow* RowList::AppendDayHeader(std::shared_ptr<DayHeader> header, double date) {
  ListRow* row = AppendRow(kRowHeader, nullptr, date);
  if (row) {
    row->headerKind = kHeaderDay;
    row->dayHeader = std::move(header);
  }
  return row;
}

ListRow* RowList::AppendGroupHeader(std::shared_ptr<TaskGroupHeader> header, double date) {
  ListRow* row = AppendRow(kRowHeader, nullptr, date);
  if (row) {
    row->headerKind = kHeaderTaskGroup;
    row->groupHeader = std::move(header);
  }
  return row;
}

void RowList::Clear() { rows_.clear(); }

ListRow* RowList::RowAt(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return rows_[static_cast<size_t>(index)].get();
}

double RowList::DateAt(int index) const {
  const ListRow* row = RowAt(index);
  return row ? row->date : NoDate;
}

int RowList::HeightAt(int index) const {
  const ListRow* row = RowAt(index);
  return row ? row->height : 0;
}

// Sums the heights of rows 0..index, so the result is that row's bottom edge: heights 20, 30, 25
// give BottomOf(1) = 50. An index past the end sums every row, and a negative one gives 0.
int RowList::BottomOf(int index) const {
  int sum = 0;
  for (int i = 0; i <= index && i < Count(); ++i) sum += rows_[static_cast<size_t>(i)]->height;
  return sum;
}

bool RowList::RemoveItemRow(std::uint32_t itemId) {
  for (auto it = rows_.begin(); it != rows_.end(); ++it) {
    const ListRow& row = **it;
    // Item rows are those whose type lies in the range kRowAppointment..kRowEvent; only the first
    // row with the id is removed.
    if (row.rowType >= kRowAppointment && row.rowType <= kRowEvent && row.item && row.item->id == itemId) {
      rows_.erase(it);
      return true;
    }
  }
  return false;
}

int RowList::FindRow(std::uint32_t itemId, double date, int rowType) const {
  if (rowType == kRowHeader) {
    const double day = std::floor(date);
    for (int i = 0; i < Count(); ++i) {
      const ListRow& row = *rows_[static_cast<size_t>(i)];
      if (row.rowType == kRowHeader && std::floor(row.date) == day) return i;
    }
    // With no header on that day, 0 is returned, the same as the first row's index.
    return 0;
  }
  if (itemId == 0) return 0;
  // A date of NoDate or 0 matches the item's first row. Otherwise an exact date match wins, then
  // the item's last row on any date, and then 0.
  const bool anyDate = date == NoDate || date == 0;
  int last = -1;
  for (int i = 0; i < Count(); ++i) {
    const ListRow& row = *rows_[static_cast<size_t>(i)];
    if (row.rowType < kRowAppointment || row.rowType > kRowEvent || !row.item || row.item->id != itemId) continue;
    if (anyDate || row.date == date) return i;
    last = i;
  }
  return last < 0 ? 0 : last;
}

int RowLinkKinds(const COutlookMobilePIMItem& item) {
  if (auto* a = dynamic_cast<const COutlookMobileAppointment*>(&item)) {
    // The location is searched only when the subject holds no links.
    const int kinds = DetectLinks(a->subject.View());
    return kinds ? kinds : DetectLinks(a->location.View());
  }
  if (auto* t = dynamic_cast<const COutlookMobileTask*>(&item)) return DetectLinks(t->subject.View());
  return 0;
}

void RowList::MergeDay(const CDayItems& day, bool withHeader, bool detectLinks) {
  const double date = day.Day();
  if (withHeader) {
    auto header = std::make_shared<DayHeader>();
    header->date = date;
    header->eventCount = day.EventCount();
    header->appointmentCount = day.AppointmentCount();
    header->taskCount = day.TaskCount();
    // The header keeps the address of day, so it reads those counts' source only while that
    // CDayItems lives.
    header->dayItems = &day;
    AppendDayHeader(std::move(header), date);
  }
  for (int i = 0; i < day.EventCount(); ++i) {
    if (ListRow* row = AppendRow(kRowEvent, day.Event(i), date)) row->hasNotes = day.EventHasNotes(i);
  }
  for (int i = 0; i < day.AppointmentCount(); ++i) {
    ListRow* row = AppendRow(kRowAppointment, day.Appointment(i), date);
    if (!row) continue;
    row->conflict = day.IsConflict(i);
    // A row has notes when either the day marks it so or the item's own flag is set.
    row->hasNotes = day.AppointmentHasNotes(i) || (row->item && row->item->hasNotes);
    if (detectLinks && row->item) row->linkKinds = RowLinkKinds(*row->item);
  }
  for (int i = 0; i < day.TaskCount(); ++i) {
    ListRow* row = AppendRow(kRowTask, day.Task(i), date);
    if (!row) continue;
    row->hasNotes = day.TaskHasNotes(i) || (row->item && row->item->hasNotes);
    if (detectLinks && row->item) row->linkKinds = RowLinkKinds(*row->item);
  }
}
