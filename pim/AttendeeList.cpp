/*
 * Keeps two record sets. Load fills the loaded set and clears the edited flag, while Reset
 * switches to edited and allows a bounded number of Add calls. GetRecords and WriteTo then pick
 * the set that counts. Every part goes through Cut first.
 */
#include "pim/AttendeeList.h"

namespace {

// Cut at the limit, never inside a surrogate pair.
std::u16string Cut(std::u16string_view s) {
  if (s.size() <= kAttendeeFieldMax) return std::u16string(s);
  std::size_t n = kAttendeeFieldMax;
  // With the limit at 1024, a high surrogate at index 1023 is dropped as well, leaving 1023 units
  // so the pair is not split.
  if (s[n - 1] >= 0xD800 && s[n - 1] <= 0xDBFF) --n;
  return std::u16string(s.substr(0, n));
}

// Returned by reference for an edited list with nothing added, so it must outlive the call.
const std::vector<AttendeeRecord> kNone;

}  // namespace

int AttendeeList::Load(const std::vector<Attendee>& recipients) {
  loaded_.clear();
  records_.clear();
  edited_ = false;
  capacity_ = 0;
  loaded_.reserve(recipients.size());
  for (const Attendee& a : recipients)
    loaded_.push_back(AttendeeRecord{Cut(a.name.View()), Cut(a.address.View())});
  return static_cast<int>(loaded_.size());
}

void AttendeeList::Reset(std::size_t capacity) {
  edited_ = true;
  records_.clear();
  records_.reserve(capacity);
  capacity_ = capacity;
}

bool AttendeeList::Add(const AttendeeRecord& record) {
  if (records_.size() >= capacity_) return false;
  records_.push_back(AttendeeRecord{Cut(record.name), Cut(record.address)});
  return true;
}

const std::vector<AttendeeRecord>& AttendeeList::GetRecords() const {
  if (!records_.empty()) return records_;
  if (edited_) return kNone;
  return loaded_;
}

int AttendeeList::GetRecords(std::vector<AttendeeRecord>& out) const {
  out = GetRecords();
  return static_cast<int>(out.size());
}

void AttendeeList::Clear() {
  loaded_.clear();
  records_.clear();
  capacity_ = 0;
}

bool AttendeeList::WriteTo(std::vector<Attendee>& recipients) const {
  if (!edited_) return false;
  recipients.clear();
  for (const AttendeeRecord& r : GetRecords())
    recipients.push_back(Attendee{CeString(r.name), CeString(r.address)});
  return true;
}
