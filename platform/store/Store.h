// The PIM store: one SQLite file "pim.vol" in the device root, seen through two
// faces over the same records and tags.
//
//  - Face one, the property databases (PropertyDatabase.h): databases by name
//    ("Contacts Database", "CategoryMainDB" ...), records of tagged values, sort
//    orders, seek first/next, read, write, delete.
//  - Face two, the object model (this file and Item.h): default folders, items by
//    id, property fetch and set by tag, save, delete, copy, item collections with
//    restrictions, recurrence patterns with exceptions, recipients.
//
// Item ids are the record's automatic id with the kind's high bits
// (appointments 0x40000000, contacts 0x80000000, tasks 0xC0000000). An item's
// categories live only as "CategoryAssocDB" records (the Categories property is
// joined from them and split into them); its notes only as the body text (the
// rich-notes stream is derived from it).
//
// Every write runs in one short transaction that also appends to the change log
// (or in a savepoint of a WriteBatch, which syncs once for many writes).
// A watcher thread per Store polls the log and reports each change to the
// ChangeSink, as "local" (this process) or "remote" (another process), for
// folders whose notification mode is 3.
//
// Threads: a Store may be used from any number of threads at once; each thread
// gets its own SQLite connection. Items and collections are plain values owned by
// their caller (not shared between threads without a lock).
//
// Failures come back as Status (never exceptions, never a crash). A file that is
// not a database, is truncated or damaged gives kCorrupt with a message, and is
// left exactly as it is.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/Item.h"
#include "platform/store/StoreTypes.h"

namespace plat::store {

// Receives the store's change notifications (on the watcher thread: hand them on
// by posting, do not block).
class ChangeSink {
 public:
  virtual ~ChangeSink() = default;
  // message: kMsgCreatedLocal .. kMsgChangedRemote; folder 9, 10 or 13.
  virtual void OnStoreChange(std::uint32_t message, ItemId id, FolderId folder) = 0;
};

// One item of a folder as ScanFolder reads it.
struct FolderEntry {
  ItemId id = 0;
  // The number of the last change written to the item (LastChangeId's count):
  // it moves with every save, category change and exception of it. 0 when
  // the item has not changed since its store was brought up to schema 3.
  std::int64_t lastChange = 0;
  std::vector<PropValue> values;  // one per asked tag, in order (found or not)
};

// One item change written through a Store object (see SetWriteObserver).
struct ItemWrite {
  enum class Kind { kCreated, kChanged, kDeleted };
  Kind kind = Kind::kChanged;
  ItemId id = 0;               // the item written (a series for its occurrences)
  std::optional<Item> before;  // the item as it was before (none when created)
};
using WriteObserver = std::function<void(const ItemWrite& write)>;

struct StoreOptions {
  int busyTimeoutMs = 5000;
  int watchIntervalMs = 40;  // how often the watcher polls the change log
  bool startWatcher = true;  // false: changes are only delivered by PollChanges()
  // Open read-only even when the file could be written. A store this process
  // cannot write (read-only media, another user's file) is always opened
  // read-only: everything reads, every write fails with kReadOnly.
  bool readOnly = false;
};

class Store {
 public:
  // Opens (creating when missing, with all its databases) the store file at a
  // Linux path. A missing file is created whole (built aside, then linked into
  // place, so a half-made store never appears); an existing file is never
  // emptied or replaced. Returns null with the reason in status on failure.
  // An existing file is checked at a cost that does not grow with it (header,
  // size, schema, the tables' first pages); when the last session on it ended
  // without closing the store (its write-ahead log is left and nobody has it
  // open) the whole file is checked as well (Check).
  static std::shared_ptr<Store> Open(const std::string& path, Status* status,
                                     const StoreOptions& options = {});
  // The process's one Store for a path: the open one while anybody holds it,
  // else a newly opened one (the file check runs once per opening, not per
  // short-lived user). Options apply only when it is opened here.
  static std::shared_ptr<Store> OpenShared(const std::string& path, Status* status,
                                           const StoreOptions& options = {});
  // OpenShared of plat::fs::Root() + "/pim.vol".
  static std::shared_ptr<Store> OpenDefault(Status* status, const StoreOptions& options = {});
  static std::string DefaultPath();

  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const std::string& Path() const;
  // Whether the store was opened read-only (see StoreOptions::readOnly).
  bool ReadOnly() const;
  // 2: a series keeps its zone (RecurrencePattern::zone). 3: each record keeps
  // the number of the last change written to it (FolderEntry::lastChange).
  // Older stores are brought up to it when opened.
  static constexpr int kSchemaVersion = 3;

  // ---- Items (face two) ----
  // A new unsaved item of a kind (id 0).
  Status CreateItem(ItemKind kind, Item& out);
  // The item with all its properties, pattern, exceptions and recipients.
  Status GetItem(ItemId id, Item& out);
  // Only the asked tags (one value per tag, found or not). Cheaper than GetItem.
  Status GetProps(ItemId id, const std::vector<PropTag>& tags, std::vector<PropValue>& out);
  // The byte size of one property (PropValue::ByteSize), 0 when absent: the notes
  // probe, without reading the text.
  Status GetPropSize(ItemId id, PropTag tag, std::uint32_t& bytes);
  // Writes some properties of a stored item at once and saves it.
  Status SetProps(ItemId id, const std::vector<PropValue>& values);
  // Saves a new item (gives it its id) or the changes of a stored one, in one
  // transaction with its pattern, exceptions, recipients and categories. An
  // occurrence (Item::IsOccurrence) is saved as an exception of its series: the
  // occurrence must still exist in the series (else kNotFound and nothing is
  // written; the series is never changed in its place). A recurring item whose
  // pattern ValidatePattern refuses is not saved (kInvalid).
  Status SaveItem(Item& item);
  // Deletes an item with its associations, exceptions and recipients.
  Status DeleteItem(ItemId id);
  // Deletes one occurrence of a series (a "deleted" exception). kNotFound when the
  // series has no occurrence starting at originalStart.
  Status DeleteOccurrence(ItemId series, OleDate originalStart);
  // The occurrence of a series starting at `start` (its original start, or the
  // moved start of an exception), with the series' properties overlaid by the
  // exception's. kNotFound when there is none.
  Status GetOccurrence(ItemId series, OleDate start, Item& out);
  // Copies an item (properties, categories, pattern, exceptions, recipients) into
  // a new item of the same kind and returns its id. Like the device's store, the
  // copy does NOT carry the notes (body and rich notes) unless withNotes.
  Status CopyItem(ItemId id, ItemId& copy, bool withNotes = false);
  // Puts an item back as `image` holds it (an ItemWrite's `before`): over the
  // stored item `over` (0: the image's own id) when there is one, else as a
  // new item; `restored` gets the id it is stored under. Told to the write
  // observer like any save.
  Status RestoreItem(const Item& image, ItemId over, ItemId& restored);
  // Told after each item write through this object committed (SaveItem,
  // SetProps, DeleteItem, DeleteOccurrence, CopyItem, RestoreItem), on the
  // writing thread, with no lock of the store held; the item's former state is
  // read in the write's own transaction, and only while an observer is set.
  // Writes of other processes are not told. Empty: none.
  void SetWriteObserver(WriteObserver observer);
  // The kind of a stored item (kNone with kNotFound when it does not exist).
  Status GetItemKind(ItemId id, ItemKind& kind);

  // ---- Folders ----
  Status GetFolderItemCount(FolderId folder, std::uint32_t& count);
  // Every item of a folder (by id) with its last change and the stored values
  // of a few tags, without loading the items: a quick look at a whole folder
  // (what changed since a change number, which UIDs it holds). Computed tags
  // (categories, record id) are not stored and come back not found.
  Status ScanFolder(FolderId folder, const std::vector<PropTag>& tags, std::vector<FolderEntry>& out);
  // Folder properties: kFolderNotifications (this process's mode, 0 or 3) and
  // kFolderCategories (names used by the folder's items, in category order).
  Status GetFolderProp(FolderId folder, PropTag tag, PropValue& out);
  // Only kFolderNotifications can be written (the mode of this process).
  Status SetFolderProp(FolderId folder, const PropValue& value);
  // Infrared folder: items queued for beaming; SendInfrared empties the queue and
  // returns what was in it (there is no infrared here: the caller may hand them
  // to the outbox).
  Status AddToInfraredFolder(ItemId id);
  Status SendInfrared(std::vector<ItemId>& sent);

  // ---- Change notifications ----
  // The sink that receives this process's notifications (null: none). The sink
  // must outlive the Store or be reset first.
  void SetChangeSink(ChangeSink* sink);
  // Reads the change log now and delivers what is new (also what the watcher
  // thread does); returns the number of delivered notifications. For tests and
  // for Stores opened without a watcher.
  int PollChanges();
  // The highest change number written so far (any process).
  Status LastChangeId(std::int64_t& id);
  // Whether every change written so far (any process) has been read from the
  // log and handed to the sink; a delivery under way is waited for. Scripts
  // and tests wait for it before they look at what the program shows.
  bool ChangesDelivered();

  // ---- Snapshots ----
  // While a ReadSnapshot lives, every read of this thread on this store sees one
  // consistent state (a read transaction). Nested snapshots share the outer one.
  // Writes from the same thread while it holds a snapshot fail with kBusy.
  class ReadSnapshot {
   public:
    explicit ReadSnapshot(Store& store);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;
    const Status& status() const { return status_; }

   private:
    Store& store_;
    Status status_;
    bool began_ = false;
  };

  // ---- Write batches ----
  // While a WriteBatch lives, this thread's writes on this store go into one
  // write transaction, made durable once by Commit() (or at the batch's end):
  // many saves cost one sync instead of one each. Every write stays
  // all-or-nothing on its own (a savepoint inside the batch): a save that fails
  // leaves nothing of itself and keeps the batch's other writes. Each write's
  // change-log entry goes in with it, so watchers (this process or another)
  // receive one notification per item when the batch commits. Reads of this
  // thread see the batch's writes; a ReadSnapshot taken inside a batch joins it.
  // The batch holds the store's write lock until it ends (other writers wait,
  // up to the busy timeout): keep a batch to a few hundred items. A batch
  // nested in another joins the outer one (only the outer commits). A batch
  // cannot begin inside a ReadSnapshot (kBusy).
  class WriteBatch {
   public:
    explicit WriteBatch(Store& store);
    // Commits what Commit() did not.
    ~WriteBatch();
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;
    // Why the batch could not begin (the writes then run on their own).
    const Status& status() const { return status_; }
    // Commits the batch's writes. On failure none of them is stored (the ids
    // they gave their items do not exist), with the reason. Later writes of
    // this thread go back to one transaction each.
    Status Commit();

   private:
    Store& store_;
    Status status_;
    bool open_ = false;
  };

  // Runs the store's whole-file integrity check (quick_check); kCorrupt with
  // details. Open runs it only when the last session on the file did not
  // close the store (see Open); every open checks the file's header, its
  // schema and the first page of each table.
  Status Check();
  // Whether Open ran the whole-file check (the last session on the file
  // ended without closing the store).
  bool CheckedWholeFile() const;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  explicit Store(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat::store
