// CAppointmentCache: the appointments of the day ranges the views asked for,
// loaded on the cache's loader thread by date-range queries, remembered per
// loaded range (32 slots) and patched in place per store change.
//
// Lock discipline (see also ItemList.h):
//  - itemsLock_ guards the items, the range table, the wanted range, the
//    notify target and the load log. Every walk (GatherAppointments,
//    FindAppointment, IsDayLoaded ...) and every change (the loader's merge,
//    OnStoreChange, Clear) holds it. The loader queries the store WITHOUT it
//    and merges a whole range in one step under it, recording the range in the
//    same step: a reader sees a range as loaded only together with its items.
//  - requestsLock_ guards the 8-slot request queue; it is never held while
//    taking itemsLock_ or the other way round.
//  - Wrappers are shared (std::shared_ptr) and never changed once in the
//    cache: a change swaps in a new wrapper, a deletion a copy marked deleted.
//  - The loader thread (below normal priority) is started by the constructor
//    and ended (and joined) by the destructor. It sleeps on two manual-reset
//    events: start (set by RequestRange after queueing, reset by the loader
//    before it looks at the queue) and abort (set by the destructor). The
//    first cache of the process opens them under the names "evStart" and
//    "evAbort"; a cache made while those names are open gets events of its
//    own, so two caches never take or end each other's loads.
//  - A request the store refuses is dropped, not left running, and announced
//    as a failure (message with 0, 0); asking again queues it again.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pim/CategoryItems.h"
#include "pim/ItemList.h"
#include "pim/PimConnection.h"
#include "pim/PimHost.h"
#include "pim/PimItem.h"
#include "platform/store/StoreTypes.h"
#include "platform/threads/Event.h"
#include "platform/threads/Thread.h"

using AppointmentPtr = std::shared_ptr<COutlookMobileAppointment>;

// Optional properties by bit of propertyFlags.
inline constexpr std::uint32_t kApptSubject = 0x1;
inline constexpr std::uint32_t kApptLocation = 0x2;
inline constexpr std::uint32_t kApptCategories = 0x10;
inline constexpr std::uint32_t kApptReminderMinutes = 0x20;
inline constexpr std::uint32_t kApptMeetingStatus = 0x40;
inline constexpr std::uint32_t kApptSensitivity = 0x80;

struct LoadRequest {
  enum State : int { kFree = 0, kPending = 1, kRunning = 2, kDone = 3 };
  std::uint32_t id = 0;
  int state = kFree;
  int priority = 0;  // 0 first
  int firstDay = 0;
  int lastDay = 0;
};

class CAppointmentCache : public CPimChangeObserver {
 public:
  static constexpr int kRangeSlots = 32;
  static constexpr int kRequestSlots = 8;

  explicit CAppointmentCache(CPimConnection* connection);
  ~CAppointmentCache() override;
  CAppointmentCache(const CAppointmentCache&) = delete;
  CAppointmentCache& operator=(const CAppointmentCache&) = delete;

  void SetPropertyFlags(std::uint32_t flags);
  std::uint32_t PropertyFlags() const { return propertyFlags_.load(); }
  // Start, End, All-day, Busy status, Reminder set, Is recurring, Duration,
  // then the optional tags of propertyFlags.
  std::vector<std::uint32_t> Tags() const;
  void SetWantedRange(double first, double last);
  std::pair<double, double> WantedRange() const;

  // 1: the range is loaded (the message has been posted with its first and
  // last day numbers); 0: a load was queued, or nothing could be done.
  int RequestRange(double first, double last, CPimNotifyTarget* target, std::uint32_t message, int priority);
  bool IsDayLoaded(int day) const;
  bool AreDaysLoaded(int first, int last, bool* anyLoaded) const;
  bool TouchesLoadedDay(double start, double end) const;
  AppointmentPtr FindAppointment(std::uint32_t id, double date, bool secondMatch) const;
  // The appointments covering the day that pass the filter (list order;
  // nothing when the day is not loaded). Without pastAppointments, those of
  // today that have already ended are left out.
  void GatherAppointments(int day, std::vector<AppointmentPtr>& out, bool pastAppointments,
                          const CCategoryItemsBase* filterSet, int filterType) const;
  void OnStoreChange(std::uint32_t id, std::uint32_t message) override;
  // Drops every wrapper and every loaded range.
  void Clear();

  // For tests and diagnostics.
  // Waits (real time) until no request is pending or running; false on time-out.
  bool WaitIdle(std::uint32_t timeoutMs) const;
  std::vector<LoadRequest> Requests() const;
  std::vector<std::pair<int, int>> LoadedRanges() const;  // used slots in slot order
  // Every range the loader has queried, in order (first, last day).
  std::vector<std::pair<int, int>> LoadLog() const;
  int ItemCount() const;
  // Called by the loader before each range query (first, last day); a status
  // that is not ok fails the query as a refusal of the store would. Null: none.
  using QueryHook = std::function<plat::store::Status(int first, int last)>;
  void SetQueryHook(QueryHook hook);
  // Whether the start and abort events are the process's named ones.
  bool UsesNamedEvents() const { return namedEvents_; }

 private:
  struct Range {
    int first = 0;
    int last = 0;
  };

  void LoaderMain();
  bool TakeNextRequest(LoadRequest& out);
  void FinishRequest(std::uint32_t id, int state);
  std::uint32_t AddRequestLocked(int first, int last, int priority);
  void RunRequest(const LoadRequest& request);
  void RecordRangeLocked(int first, int last);
  bool IsDayLoadedLocked(int day) const;
  bool PartToLoadLocked(int first, int last, int& partFirst, int& partLast) const;
  void MarkDeletedLocked(std::uint32_t id);
  void AppendLocked(AppointmentPtr item);
  std::pair<int, int> RefreshRangeLocked() const;
  void Notify(std::uintptr_t first, std::intptr_t last);
  plat::store::Store* StoreOrNull();

  CPimConnection* connection_;
  std::atomic<std::uint32_t> propertyFlags_{1};

  mutable std::mutex itemsLock_;
  std::vector<AppointmentPtr> items_;
  std::unordered_multimap<std::uint32_t, std::size_t> byId_;  // id -> index into items_
  Range ranges_[kRangeSlots];
  int nextRange_ = 0;
  double wantedFirst_ = 0, wantedLast_ = 0;
  CPimNotifyTarget* notifyTarget_ = nullptr;
  std::uint32_t notifyMessage_ = 0;
  std::vector<std::pair<int, int>> loadLog_;
  // Changes that came while the loader queried the store: applied again after
  // its merge, so a load never puts back an older copy of a changed item.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> changedWhileLoading_;
  bool loaderQuerying_ = false;
  std::thread::id loaderId_;  // set by the loader itself

  mutable std::mutex requestsLock_;
  mutable std::condition_variable requestsChanged_;
  LoadRequest requests_[kRequestSlots];
  int nextRequestSlot_ = 0;
  std::uint32_t requestCounter_ = 0;
  std::atomic<bool> enabled_{false};
  std::atomic<bool> busy_{false};
  std::uint64_t generation_ = 0;  // raised by Clear: a load begun before it is not merged

  QueryHook queryHook_;  // under itemsLock_

  plat::Event start_;  // manual reset
  plat::Event abort_;  // manual reset
  bool namedEvents_ = false;
  bool loaderStarted_ = false;
  plat::Thread loader_;
};
