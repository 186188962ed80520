// Helpers of the list tests: a notify target that records posted messages, and
// store items made in a few lines.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "pim/PimConnection.h"
#include "pim/PimHost.h"
#include "platform/store/Store.h"
#include "platform/store/Tags.h"

namespace liststest {

// One recorded Post call; the fields keep the order and types they were passed in, so tests can
// compare wParam and lParam against day numbers or counts.
struct Posted {
  std::uint32_t message;
  std::uintptr_t wParam;
  std::intptr_t lParam;
};

// Declare it before the lists that post to it (it must outlive their threads).
class RecordingTarget : public CPimNotifyTarget {
 public:
  // Loader threads call this, so the append happens under the lock, and notify_all wakes every
  // WaitFor caller to recheck its count.
  void Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_.push_back({message, wParam, lParam});
    changed_.notify_all();
  }
  // Waits (real time) until count messages have arrived.
  bool WaitFor(std::size_t count, int ms = 20000) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The count is the total since the target was made, not the number of new messages, so
    // successive waits on one target ask for 1, 2, 3 and so on. The predicate form survives
    // spurious wakeups, and the call returns false when the time runs out.
    return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return posted_.size() >= count; });
  }
  // Returns a copy taken under the lock, so the caller can index it while other threads keep
  // posting.
  std::vector<Posted> All() {
    std::lock_guard<std::mutex> lock(mutex_);
    return posted_;
  }

 private:
  // Guards posted_ for Post, WaitFor and All.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Posted> posted_;
};

// Creates, fills and saves an appointment in one call. It returns 0 when the save fails, so
// callers can assert a nonzero id. An empty categories string leaves the tag unset rather than
// writing empty text.
inline plat::store::ItemId AddAppointment(plat::store::Store& s, const std::u16string& subject, double start,
                                          double end, bool allDay = false, std::uint32_t busy = 2,
                                          const std::u16string& categories = u"") {
  namespace tag = plat::store::tag;
  plat::store::Item item;
  s.CreateItem(plat::store::ItemKind::kAppointment, item);
  item.SetText(tag::kSubject, subject);
  item.SetDate(tag::kStart, start);
  item.SetDate(tag::kEnd, end);
  item.SetBool(tag::kAllDay, allDay);
  item.SetU32(tag::kBusyStatus, busy);
  if (!categories.empty()) item.SetText(tag::kCategories, categories);
  if (!s.SaveItem(item).ok()) return 0;
  return item.Id();
}

// Works like AddAppointment for tasks; the notes go into the body tag, and only when they are
// non-empty.
inline plat::store::ItemId AddTask(plat::store::Store& s, const std::u16string& subject, double startDate,
                                   double dueDate, bool complete = false, const std::u16string& categories = u"",
                                   const std::u16string& notes = u"") {
  namespace tag = plat::store::tag;
  plat::store::Item item;
  s.CreateItem(plat::store::ItemKind::kTask, item);
  item.SetText(tag::kSubject, subject);
  item.SetDate(tag::kStartDate, startDate);
  item.SetDate(tag::kDueDate, dueDate);
  item.SetBool(tag::kComplete, complete);
  if (!categories.empty()) item.SetText(tag::kCategories, categories);
  if (!notes.empty()) item.SetText(tag::kBody, notes);
  if (!s.SaveItem(item).ok()) return 0;
  return item.Id();
}

inline plat::store::ItemId AddContact(plat::store::Store& s, const std::u16string& fileAs, double birthday = 949998.0,
                                      const std::u16string& categories = u"") {
  namespace tag = plat::store::tag;
  plat::store::Item item;
  s.CreateItem(plat::store::ItemKind::kContact, item);
  item.SetText(tag::kFileAs, fileAs);
  // A birthday is written only below 949998.0, so the default argument gives a contact with no
  // birthday tag at all.
  if (birthday < 949998.0) item.SetDate(tag::kBirthday, birthday);
  if (!categories.empty()) item.SetText(tag::kCategories, categories);
  if (!s.SaveItem(item).ok()) return 0;
  return item.Id();
}

}  // namespace liststest
