// CDayItems: everything one day shows (appointments, tasks, contact
// anniversaries) in display order, with conflict marks and a quarter-hour busy
// map; DayGatherOptions says what to gather.
//
// A CDayItems holds shared references to the lists' wrappers (which are never
// changed once in a list, see ItemList.h), so the view that owns it reads them
// without any list lock. The per-day marks (conflict, notes) live here, not in
// the shared wrappers: two views gathering the same day never write to the
// same wrapper.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pim/AppointmentCache.h"
#include "pim/CategoryItems.h"
#include "pim/ContactList.h"
#include "pim/TaskList.h"
#include "platform/time/Time.h"

struct DayGatherOptions {
  unsigned kinds = 7;  // 1 contact events, 2 appointments, 4 tasks
  bool spanning = false;
  bool completedTasks = false;
  bool overdueTasks = false;
  bool undatedTasks = false;
  bool order1 = false, order2 = false, order3 = false;  // "CalTask.Order1..3"
  int sort1 = 0, sort2 = 0, sort3 = 0;                  // "CalTask.Sort1..3"
  bool busyMap = true;
  bool pastAppointments = true;  // "Cal.PastAppts"
  bool markNotes = false;
  int filterType = 0;
  const CCategoryItemsBase* filterSet = nullptr;
  bool conflicts = true;
};

inline constexpr unsigned kGatherEvents = 1;
inline constexpr unsigned kGatherAppointments = 2;
inline constexpr unsigned kGatherTasks = 4;

class CDayItems {
 public:
  static constexpr int kQuarters = 96;
  static constexpr std::uint8_t kBusyMark = 0x80;

  CDayItems();

  void Reset(double day);
  // checkDuplicate: skipped when an appointment with the same id is there and
  // it is not recurring or has the same start. False when skipped.
  bool AddAppointment(AppointmentPtr item, bool checkDuplicate);
  void AddTask(TaskPtr item);
  void AddEvent(ContactPtr item);

  AppointmentPtr Appointment(int i) const;
  TaskPtr Task(int i) const;
  ContactPtr Event(int i) const;
  int AppointmentCount() const { return static_cast<int>(appointments_.size()); }
  int TaskCount() const { return static_cast<int>(tasks_.size()); }
  int EventCount() const { return static_cast<int>(events_.size()); }
  int TotalCount(bool withHeader) const;

  // Marks of this day (false out of range).
  bool IsConflict(int appointment) const;
  bool AppointmentHasNotes(int i) const;
  bool TaskHasNotes(int i) const;
  bool EventHasNotes(int i) const;

  // Busy map.
  void EnterBusy(const COutlookMobileAppointment& item);
  std::uint8_t BusyEntry(int quarter) const;
  bool HasBusy() const;
  bool HourStatus(int hour, int& status) const;
  bool HalfHourStatus(int hour, int minute, int& status) const;
  bool QuarterStatus(int hour, int minute, int& status) const;
  bool HasMorning() const;
  bool HasAfternoon() const;
  bool HasAllDay() const { return hasAllDay_; }
  int AllDayStatus() const { return allDayStatus_; }

  // The categories of the gathered items of the kinds (bits as in
  // DayGatherOptions::kinds); without addOnly the set is cleared first.
  // uncategorised tells whether an item without category was met.
  void CollectCategories(CCategoryItemsBase& out, bool addOnly, unsigned kinds, bool* uncategorised) const;

  double Day() const { return day_; }
  const plat::LocalTime& DayTime() const { return dayTime_; }
  int FirstDay() const { return firstDay_; }
  int LastDay() const { return lastDay_; }

  // GatherDay's steps.
  void SortAppointments();
  void MarkConflicts();
  void SetNotesMarks(std::vector<bool> appointments, std::vector<bool> tasks, std::vector<bool> events);

 private:
  bool StatusOf(int from, int count, int& status) const;

  std::uint8_t busyMap_[kQuarters] = {};
  bool hasAllDay_ = false;
  int allDayStatus_ = 0;
  double day_ = 0;
  plat::LocalTime dayTime_{};
  int firstDay_ = 0, lastDay_ = 0;
  std::vector<AppointmentPtr> appointments_;
  std::vector<TaskPtr> tasks_;
  std::vector<ContactPtr> events_;
  std::vector<bool> conflicts_;
  std::vector<bool> apptNotes_, taskNotes_, eventNotes_;
};
