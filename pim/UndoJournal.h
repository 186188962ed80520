// CUndoJournal: the item changes the program made in this session (created,
// changed, completed, deleted, an occurrence removed), newest last, and
// undoing them, newest first, through the store.
//
// What it records: every item write the recording thread (the one that
// attached it: the window thread) makes through the store, whoever asks for
// it (a view, an editor, a preview, an import the window thread runs). Writes
// of other threads (the sync with a server) and of other processes are not
// recorded. At most kDepth changes are kept; older ones are forgotten.
//
// Undoing: a created item is deleted; a changed one gets back the state it
// had before the change (its properties, pattern, exceptions, recipients and
// categories); a deleted one comes back as a new item with a new id (older
// entries about it follow the new id). The store's change notifications then
// reach every view as for any other change.
#pragma once

#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/store/Store.h"

class CUndoJournal {
 public:
  static constexpr std::size_t kDepth = 50;

  CUndoJournal() = default;
  ~CUndoJournal();
  CUndoJournal(const CUndoJournal&) = delete;
  CUndoJournal& operator=(const CUndoJournal&) = delete;

  // Records the calling thread's writes through `store` from now on (null:
  // stops recording). The store must outlive the journal or be detached first.
  void Attach(plat::store::Store* store);
  void Detach() { Attach(nullptr); }

  std::size_t Size() const;
  bool CanUndo() const { return Size() > 0; }

  // Undoes the newest change and forgets it. kNotFound when there is nothing
  // to undo; a failed store call keeps the entry (it may be tried again).
  plat::store::Status Undo();

 private:
  void Record(const plat::store::ItemWrite& write);

  mutable std::mutex mutex_;
  plat::store::Store* store_ = nullptr;
  std::thread::id thread_;
  bool undoing_ = false;
  std::vector<plat::store::ItemWrite> entries_;
};
