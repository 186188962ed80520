// The long-lived item lists (task list, contact list; the appointment cache in
// AppointmentCache.h follows the same rules) and how threads share them.
//
// LOCK DISCIPLINE (every list):
//  1. Every walk and every change of a list's items happens under the list's
//     own lock: loads, store-change handling, lookups, filters, GatherDay.
//     No list lock is held while taking another list's lock.
//  2. Wrappers are held by std::shared_ptr. A wrapper that has been put into a
//     list is never changed again: a change builds a new wrapper and swaps it
//     into the list under the lock (copy on write), a deletion swaps in a copy
//     marked deleted or unlinks the pointer. So a view or a CDayItems that still
//     holds a wrapper reads it without any lock, and it stays alive and
//     unchanged for as long as it is held.
//  3. A load runs the loader with the list's lock held for the whole load
//     (store notifications for the list wait for it). The day walks of the
//     calendar views (GatherTasksForDay, EventsOn) do not wait for a load:
//     while one holds the lock they find nothing, and the load's message
//     makes the views gather again. Its run flags
//     (keepGoing, loading) are set before its thread (below normal priority)
//     starts, so an early Cancel is never lost; Cancel(wait) joins the loader thread, and Load
//     first cancels and waits for the previous load. Load and Cancel are
//     serialised by a second lock (controlLock_) that is never taken under the
//     list's lock.
//  4. A load that cannot reach the store or read its database is a failure:
//     LastLoadFailed() says so, the list is not marked loaded, the message is
//     posted with wParam kListLoadFailed, and Load may be called again.
//  5. Messages go out through CPimNotifyTarget::Post (never blocks), after the
//     list's lock is released.
//  6. A list registered as a change observer takes itself out of the
//     connection first thing in its destructor; the connection waits for a
//     change it is handing to the list on another thread, so no change
//     reaches a list being destroyed. The connection outlives its lists.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/WindowMessages.h"
#include "pim/DirectReader.h"
#include "pim/PimConnection.h"
#include "pim/PimHost.h"
#include "pim/PimItem.h"
#include "platform/threads/Thread.h"

// The wParam of a list's loaded message (base/WindowMessages.h) when the load failed.
inline constexpr std::uintptr_t kListLoadFailed = 1;

class COutlookMobilePIMItemList : public CPimChangeObserver {
 public:
  using ItemPtr = std::shared_ptr<COutlookMobilePIMItem>;

  COutlookMobilePIMItemList(CPimConnection* connection, plat::store::ItemKind kind);
  ~COutlookMobilePIMItemList() override;
  COutlookMobilePIMItemList(const COutlookMobilePIMItemList&) = delete;
  COutlookMobilePIMItemList& operator=(const COutlookMobilePIMItemList&) = delete;

  // A new empty wrapper of the list's kind, appended when asked (base: none).
  virtual ItemPtr NewItem(bool append);
  // The cached tag list, rebuilt when asked or dirty (base: none).
  virtual std::vector<std::uint32_t> GetTags(bool rebuild);

  // Cancels and waits for a running load, empties the list, then loads: on a
  // thread of its own (returns 0) or here (returns the count, -1 on failure).
  int Load(bool asynchronous, CPimNotifyTarget* target, std::uint32_t message);
  // Stops a running load; with wait, returns once its thread has ended.
  void Cancel(bool wait);

  ItemPtr FindItem(std::uint32_t id) const;
  int Count() const;
  int ActiveCount() const;
  bool IsLoading() const { return loading_.load(); }
  bool IsLoaded() const { return loaded_.load(); }
  bool LastLoadFailed() const { return failed_.load(); }
  plat::store::ItemKind Kind() const { return kind_; }
  // The wrappers in list order (a snapshot: the pointers stay valid).
  std::vector<ItemPtr> Snapshot() const;
  // Loader pauses (on by default; tests and benchmarks switch them off).
  void SetPauses(bool on) { pauses_.store(on); }

 protected:
  // Fills fresh (called with lock_ held, on the loader's thread). ok = false
  // when the store or its database could not be read.
  virtual DirectLoadResult LoadItems(std::vector<ItemPtr>& fresh) = 0;
  // The list's lock for a read-only walk that must not wait for a load: not
  // owned while a load holds it (the walk then finds nothing).
  std::unique_lock<std::mutex> WalkLockUnlessLoading() const;
  // Index of the first wrapper with the id that is not deleted; -1. Lock held.
  int IndexOfLocked(std::uint32_t id) const;
  void MarkTagsDirty() { tagsDirty_.store(true); }
  plat::store::Store* StoreOrNull();
  // The store for a load; null, with result marked failed, when it cannot be reached.
  plat::store::Store* StoreForLoad(DirectLoadResult& result);
  // Takes the list out of the connection's observers and waits for a store
  // change being handed to it on another thread. The most derived destructor
  // calls it first (the connection must outlive its lists).
  void StopObserving();
  // What the most derived destructor runs: a running load is told to end (a
  // change waiting for the lock gets it sooner), no store change may reach the
  // half-destroyed list, then the loader thread is joined.
  void EndLoadsAndChanges();
  // A new wrapper of type T, appended under the lock when asked.
  template <class T>
  ItemPtr MakeItem(bool append) {
    auto item = std::make_shared<T>();
    if (append) {
      std::lock_guard<std::mutex> lock(lock_);
      items_.push_back(item);
    }
    return item;
  }

  CPimConnection* connection_;
  mutable std::mutex lock_;
  std::vector<ItemPtr> items_;
  std::atomic<bool> keepGoing_{false};
  std::atomic<bool> pauses_{true};
  std::atomic<bool> tagsDirty_{true};

 private:
  int RunLoad(bool asynchronous);
  void CancelLocked(bool wait);

  plat::store::ItemKind kind_;
  std::mutex controlLock_;  // Load and Cancel, never under lock_
  plat::Thread loader_;  // a fresh one per load, below normal priority
  std::atomic<bool> loading_{false};
  std::atomic<bool> loaded_{false};
  std::atomic<bool> failed_{false};
  CPimNotifyTarget* target_ = nullptr;  // written before the loader starts
  std::uint32_t message_ = 0;
};
