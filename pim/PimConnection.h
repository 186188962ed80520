// CPimConnection: the program's connection to the PIM store.
//
// The application owns one connection for the whole run: it logs on with a
// notification receiver (one per process), which takes the store's six change
// messages, hands each change to the item list of its folder, queues it as a
// ChangeRecord and announces it to the main window (CPimNotifyTarget, message
// 0x8001). Editors and single-item commands make short-lived connections on the
// stack that log on without a receiver.
//
// All connections of a process share one opened store (plat::store::Store,
// "pim.vol" in the device root); the store gives each thread its own database
// connection.
//
// Locks: connectionLock_ around logon and logoff; changesLock_ around the change
// queue and skipCount_ (filled by the store's watcher thread, emptied by the
// main window); suspendLock_ around suspended_; the target and observers are
// set and read under changesLock_.
//
// Observers are called WITHOUT any lock held (an observer may call back into
// the connection). Each call is recorded as in flight (under changesLock_)
// while it runs; unregistering an observer (SetChangeObserver with another
// observer or null, RemoveChangeObserver) waits until no other thread is
// still inside it, so once it returns the observer may be destroyed. A call
// made from inside the observer itself is not waited for (it could never end).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/CeString.h"
#include "base/WindowMessages.h"
#include "pim/CategoryItems.h"
#include "pim/PimHost.h"
#include "platform/store/ItemCollection.h"
#include "platform/store/Store.h"
#include "platform/time/Time.h"

// Dates: OLE dates in local time; NoDate means "no date".
inline constexpr double NoDate = 949998.0;
// A date whose year is 4501 or later also means no date.
bool IsNoDate(double date);

// Item kinds and default folders are the store's (plat::store::ItemKind,
// plat::store::kFolderCalendar ...).

// The six change messages are the store's (plat::store::kMsgCreatedLocal ...).
inline constexpr bool IsPimDeletion(std::uint32_t m) {
  return m == plat::store::kMsgDeletedLocal || m == plat::store::kMsgDeletedRemote;
}
inline constexpr bool IsPimCreateOrChange(std::uint32_t m) {
  return m == plat::store::kMsgCreatedLocal || m == plat::store::kMsgChangedLocal ||
         m == plat::store::kMsgCreatedRemote || m == plat::store::kMsgChangedRemote;
}

struct ChangeRecord {
  std::uint32_t message = 0;
  std::uint32_t itemId = 0;
  std::uint32_t folder = 0;
};

// A default folder, fetched on first use.
struct CPimFolder {
  std::uint32_t number = 0;
};

class CPimConnection {
 public:
  CPimConnection();
  ~CPimConnection();
  CPimConnection(const CPimConnection&) = delete;
  CPimConnection& operator=(const CPimConnection&) = delete;

  // Logs on. With makeWindow and a module, this connection becomes the process's
  // notification receiver; a second connection asking for one fails. The
  // receiver's title is the logon time "%d.%02d.%02d %02d:%02d:%02d" (with
  // titlePrefix in front when given). Yes when logged on (also when already).
  bool Logon(PimWindow parent, bool makeWindow, const void* module, int reserved,
             const char16_t* titlePrefix);
  bool Logoff();
  bool EnsureLoggedOn(bool logOnIfNeeded);
  bool IsLoggedOn() const;
  // The store (the application object of the object model); null when not logged on.
  plat::store::Store* GetStore() const { return app_.get(); }
  // Why the last logon failed (e.g. a damaged "pim.vol"); ok otherwise.
  const plat::store::Status& LogonStatus() const { return logonStatus_; }

  plat::store::Status CreateStoreItem(plat::store::ItemKind kind, plat::store::Item& out);
  plat::store::Status GetStoreItem(std::uint32_t id, plat::store::Item& out);
  plat::store::Status GetStoreItemEx(std::uint32_t id, std::uint32_t flags, plat::store::Item& out);
  const CPimFolder* GetFolder(std::uint32_t folder);
  // The folder's items, sorted by sortText when given. False without store or folder.
  bool GetFolderItems(std::uint32_t folder, const char16_t* sortText, bool descending,
                      plat::store::ItemCollection& out);
  // Item count of the folder (0 on failure), its category list and notification mode.
  int GetFolderInfo(std::uint32_t folder, CCategoryItemsBase* categories, std::uint32_t* mode);
  // The item's kind; kNone when the item cannot be opened.
  plat::store::ItemKind GetItemType(std::uint32_t id);
  bool HasNotes(std::uint32_t id);

  // Copies an item. Appointments and tasks are copied with their notes in the
  // same step (all or nothing); contacts without notes. The copy's id, or 0
  // when nothing was copied.
  std::uint32_t DuplicateItem(std::uint32_t id);
  // Queues the item in the infrared folder and sends it: 0, or a non-zero
  // store error number.
  int BeamItem(std::uint32_t id);
  // Deletes an item (with its exceptions and associations), or one occurrence
  // of a series (the occurrence starting at `start`, moved or not). False when
  // nothing was deleted (the failure is logged).
  bool DeleteItem(std::uint32_t id);
  bool DeleteOccurrence(std::uint32_t series, double start);

  bool SetFolderNotifications(std::uint32_t folder, std::uint32_t mode);
  bool SetAllNotifications(std::uint32_t mode);
  std::uint32_t NotifyState(std::uint32_t folder) const;
  void SetChangeTarget(CPimNotifyTarget* target, std::uint32_t message, CPimCategorySink* registry);
  // The item list that takes the changes of a folder (9, 10, 13); null: none.
  // The observer it replaces is no longer called once this returns (a call in
  // progress on another thread is waited for).
  void SetChangeObserver(std::uint32_t folder, CPimChangeObserver* observer);
  // Takes the observer out of every folder and waits for calls to it in
  // progress on other threads (the lists call it from their destructors).
  void RemoveChangeObserver(CPimChangeObserver* observer);

  void Suspend();
  void Resume();
  bool IsSuspended() const;
  // Queued changes: all (message 0) or those with one message.
  int ChangeCount(std::uint32_t message = 0) const;
  bool GetChange(int index, ChangeRecord& out) const;
  void ClearChanges();
  // Ignores the next count notifications.
  void SkipNotifications(int count);

  // The notification handler: one of the six store messages for an item of a
  // folder. Called by the store's watcher thread through the receiver.
  void OnNotification(std::uint32_t message, std::uint32_t itemId, std::uint32_t folder);

  const CeString& NotifyWindowTitle() const { return ownWindowTitle_; }
  bool MadeNotifyWindow() const { return ownWindowMade_; }
  const plat::LocalTime& LogonTime() const { return logonTime_; }

 private:
  bool LogoffLocked();
  bool LogonLocked(bool makeWindow, const void* module, const char16_t* titlePrefix,
                   std::shared_ptr<plat::store::Store>& sinkStore);
  // Waits (changesLock_ held through lock) until no other thread is inside observer.
  void WaitForDeliveriesLocked(std::unique_lock<std::mutex>& lock, CPimChangeObserver* observer);

  struct Delivery {
    CPimChangeObserver* observer;
    std::thread::id thread;
  };

  CPimConnection* self_ = nullptr;
  int suspended_ = 0;
  mutable std::mutex suspendLock_;
  std::deque<ChangeRecord> changes_;
  mutable std::mutex changesLock_;
  int skipCount_ = 0;
  std::uint32_t notifyState_[3] = {0, 0, 0};
  CPimNotifyTarget* notifyWindow_ = nullptr;
  std::uint32_t notifyMessage_ = 0;
  CPimCategorySink* categoryRegistry_ = nullptr;
  CPimChangeObserver* observers_[3] = {nullptr, nullptr, nullptr};
  std::vector<Delivery> deliveries_;        // observer calls in progress, under changesLock_
  std::condition_variable deliveriesDone_;  // with changesLock_
  bool ownWindowMade_ = false;
  CeString ownWindowTitle_;
  plat::LocalTime logonTime_{};
  std::shared_ptr<plat::store::Store> app_;
  std::mutex appLock_;  // around setting app_ and the notification handler's copy (a leaf lock)
  plat::store::Status logonStatus_;
  std::unique_ptr<CPimFolder> calendarFolder_, contactsFolder_, tasksFolder_, infraredFolder_;
  bool loggedOn_ = false;
  mutable std::recursive_mutex connectionLock_;
};
