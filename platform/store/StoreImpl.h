// Internal: connections, transactions and the record layer shared by both faces.
#pragma once

#include <sqlite3.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/store/Item.h"
#include "platform/store/Store.h"

namespace plat::store::detail {

// Fixed database numbers of the volume.
enum DbId : int {
  kDbAppointments = 1,
  kDbTasks = 2,
  kDbContacts = 3,
  kDbSimEntries = 4,
  kDbCategoryMain = 5,
  kDbCategoryAssoc = 6,
  kDbClog = 7,
  kDbNamedPropVals = 8,
  kDbNamedPropTags = 9,
  kDbNamedPropValsIndexed = 10,
  kDbSpeed = 11,
};
int DbOfKind(ItemKind kind);

// Range queries over records(rstart, rend) (days): a record whose span is at
// most kShortSpanDays is found through records_range by its start alone (from
// the window's start less kShortSpanDays on); a longer one (a series, a long
// event) through the partial index records_span on its end. So a query reads
// only the index entries near its window, never the whole calendar.
constexpr int kShortSpanDays = 7;
// The SQL condition of a long span, as the partial index names it (a query
// must name the same text for SQLite to use the index).
const std::string& LongSpanCondition();
// The range query: ids of the records of database ?1 with rend >= ?2 and
// rstart < ?3, by id.
const std::string& RangeQuerySql();
ItemKind KindOfDb(int db);

struct Conn {
  sqlite3* db = nullptr;
  int snapshotDepth = 0;
  // An open WriteBatch on this connection (nesting depth): write transactions
  // become savepoints inside the batch's one transaction.
  int batchDepth = 0;
  Status batchStatus;  // the first failure that lost the batch's transaction
  std::unordered_map<const char*, sqlite3_stmt*> stmts;
  ~Conn();
  // A cached statement for a literal SQL text (reset, bindings cleared).
  sqlite3_stmt* Prep(const char* sql, Status* status);
  Status Exec(const char* sql);
};

Status SqlStatus(sqlite3* db, int rc, const std::string& what);

// A transaction on one connection: a write transaction (BEGIN IMMEDIATE) or a
// read transaction; inside a ReadSnapshot a read transaction joins the snapshot
// and a write one is refused. Inside a WriteBatch a read transaction joins the
// batch and a write one is a savepoint of it: Commit releases it, and one that
// ends uncommitted rolls back to where it began (the batch's earlier writes
// stay).
class Tx {
 public:
  Tx(Conn* conn, bool write) : conn_(conn), write_(write) {}
  ~Tx();
  Status Begin();
  Status Commit();

 private:
  Conn* conn_;
  bool write_;
  bool open_ = false;
  bool savepoint_ = false;
};

struct Shared {
  std::string path;
  StoreOptions options;
};

// Row helpers.
void BindText(sqlite3_stmt* st, int index, std::u16string_view text);
std::u16string ColumnText(sqlite3_stmt* st, int index);
PropValue ValueFromRow(PropTag tag, sqlite3_stmt* st, int numCol, int txtCol, int blbCol);

}  // namespace plat::store::detail

namespace plat::store {

struct Store::Impl {
  std::shared_ptr<detail::Shared> shared;
  std::mutex pollMutex;  // guards sink, lastChange and delivery
  ChangeSink* sink = nullptr;
  std::int64_t lastChange = 0;
  std::atomic<std::uint32_t> modeCalendar{0}, modeContacts{0}, modeTasks{0};
  std::thread watcher;
  std::mutex watchMutex;
  std::condition_variable watchCv;
  bool stopWatcher = false;
  bool checkedWholeFile = false;  // Open ran the whole-file check
  bool fileCounted = false;       // counted among this process's open store files
  std::pair<dev_t, ino_t> fileKey{};
  // Connections of threads used after their own connection list was destroyed
  // (a store used from a static or thread-local destructor); closed with the store.
  std::mutex observerMutex;  // guards observer
  WriteObserver observer;
  WriteObserver Observer();
  // The item's state before a write when an observer waits for it (none otherwise).
  std::optional<Item> Before(detail::Conn* c, ItemId id, const WriteObserver& observe);
  std::mutex lateMutex;  // guards lateConns
  std::vector<std::pair<std::thread::id, std::unique_ptr<detail::Conn>>> lateConns;

  detail::Conn* GetConn(Status& status);
  std::atomic<std::uint32_t>* ModeOf(FolderId folder);

  // The record layer (a transaction is open on conn).
  Status RecordDb(detail::Conn* c, std::uint32_t recordId, int& db);
  // What LoadItem reads besides the item's own properties.
  enum LoadParts : unsigned {
    kLoadCategories = 1,  // the Categories property (joined from the associations)
    kLoadPattern = 2,     // the pattern and its exceptions
    kLoadRecipients = 4,  // an appointment's recipients
    kLoadAll = 7,
  };
  Status LoadItem(detail::Conn* c, ItemId id, Item& out, unsigned parts = kLoadAll);
  Status LoadCategories(detail::Conn* c, ItemId id, std::u16string& out);
  // The series' pattern and exceptions (nothing when the record has none).
  Status LoadPattern(detail::Conn* c, std::uint32_t recordId, Item& item);
  Status SaveItemTx(detail::Conn* c, Item& item);
  Status SaveOccurrenceTx(detail::Conn* c, Item& item);
  Status DeleteItemTx(detail::Conn* c, ItemId id);
  Status DeleteRecordTx(detail::Conn* c, std::uint32_t recordId);
  // What the change log says of an item (changes.op; PollChanges turns it
  // into the created, deleted and changed notifications).
  enum ChangeOp : int { kChangeCreated = 1, kChangeDeleted = 2, kChangeModified = 3 };
  // Logs the change and, but for a delete, notes its number with the record.
  Status LogChange(detail::Conn* c, ItemId id, ChangeOp op);
  Status LoadRecordProps(detail::Conn* c, std::uint32_t recordId, std::vector<PropValue>& out);
  Status WriteRecordProps(detail::Conn* c, int db, std::uint32_t& recordId,
                          const std::vector<PropValue>& values);
  Status FindOccurrence(const Item& series, OleDate start, Item& out);
  int Deliver(detail::Conn* c);
  void Watch();
};

}  // namespace plat::store
