// AttendeeList: the attendees of an appointment as the attendee picker edits
// them. Records are a name and an address of at most kAttendeeFieldMax
// characters each. The list keeps the records it was loaded with and,
// once edited (Reset), the edited records that replace them: GetRecords
// gives the edited records when there are any, none when the list was reset
// and nothing added, otherwise the loaded ones.
//
// Threads: the window thread only (like the wrapper it belongs to).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "pim/PimItem.h"

inline constexpr std::size_t kAttendeeFieldMax = 1024;

struct AttendeeRecord {
  std::u16string name;
  std::u16string address;
  friend bool operator==(const AttendeeRecord&, const AttendeeRecord&) = default;
};

class AttendeeList {
 public:
  // Reads every recipient: its name and address (each cut at kAttendeeFieldMax
  // characters) as a loaded record; edits are dropped. Returns the count read.
  int Load(const std::vector<Attendee>& recipients);
  // Marks the list edited, drops the edited records and makes room for
  // `capacity` of them.
  void Reset(std::size_t capacity);
  // Copies a record (each part cut at kAttendeeFieldMax) into the next edited
  // record when there is room; false (and nothing changes) otherwise.
  bool Add(const AttendeeRecord& record);
  const std::vector<AttendeeRecord>& GetRecords() const;
  int GetRecords(std::vector<AttendeeRecord>& out) const;
  // Drops both sets of records (the edited flag stays as it is).
  void Clear();

  bool Edited() const { return edited_; }
  int LoadedCount() const { return static_cast<int>(loaded_.size()); }
  // Writes the records to the appointment's attendees when the list was edited;
  // true when it wrote them.
  bool WriteTo(std::vector<Attendee>& recipients) const;

 private:
  bool edited_ = false;
  std::vector<AttendeeRecord> loaded_;
  std::vector<AttendeeRecord> records_;
  std::size_t capacity_ = 0;
};
