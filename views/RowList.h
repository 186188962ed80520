// The rows of a calendar list: day headers, appointments, tasks, contact
// events and task group headers in display order, built by a view and read by
// the list painter (ItemListPainter.h).
//
// Lock discipline: a RowList belongs to its view and is changed only under the
// view's data lock (the load thread rebuilds it, the paint thread and the
// window thread read it under the same lock); the painter's layout writes only
// the layout fields of the rows, and painting writes nothing. Where the rows
// and their parts lie the painter keeps itself (RowGeometry.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pim/PimConnection.h"
#include "pim/PimItem.h"
#include "platform/gdi/Text.h"
#include "platform/gdi/Types.h"

class CDayItems;

inline constexpr int kRowAppointment = 1;
inline constexpr int kRowTask = 2;
inline constexpr int kRowEvent = 3;
inline constexpr int kRowHeader = 4;

inline constexpr int kHeaderDay = 1;
inline constexpr int kHeaderTaskGroup = 2;

// Link kinds found in a row's text.
inline constexpr int kLinkWeb = 1;
inline constexpr int kLinkMail = 2;
inline constexpr int kLinkPhone = 4;

// The header record of one day: counts and the day's items (the status bar of
// the header reads the busy map through it; the view keeps the CDayItems alive
// for as long as the rows).
struct DayHeader {
  double date = NoDate;
  int eventCount = 0;
  int appointmentCount = 0;
  int taskCount = 0;
  const CDayItems* dayItems = nullptr;
};

// A task group header (the Tasks view fills it).
struct TaskGroupHeader {
  std::u16string name;
  std::u16string iconName;  // "check", "task0", "private", ... or empty
  plat::gdi::ColorRef textColour = 0;
  bool expanded = true;
  int count = 0;
};

struct ListRow {
  int rowType = 0;
  int headerKind = 0;
  std::shared_ptr<COutlookMobilePIMItem> item;
  std::shared_ptr<DayHeader> dayHeader;
  std::shared_ptr<TaskGroupHeader> groupHeader;
  double date = NoDate;
  int linkKinds = 0;
  // Marks of the row's day (CDayItems keeps them per day, not in the item).
  bool conflict = false;
  bool hasNotes = false;
  // Layout.
  int height = 0;
  int textLines = 0;
  bool hasLocation = false;
  std::vector<plat::gdi::TextLine> subjectLines;  // the wrapped subject of the last layout

  std::uint32_t ItemId() const { return item ? item->id : 0; }
  const COutlookMobileAppointment* Appointment() const;
  const COutlookMobileTask* Task() const;
  const COutlookMobileContact* Contact() const;
};

class RowList {
 public:
  RowList() = default;
  RowList(const RowList&) = delete;
  RowList& operator=(const RowList&) = delete;

  // A new row at the end (none when memory runs out); returns it or null.
  ListRow* AppendRow(int rowType, std::shared_ptr<COutlookMobilePIMItem> item, double date = NoDate);
  ListRow* AppendDayHeader(std::shared_ptr<DayHeader> header, double date);
  ListRow* AppendGroupHeader(std::shared_ptr<TaskGroupHeader> header, double date = NoDate);
  void Clear();
  int Count() const { return static_cast<int>(rows_.size()); }
  ListRow* RowAt(int index) const;
  ListRow* First() const { return RowAt(0); }
  ListRow* Last() const { return RowAt(Count() - 1); }
  double DateAt(int index) const;
  int HeightAt(int index) const;
  // Sum of the heights of rows 0..index (0 for a negative index).
  int BottomOf(int index) const;
  // Removes the first item row whose item has the id; false when none has.
  bool RemoveItemRow(std::uint32_t itemId);
  int FindRow(std::uint32_t itemId, double date, int rowType) const;
  // Appends a day: its header (withHeader), its contact events, appointments
  // and tasks in the CDayItems order, each with the day's date; with
  // detectLinks the appointment and task rows get their link kinds.
  void MergeDay(const CDayItems& day, bool withHeader, bool detectLinks);

 private:
  std::vector<std::unique_ptr<ListRow>> rows_;
};

// The link kinds of a row's item: the subject's, for an appointment whose
// subject has none the location's.
int RowLinkKinds(const COutlookMobilePIMItem& item);
