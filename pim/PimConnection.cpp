/*
 * Connects to the shared store and routes its change notifications. Logon opens the one store kept
 * per path, or reuses it, and may claim the process-wide NotifyReceiver, which becomes the store's
 * change sink. A change then goes from NotifyReceiver::OnStoreChange to OnNotification, which
 * feeds the category registry, the folder's observer, the changes_ record and a posted message.
 * Logon, logoff and folders use the recursive connectionLock_; observers, deliveries and recorded
 * changes use changesLock_; the notification path reads app_ only under appLock_. Both the
 * receiver and the connection record each delivery in flight, so Logoff and RemoveChangeObserver
 * can wait for one running on another thread before the connection or observer goes away.
 */
#include "pim/PimConnection.h"

#include <cmath>
#include <map>

#include "base/Log.h"
#include "platform/store/Tags.h"
#include "platform/text/Print.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"

namespace store = plat::store;

// NaN needs its own test because every comparison with it is false; NaN and dates at or past the
// threshold both count as "no date".
bool IsNoDate(double date) {
  if (std::isnan(date)) return true;
  return date >= 949998.0;  // 1 January 4501 and later
}

namespace {

// One opened store per process and path, shared by every connection.
std::mutex g_storesLock;
// Allocated once and never deleted, so the map stays usable even from code that runs during static
// destruction.
std::map<std::string, std::weak_ptr<store::Store>>& Stores() {
  static auto* stores = new std::map<std::string, std::weak_ptr<store::Store>>();
  return *stores;
}

// The lock is held across Open, so two connections racing for the same path open it only once. The
// weak_ptr lets the store close when its last connection lets go; the next call then finds a null
// lock() and opens it again. On failure the entry stays empty and Open reports through status.
std::shared_ptr<store::Store> SharedStore(store::Status* status) {
  const std::string path = store::Store::DefaultPath();
  std::lock_guard<std::mutex> lock(g_storesLock);
  auto& stores = Stores();
  if (auto existing = stores[path].lock()) return existing;
  auto opened = store::Store::Open(path, status);
  if (opened) stores[path] = opened;
  return opened;
}

// The process's notification receiver: the store's change sink, which hands
// every change to the connection that made it. It lives for the whole process,
// so a change that arrives while its connection logs off finds no connection
// rather than a destroyed one.
class NotifyReceiver : public store::ChangeSink {
 public:
  // The owner is called without the lock held (it calls on into the lists,
  // which take their own locks); the call is counted as in flight so a logoff
  // can wait for it.
  void OnStoreChange(std::uint32_t message, store::ItemId id, store::FolderId folder) override {
    CPimConnection* owner = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      owner = owner_;
      if (!owner) return;
      // The thread id is recorded so WaitIdle can skip the delivering thread's own entry.
      inFlight_.push_back(std::this_thread::get_id());
    }
    // Runs even if OnNotification throws; it erases only the first entry of this thread, so nested
    // deliveries on one thread each remove their own.
    struct End {
      NotifyReceiver* self;
      ~End() {
        {
          std::lock_guard<std::mutex> lock(self->mutex_);
          auto& v = self->inFlight_;
          for (auto it = v.begin(); it != v.end(); ++it) {
            if (*it == std::this_thread::get_id()) {
              v.erase(it);
              break;
            }
          }
        }
        self->done_.notify_all();
      }
    } end{this};
    owner->OnNotification(message, id, folder);
  }
  // Claims the receiver; false when another connection holds it.
  bool Claim(CPimConnection* owner) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (owner_ && owner_ != owner) return false;
    owner_ = owner;
    return true;
  }
  bool IsClaimed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return owner_ != nullptr;
  }
  // Forgets the owner (no new delivery reaches it); true when it was the owner.
  bool Forget(CPimConnection* owner) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (owner_ != owner) return false;
    owner_ = nullptr;
    return true;
  }
  // Waits for deliveries in progress on other threads (one on this thread, a
  // logoff from inside a notification, cannot be waited for). Called with no
  // connection lock held: a delivery calls into the lists, which call back
  // into the connection.
  void WaitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    const std::thread::id me = std::this_thread::get_id();
    // Entries of the calling thread are ignored. Example: if thread A is delivering and thread B
    // logs off, B waits until A's End removes A's id.
    done_.wait(lock, [&] {
      for (const auto& t : inFlight_) {
        if (t != me) return false;
      }
      return true;
    });
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  std::vector<std::thread::id> inFlight_;
  CPimConnection* owner_ = nullptr;
};

// Never deleted, so the sink pointer given to the store stays valid for the life of the process.
NotifyReceiver& Receiver() {
  static auto* receiver = new NotifyReceiver();
  return *receiver;
}

// Maps the three folders to indexes 0..2 of notifyState_ and observers_; any other folder,
// infrared included, gets -1 and is refused by the callers below.
int FolderSlot(std::uint32_t folder) {
  switch (folder) {
    case store::kFolderCalendar:
      return 0;
    case store::kFolderContacts:
      return 1;
    case store::kFolderTasks:
      return 2;
    default: return -1;
  }
}

void LogStoreFailure(const char16_t* what, const store::Status& status) {
  LogFormat(u"%s: %hs %hs", what, store::ErrorName(status.error), status.message.c_str());
}

}  // namespace

CPimConnection::CPimConnection() = default;

CPimConnection::~CPimConnection() { Logoff(); }

bool CPimConnection::Logon(PimWindow parent, bool makeWindow, const void* module, int reserved,
                           const char16_t* titlePrefix) {
  std::shared_ptr<store::Store> sinkStore;
  {
    std::lock_guard<std::recursive_mutex> lock(connectionLock_);
    // sinkStore is filled only when this connection claimed the receiver; otherwise no sink is
    // set.
    if (!LogonLocked(makeWindow, module, titlePrefix, sinkStore)) return false;
  }
  // The store holds its delivery lock while it calls the receiver, and a
  // delivery calls into the lists, which take connectionLock_: the sink is
  // set without that lock. It is the process's receiver for good (a logoff
  // only makes the receiver forget its connection).
  if (sinkStore) sinkStore->SetChangeSink(&Receiver());
  return true;
}

bool CPimConnection::LogonLocked(bool makeWindow, const void* module, const char16_t* titlePrefix,
                                 std::shared_ptr<plat::store::Store>& sinkStore) {
  // A connection that is already logged on returns true without claiming the receiver, even when
  // makeWindow is set.
  if (loggedOn_) return true;
  if (makeWindow && Receiver().IsClaimed()) return false;

  logonStatus_ = store::Status::Ok();
  auto opened = SharedStore(&logonStatus_);
  if (!opened) {
    LogStoreFailure(u"PIM logon failed", logonStatus_);
    return false;
  }
  {
    // Written under appLock_ because OnNotification reads app_ under that lock alone, without
    // connectionLock_.
    std::lock_guard<std::mutex> appLock(appLock_);
    app_ = std::move(opened);
  }
  // With makeWindow but no module, the connection logs on without claiming the receiver or setting
  // a sink.
  if (makeWindow && module) {
    // Another connection can claim the receiver between IsClaimed and here; the store is then
    // dropped and the logon fails.
    if (!Receiver().Claim(this)) {
      std::lock_guard<std::mutex> appLock(appLock_);
      app_.reset();
      return false;
    }
    const plat::LocalTime now = plat::Clock::Now();
    // The title is the prefix, when given, followed by the local time as year.month.day
    // hour:minute:second, each field after the year zero-padded to two digits.
    const std::u16string time = plat::PrintToString(u"%d.%02d.%02d %02d:%02d:%02d", now.year, now.month,
                                                    now.day, now.hour, now.minute, now.second);
    ownWindowTitle_ = titlePrefix ? CeString(plat::PrintToString(u"%s%s", titlePrefix, time.c_str()))
                                  : CeString(time);
    ownWindowMade_ = true;
    sinkStore = app_;
  }
  loggedOn_ = true;
  self_ = this;
  logonTime_ = plat::Clock::Now();
  return true;
}

bool CPimConnection::Logoff() {
  bool wasReceiver = false;
  {
    std::lock_guard<std::recursive_mutex> lock(connectionLock_);
    // True only when this connection made the window and still owned the receiver, so only the
    // owner waits in WaitIdle.
    wasReceiver = ownWindowMade_ && Receiver().Forget(this);
  }
  // No new change reaches this connection now; one already on its way ends
  // before the store is let go. Waited for with no lock held: the lists it
  // calls call back into this connection, and the store holds its own lock
  // while it delivers.
  if (wasReceiver) Receiver().WaitIdle();
  std::lock_guard<std::recursive_mutex> lock(connectionLock_);
  return LogoffLocked();
}

bool CPimConnection::LogoffLocked() {
  if (ownWindowMade_) {
    if (app_) {
      // Turns notifications off (mode 0) while app_ still exists; SetFolderNotifications re-enters
      // connectionLock_ through GetFolder, which the recursive mutex allows.
      for (std::uint32_t folder : {store::kFolderCalendar, store::kFolderContacts, store::kFolderTasks})
        SetFolderNotifications(folder, 0);
    }
    // A second Forget after Logoff's is harmless: it returns false once this connection is no
    // longer the owner.
    Receiver().Forget(this);
    ownWindowMade_ = false;
    ownWindowTitle_ = CeString();
  }
  loggedOn_ = false;
  // Folder pointers handed out by GetFolder are destroyed here and must not be used after a
  // logoff.
  calendarFolder_.reset();
  contactsFolder_.reset();
  tasksFolder_.reset();
  infraredFolder_.reset();
  {
    std::lock_guard<std::mutex> appLock(appLock_);
    app_.reset();
  }
  self_ = nullptr;
  logonTime_ = plat::LocalTime{};
  return true;
}

// Tests app_, not loggedOn_. The implicit logon passes makeWindow false, so it never claims the
// receiver; the recursive lock lets Logon take connectionLock_ again.
bool CPimConnection::EnsureLoggedOn(bool logOnIfNeeded) {
  std::lock_guard<std::recursive_mutex> lock(connectionLock_);
  if (app_) return true;
  if (!logOnIfNeeded) return false;
  return Logon(nullptr, false, nullptr, 0, nullptr);
}

bool CPimConnection::IsLoggedOn() const {
  std::lock_guard<std::recursive_mutex> lock(connectionLock_);
  return loggedOn_;
}

store::Status CPimConnection::CreateStoreItem(store::ItemKind kind, store::Item& out) {
  if (!EnsureLoggedOn(true)) return store::Status::Fail(store::StoreError::kNotLoggedOn, "not logged on");
  // kNone is rejected before the store sees the request.
  if (kind == store::ItemKind::kNone)
    return store::Status::Fail(store::StoreError::kInvalid, "unknown item kind");
  return app_->CreateItem(kind, out);
}

store::Status CPimConnection::GetStoreItem(std::uint32_t id, store::Item& out) {
  if (!EnsureLoggedOn(true)) return store::Status::Fail(store::StoreError::kNotLoggedOn, "not logged on");
  return app_->GetItem(id, out);
}

store::Status CPimConnection::GetStoreItemEx(std::uint32_t id, std::uint32_t flags, store::Item& out) {
  return GetStoreItem(id, out);
}

// Each folder object is made on first request, one per folder, and lives until logoff.
const CPimFolder* CPimConnection::GetFolder(std::uint32_t folder) {
  if (!EnsureLoggedOn(true)) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(connectionLock_);
  std::unique_ptr<CPimFolder>* slot = nullptr;
  switch (folder) {
    case store::kFolderCalendar:
      slot = &calendarFolder_;
      break;
    case store::kFolderContacts:
      slot = &contactsFolder_;
      break;
    case store::kFolderTasks:
      slot = &tasksFolder_;
      break;
    case store::kFolderInfrared:
      slot = &infraredFolder_;
      break;
    default: return nullptr;
  }
  if (!*slot) *slot = std::make_unique<CPimFolder>(CPimFolder{folder});
  return slot->get();
}

bool CPimConnection::GetFolderItems(std::uint32_t folder, const char16_t* sortText, bool descending,
                                    store::ItemCollection& out) {
  // FolderSlot turns infrared away here, although GetFolder itself has a slot for it.
  if (FolderSlot(folder) < 0 || !GetFolder(folder)) return false;
  out = store::ItemCollection(*app_, store::FolderIdOf(folder));
  if (sortText && *sortText) {
    // When sorting fails, out already holds the unsorted collection even though false is returned.
    if (!out.Sort(sortText, descending).ok()) return false;
  }
  return true;
}

// Takes a folder number, converted by FolderIdOf. A failed count read gives 0; categories are
// cleared first, so a missing property leaves them empty; mode is 0 when the property is absent.
int CPimConnection::GetFolderInfo(std::uint32_t number, CCategoryItemsBase* categories, std::uint32_t* mode) {
  const store::FolderId folder = store::FolderIdOf(number);
  if (FolderSlot(folder) < 0 || !GetFolder(folder)) return 0;
  std::uint32_t count = 0;
  if (!app_->GetFolderItemCount(folder, count).ok()) count = 0;
  store::PropValue value;
  if (categories) {
    categories->Clear();
    if (app_->GetFolderProp(folder, store::tag::kFolderCategories, value).ok() && value.found)
      categories->Parse(value.text);
  }
  if (mode) {
    *mode = 0;
    if (app_->GetFolderProp(folder, store::tag::kFolderNotifications, value).ok() && value.found)
      *mode = value.u32;
  }
  return static_cast<int>(count);
}

store::ItemKind CPimConnection::GetItemType(std::uint32_t id) {
  if (!EnsureLoggedOn(true) || id == 0) return store::ItemKind::kNone;
  store::ItemKind kind = store::ItemKind::kNone;
  if (!app_->GetItemKind(id, kind).ok()) return store::ItemKind::kNone;
  return kind;
}

bool CPimConnection::HasNotes(std::uint32_t id) {
  if (!EnsureLoggedOn(true) || id == 0) return false;
  std::uint32_t bytes = 0;
  if (!app_->GetPropSize(id, store::tag::kBody, bytes).ok()) return false;
  // A body that cannot be measured, or is 26 bytes or fewer, counts as no notes.
  return bytes > 26;
}

std::uint32_t CPimConnection::DuplicateItem(std::uint32_t id) {
  const store::ItemKind kind = GetItemType(id);
  if (kind == store::ItemKind::kNone) return 0;
  // The notes go with the copy in the same transaction: a copy that lost its
  // notes is never left behind and never reported as done.
  const bool withNotes = kind != store::ItemKind::kContact;
  store::ItemId copy = 0;
  const store::Status status = app_->CopyItem(id, copy, withNotes);
  if (!status.ok()) {
    LogStoreFailure(u"Duplicating an item failed", status);
    return 0;
  }
  return copy;
}

// Returns the error code of the first step that fails; kNotFound when the id has no kind. The list
// of sent ids is not used further.
int CPimConnection::BeamItem(std::uint32_t id) {
  const store::ItemKind kind = GetItemType(id);
  if (kind == store::ItemKind::kNone) return static_cast<int>(store::StoreError::kNotFound);
  store::Status status = app_->AddToInfraredFolder(id);
  if (!status.ok()) return static_cast<int>(status.error);
  std::vector<store::ItemId> sent;
  status = app_->SendInfrared(sent);
  return static_cast<int>(status.error);
}

bool CPimConnection::DeleteItem(std::uint32_t id) {
  if (!EnsureLoggedOn(true) || id == 0) return false;
  const store::Status status = app_->DeleteItem(id);
  if (!status.ok()) LogStoreFailure(u"Deleting an item failed", status);
  return status.ok();
}

bool CPimConnection::DeleteOccurrence(std::uint32_t series, double start) {
  if (!EnsureLoggedOn(true) || series == 0) return false;
  const store::Status status = app_->DeleteOccurrence(series, start);
  if (!status.ok()) LogStoreFailure(u"Deleting an occurrence failed", status);
  return status.ok();
}

bool CPimConnection::SetFolderNotifications(std::uint32_t number, std::uint32_t mode) {
  const store::FolderId folder = store::FolderIdOf(number);
  const int slot = FolderSlot(folder);
  if (slot < 0 || !GetFolder(folder)) return false;
  const store::Status status =
      app_->SetFolderProp(folder, store::PropValue::U32(store::tag::kFolderNotifications, mode));
  // notifyState_ changes only after the store accepts the mode; the store call is made without
  // changesLock_.
  if (!status.ok()) return false;
  std::lock_guard<std::mutex> lock(changesLock_);
  notifyState_[slot] = mode;
  return true;
}

bool CPimConnection::SetAllNotifications(std::uint32_t mode) {
  // Each folder is tried even when an earlier one fails, because the call comes before "&& ok".
  // Example: calendar fails and contacts succeeds, giving ok = true && false = false, and tasks is
  // still tried.
  bool ok = SetFolderNotifications(store::kFolderCalendar, mode);
  ok = SetFolderNotifications(store::kFolderContacts, mode) && ok;
  ok = SetFolderNotifications(store::kFolderTasks, mode) && ok;
  return ok;
}

std::uint32_t CPimConnection::NotifyState(std::uint32_t folder) const {
  const int slot = FolderSlot(folder);
  if (slot < 0) return 0;
  std::lock_guard<std::mutex> lock(changesLock_);
  return notifyState_[slot];
}

void CPimConnection::SetChangeTarget(CPimNotifyTarget* target, std::uint32_t message,
                                     CPimCategorySink* registry) {
  std::lock_guard<std::mutex> lock(changesLock_);
  notifyWindow_ = target;
  notifyMessage_ = message;
  categoryRegistry_ = registry;
}

void CPimConnection::SetChangeObserver(std::uint32_t folder, CPimChangeObserver* observer) {
  const int slot = FolderSlot(folder);
  if (slot < 0) return;
  std::unique_lock<std::mutex> lock(changesLock_);
  CPimChangeObserver* previous = observers_[slot];
  observers_[slot] = observer;
  // The wait happens only when the replaced observer is in no other slot. Example: a list
  // registered for contacts and tasks that is replaced only for contacts is not waited for.
  if (!previous || previous == observer) return;
  for (CPimChangeObserver* other : observers_) {
    if (other == previous) return;  // still registered for another folder
  }
  WaitForDeliveriesLocked(lock, previous);
}

void CPimConnection::RemoveChangeObserver(CPimChangeObserver* observer) {
  if (!observer) return;
  std::unique_lock<std::mutex> lock(changesLock_);
  // Clears every slot holding the observer, then waits for its deliveries on other threads.
  for (CPimChangeObserver*& slot : observers_) {
    if (slot == observer) slot = nullptr;
  }
  WaitForDeliveriesLocked(lock, observer);
}

void CPimConnection::WaitForDeliveriesLocked(std::unique_lock<std::mutex>& lock, CPimChangeObserver* observer) {
  const std::thread::id me = std::this_thread::get_id();
  // The wait releases changesLock_, so DeliveryEnd can take it. Entries of the calling thread are
  // skipped, so an observer removing itself from inside OnStoreChange does not deadlock.
  deliveriesDone_.wait(lock, [&] {
    for (const Delivery& d : deliveries_) {
      if (d.observer == observer && d.thread != me) return false;
    }
    return true;
  });
}

void CPimConnection::Suspend() {
  std::lock_guard<std::mutex> lock(suspendLock_);
  // Suspension holds back only the posted message; changes are still recorded and observers still
  // called.
  suspended_ = 1;
}

void CPimConnection::Resume() {
  {
    std::lock_guard<std::mutex> lock(suspendLock_);
    suspended_ = 0;
  }
  CPimNotifyTarget* target = nullptr;
  std::uint32_t message = 0;
  {
    std::lock_guard<std::mutex> lock(changesLock_);
    // Posts a single message when any change is recorded, whether or not it came during the
    // suspension.
    if (changes_.empty()) return;
    target = notifyWindow_;
    message = notifyMessage_;
  }
  if (target && message) target->Post(message, 0, 0);
}

bool CPimConnection::IsSuspended() const {
  std::lock_guard<std::mutex> lock(suspendLock_);
  return suspended_ != 0;
}

int CPimConnection::ChangeCount(std::uint32_t message) const {
  std::lock_guard<std::mutex> lock(changesLock_);
  // Message 0 counts every recorded change.
  if (message == 0) return static_cast<int>(changes_.size());
  int n = 0;
  for (const auto& c : changes_) n += c.message == message ? 1 : 0;
  return n;
}

bool CPimConnection::GetChange(int index, ChangeRecord& out) const {
  std::lock_guard<std::mutex> lock(changesLock_);
  if (index < 0 || static_cast<std::size_t>(index) >= changes_.size()) return false;
  out = changes_[static_cast<std::size_t>(index)];
  return true;
}

void CPimConnection::ClearChanges() {
  std::lock_guard<std::mutex> lock(changesLock_);
  changes_.clear();
}

void CPimConnection::SkipNotifications(int count) {
  std::lock_guard<std::mutex> lock(changesLock_);
  // A negative count means none. Skipped notifications are dropped entirely: no registry,
  // observer, record or message. Messages filtered by the switch above do not use up the count.
  skipCount_ = count < 0 ? 0 : count;
}

void CPimConnection::OnNotification(std::uint32_t message, std::uint32_t itemId, std::uint32_t folder) {
  switch (message) {
    case store::kMsgCreatedLocal:
    case store::kMsgDeletedLocal:
    case store::kMsgChangedLocal:
    case store::kMsgCreatedRemote:
    case store::kMsgDeletedRemote:
    case store::kMsgChangedRemote:
      break;
    default:
      return;
  }
  CPimCategorySink* registry = nullptr;
  CPimChangeObserver* observer = nullptr;
  {
    std::lock_guard<std::mutex> lock(changesLock_);
    if (skipCount_ >= 1) {
      --skipCount_;
      return;
    }
    registry = categoryRegistry_;
    const int slot = FolderSlot(folder);
    // A folder without a slot has no observer, but its change is still recorded and posted below.
    observer = slot >= 0 ? observers_[slot] : nullptr;
    // Taken with the pointer, under the same lock: whoever unregisters the
    // observer now waits for this call before the observer may go.
    if (observer) deliveries_.push_back(Delivery{observer, std::this_thread::get_id()});
  }
  // A new item's categories become known to the registry.
  std::shared_ptr<store::Store> app;
  // Only creations feed the registry. app holds a reference to the store, so GetProps still works
  // even if a logoff resets app_ meanwhile.
  if (registry && (message == store::kMsgCreatedLocal || message == store::kMsgCreatedRemote)) {
    std::lock_guard<std::mutex> lock(appLock_);  // a logoff may be resetting app_
    app = app_;
  }
  if (app) {
    std::vector<store::PropValue> values;
    if (app->GetProps(itemId, {store::tag::kCategories}, values).ok() && !values.empty() && values[0].found) {
      // Category text is capped at 1023 characters before parsing.
      std::u16string text = values[0].text.substr(0, 1023);
      CCategoryItemsVariable names;
      names.Parse(text);
      for (int i = 0; i < names.Count(); ++i) registry->RegisterCategory(names.Name(i));
    }
  }
  if (observer) {
    // Ends the in-flight record even when the observer throws.
    struct DeliveryEnd {
      CPimConnection* self;
      CPimChangeObserver* observer;
      ~DeliveryEnd() {
        {
          std::lock_guard<std::mutex> lock(self->changesLock_);
          const std::thread::id me = std::this_thread::get_id();
          for (auto it = self->deliveries_.begin(); it != self->deliveries_.end(); ++it) {
            if (it->observer == observer && it->thread == me) {
              self->deliveries_.erase(it);
              break;
            }
          }
        }
        self->deliveriesDone_.notify_all();
      }
    } end{this, observer};
    // Called without changesLock_ held, because the observer takes the list's lock and may call
    // back into this connection.
    observer->OnStoreChange(itemId, message);
  }

  CPimNotifyTarget* target = nullptr;
  std::uint32_t notify = 0;
  {
    std::lock_guard<std::mutex> lock(changesLock_);
    // The change is recorded only after the observer has handled it.
    changes_.push_back(ChangeRecord{message, itemId, folder});
    target = notifyWindow_;
    notify = notifyMessage_;
  }
  // IsSuspended takes suspendLock_ on its own, after changesLock_ has been released.
  if (target && notify && !IsSuspended()) target->Post(notify, 0, 0);
}
