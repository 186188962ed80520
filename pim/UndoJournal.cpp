/*
 * Keeps an undo stack of item writes: Attach hooks a write observer into the store whose callback
 * is Record, which pushes each qualifying write under mutex_, and Undo pops the newest entry and
 * reverses it through the same store. The store is always called with mutex_ released, because the
 * store's own writes come back through the observer into Record, which takes the same
 * non-recursive mutex.
 */
#include "pim/UndoJournal.h"

#include <utility>

namespace store = plat::store;

CUndoJournal::~CUndoJournal() { Detach(); }

void CUndoJournal::Attach(store::Store* store) {
  store::Store* old = nullptr;
  {
    // Clearing entries_ here means a journal never carries entries from one store over to another.
    std::lock_guard lock(mutex_);
    old = store_;
    store_ = store;
    thread_ = std::this_thread::get_id();
    entries_.clear();
  }
  // Swapping observers happens outside the lock; re-attaching the same store only replaces its
  // callback.
  if (old && old != store) old->SetWriteObserver({});
  if (store) store->SetWriteObserver([this](const store::ItemWrite& write) { Record(write); });
}

std::size_t CUndoJournal::Size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void CUndoJournal::Record(const store::ItemWrite& write) {
  std::lock_guard lock(mutex_);
  // undoing_ keeps the writes that Undo itself causes off the stack, and the thread check drops
  // writes made from any thread but the one that last attached.
  if (undoing_ || std::this_thread::get_id() != thread_) return;
  // A change whose former state could not be read cannot be undone.
  if (write.kind != store::ItemWrite::Kind::kCreated && !write.before) return;
  entries_.push_back(write);
  // Trimming from the front keeps the newest kDepth: the 51st write drops the oldest.
  if (entries_.size() > kDepth) entries_.erase(entries_.begin());
}

store::Status CUndoJournal::Undo() {
  store::ItemWrite entry;
  store::Store* store = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (entries_.empty() || !store_ || undoing_)
      return store::Status::Fail(store::StoreError::kNotFound, "nothing to undo");
    entry = entries_.back();
    store = store_;
    undoing_ = true;
  }
  // If the store call fails, undoing_ is still reset and the entry stays on top for another try.
  store::Status status;
  store::ItemId restored = 0;
  if (entry.kind == store::ItemWrite::Kind::kCreated)
    status = store->DeleteItem(entry.id);
  else
    status = store->RestoreItem(*entry.before, entry.id, restored);
  std::lock_guard lock(mutex_);
  undoing_ = false;
  if (!status) return status;
  entries_.pop_back();
  // A deleted item came back under a new id: older entries follow it.
  if (restored != 0 && restored != entry.id) {
    for (store::ItemWrite& e : entries_)
      if (e.id == entry.id) e.id = restored;
  }
  return status;
}
