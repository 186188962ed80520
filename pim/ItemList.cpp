#include "pim/ItemList.h"

#include "base/Log.h"

COutlookMobilePIMItemList::COutlookMobilePIMItemList(CPimConnection* connection, plat::store::ItemKind kind)
    : connection_(connection), kind_(kind) {}

COutlookMobilePIMItemList::~COutlookMobilePIMItemList() {
  // Derived lists end their loaders in their own destructors (the loader calls
  // their LoadItems); this is the last line of defence.
  StopObserving();
  Cancel(true);
}

void COutlookMobilePIMItemList::StopObserving() {
  if (connection_) connection_->RemoveChangeObserver(this);
}

void COutlookMobilePIMItemList::EndLoadsAndChanges() {
  Cancel(false);
  StopObserving();
  Cancel(true);
}

COutlookMobilePIMItemList::ItemPtr COutlookMobilePIMItemList::NewItem(bool) { return nullptr; }

std::vector<std::uint32_t> COutlookMobilePIMItemList::GetTags(bool) { return {}; }

plat::store::Store* COutlookMobilePIMItemList::StoreOrNull() {
  if (!connection_ || !connection_->EnsureLoggedOn(true)) return nullptr;
  return connection_->GetStore();
}

plat::store::Store* COutlookMobilePIMItemList::StoreForLoad(DirectLoadResult& result) {
  plat::store::Store* s = StoreOrNull();
  if (!s) {
    result.ok = false;
    result.status = plat::store::Status::Fail(plat::store::StoreError::kNotLoggedOn, "no store");
  }
  return s;
}

void COutlookMobilePIMItemList::CancelLocked(bool wait) {
  keepGoing_.store(false);
  if (wait) {
    loader_.Join();
    loader_ = plat::Thread();  // a thread object starts one body only
  }
}

void COutlookMobilePIMItemList::Cancel(bool wait) {
  // The flag first, without waiting for controlLock_: a synchronous load that
  // holds it sees the flag between records and ends early.
  keepGoing_.store(false);
  if (!wait) return;
  std::lock_guard<std::mutex> control(controlLock_);
  CancelLocked(true);
}

int COutlookMobilePIMItemList::Load(bool asynchronous, CPimNotifyTarget* target, std::uint32_t message) {
  std::lock_guard<std::mutex> control(controlLock_);
  CancelLocked(true);
  {
    std::lock_guard<std::mutex> lock(lock_);
    items_.clear();  // wrappers still held elsewhere live on
  }
  target_ = target;
  message_ = message;
  // The run flags are set before the thread exists: a Cancel that comes
  // before the thread runs is seen by it.
  keepGoing_.store(true);
  loading_.store(true);
  if (!asynchronous) return RunLoad(false);
  if (!loader_.Start([this] { RunLoad(true); }, plat::ThreadPriority::BelowNormal, "dm-list-load")) {
    loading_.store(false);
    failed_.store(true);
    LogText(u"A list loader thread could not be started.");
    if (target_ && message_) target_->Post(message_, kListLoadFailed, 0);
    return -1;
  }
  return 0;
}

int COutlookMobilePIMItemList::RunLoad(bool asynchronous) {
  DirectLoadResult result;
  {
    std::lock_guard<std::mutex> lock(lock_);
    std::vector<ItemPtr> fresh;
    result = LoadItems(fresh);
    items_ = std::move(fresh);
    failed_.store(!result.ok);
    if (result.ok && keepGoing_.load()) loaded_.store(true);
    loading_.store(false);
  }
  if (!result.ok)
    LogFormat(u"Loading a list failed: %hs %hs", plat::store::ErrorName(result.status.error),
              result.status.message.c_str());
  if (asynchronous && keepGoing_.load() && target_ && message_)
    target_->Post(message_, result.ok ? 0 : kListLoadFailed, result.count);
  return result.ok ? result.count : -1;
}

std::unique_lock<std::mutex> COutlookMobilePIMItemList::WalkLockUnlessLoading() const {
  std::unique_lock<std::mutex> lock(lock_, std::try_to_lock);
  // Busy for a moment (a change, another walk) rather than for a whole load: wait.
  if (!lock.owns_lock() && !loading_.load()) lock.lock();
  return lock;
}

int COutlookMobilePIMItemList::IndexOfLocked(std::uint32_t id) const {
  if (id == 0) return -1;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i]->id == id && !items_[i]->deleted) return static_cast<int>(i);
  }
  return -1;
}

COutlookMobilePIMItemList::ItemPtr COutlookMobilePIMItemList::FindItem(std::uint32_t id) const {
  std::lock_guard<std::mutex> lock(lock_);
  const int i = IndexOfLocked(id);
  return i < 0 ? nullptr : items_[static_cast<std::size_t>(i)];
}

int COutlookMobilePIMItemList::Count() const {
  std::lock_guard<std::mutex> lock(lock_);
  return static_cast<int>(items_.size());
}

int COutlookMobilePIMItemList::ActiveCount() const {
  std::lock_guard<std::mutex> lock(lock_);
  int n = 0;
  for (const auto& w : items_) n += w->deleted ? 0 : 1;
  return n;
}

std::vector<COutlookMobilePIMItemList::ItemPtr> COutlookMobilePIMItemList::Snapshot() const {
  std::lock_guard<std::mutex> lock(lock_);
  return items_;
}
