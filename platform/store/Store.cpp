/*
 * Implements the PIM store on one SQLite file. Opening creates the file aside when it is missing,
 * checks its header, tables and schema, and reads every page only after a session that ended
 * without closing; a writable store is then migrated. Each thread gets its own connection per
 * Store, kept in a thread-local list keyed by the store's Shared state. An item is spread over
 * records, props, patterns, exceptions, recipients and category association records; each write
 * runs in a Tx, which joins an open WriteBatch as a savepoint or an open ReadSnapshot as a reader,
 * and ends with a row in the changes log. A watcher thread or PollChanges hands new log rows to
 * the sink, and write observers get the item as it was before the write.
 */
#include "platform/store/Store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>

#include "platform/fs/DeviceFs.h"
#include "platform/store/CivilTime.h"
#include "platform/store/ItemAccess.h"
#include "platform/store/RecurrenceInternal.h"
#include "platform/store/Statement.h"
#include "platform/store/StoreImpl.h"
#include "platform/store/Tags.h"
#include "platform/text/Utf.h"

namespace plat::store {

using detail::Conn;
using detail::Statement;
using detail::Tx;

namespace detail {

// Maps an item kind to the record database its rows carry in records.db. Kinds with no database
// give 0, which callers treat as invalid or not found.
int DbOfKind(ItemKind kind) {
  switch (kind) {
    case ItemKind::kAppointment:
      return kDbAppointments;
    case ItemKind::kTask:
      return kDbTasks;
    case ItemKind::kContact:
      return kDbContacts;
    default:
      return 0;
  }
}

// The inverse of DbOfKind for the three item databases; every other database (categories, logs,
// named properties) gives kNone.
ItemKind KindOfDb(int db) {
  switch (db) {
    case kDbAppointments:
      return ItemKind::kAppointment;
    case kDbTasks:
      return ItemKind::kTask;
    case kDbContacts:
      return ItemKind::kContact;
    default:
      return ItemKind::kNone;
  }
}

// Every cached statement is finalized before the close, so sqlite3_close_v2 can release the handle
// at once instead of waiting for unfinalized statements.
Conn::~Conn() {
  for (auto& [sql, st] : stmts) sqlite3_finalize(st);
  if (db) sqlite3_close_v2(db);
}

// A cache hit is reset and its bindings cleared here as well, so a statement left mid-step by an
// earlier use starts fresh. A miss is prepared with SQLITE_PREPARE_PERSISTENT, which tells SQLite
// the statement will be reused many times.
sqlite3_stmt* Conn::Prep(const char* sql, Status* status) {
  auto it = stmts.find(sql);
  if (it != stmts.end()) {
    sqlite3_reset(it->second);
    sqlite3_clear_bindings(it->second);
    return it->second;
  }
  sqlite3_stmt* st = nullptr;
  // A length of -1 makes SQLite read the SQL up to its terminating NUL.
  int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
  if (rc != SQLITE_OK) {
    // On failure the status (when given) gets the reason, and the half-made statement is
    // finalized; sqlite3_finalize accepts a null statement.
    if (status) *status = SqlStatus(db, rc, "prepare");
    sqlite3_finalize(st);
    return nullptr;
  }
  stmts.emplace(sql, st);
  return st;
}

// Runs SQL that returns no rows wanted. SQLite's own error text is freed, and the status is built
// from the connection's message instead, with the SQL text as its context.
Status Conn::Exec(const char* sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
  if (err) sqlite3_free(err);
  if (rc != SQLITE_OK) return SqlStatus(db, rc, sql);
  return Status::Ok();
}

// Masking with 0xFF reduces an extended result code (turned on in OpenConnection) to its primary
// code before it is mapped to a StoreError; for example SQLITE_BUSY_SNAPSHOT becomes SQLITE_BUSY
// and so kBusy. When db is null, the code's generic text is used.
Status SqlStatus(sqlite3* db, int rc, const std::string& what) {
  int primary = rc & 0xFF;
  std::string msg = "pim.vol: " + what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  switch (primary) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return Status::Fail(StoreError::kCorrupt, msg);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Status::Fail(StoreError::kBusy, msg);
    case SQLITE_NOTFOUND:
      return Status::Fail(StoreError::kNotFound, msg);
    case SQLITE_READONLY:
      return Status::Fail(StoreError::kReadOnly,
                          "pim.vol: the store is open read-only; nothing was written (" + msg + ")");
    default:
      return Status::Fail(StoreError::kIo, msg);
  }
}

// Undoes whatever the Tx left uncommitted. A savepoint inside a batch is rolled back and released,
// which leaves the batch's transaction open. A transaction of its own is rolled back unless a read
// snapshot is counted on the connection.
Tx::~Tx() {
  if (!open_) return;
  if (savepoint_) {
    // The batch's transaction may already be gone (an I/O error rolls the
    // whole transaction back); then there is nothing to undo here.
    if (!sqlite3_get_autocommit(conn_->db)) {
      // ROLLBACK TO undoes the item's writes but keeps the savepoint on the stack; RELEASE then
      // removes it, so the batch goes on as if the item had never been written.
      sqlite3_exec(conn_->db, "ROLLBACK TO dm_item", nullptr, nullptr, nullptr);
      sqlite3_exec(conn_->db, "RELEASE dm_item", nullptr, nullptr, nullptr);
    }
    return;
  }
  if (conn_->snapshotDepth == 0) sqlite3_exec(conn_->db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Inside a write batch no transaction is begun. A batch that has already failed passes its status
// to every later Tx, and a batch whose transaction SQLite has already rolled back (autocommit is
// on again) is marked failed here. A write gets a savepoint so that one item's failure can be
// undone alone.
Status Tx::Begin() {
  if (conn_->batchDepth > 0) {
    if (!conn_->batchStatus) return conn_->batchStatus;
    if (sqlite3_get_autocommit(conn_->db)) {
      conn_->batchStatus =
          Status::Fail(StoreError::kIo, "pim.vol: the write batch was rolled back after an error");
      return conn_->batchStatus;
    }
    // A read Tx in a batch takes no savepoint and sets no open_, so its destructor and Commit do
    // nothing.
    if (!write_) return Status::Ok();  // reads see the batch's writes
    Status s = conn_->Exec("SAVEPOINT dm_item");
    if (s) open_ = savepoint_ = true;
    return s;
  }
  // A read Tx inside a snapshot reads in the snapshot's transaction. A write there would have to
  // upgrade that transaction, so the store refuses it with kBusy.
  if (conn_->snapshotDepth > 0) {
    if (write_) return Status::Fail(StoreError::kBusy, "pim.vol: cannot write inside a read snapshot");
    return Status::Ok();  // joins the snapshot
  }
  // BEGIN IMMEDIATE takes the write lock at once, so a busy store fails here (after the busy
  // timeout) rather than midway through an item's writes. A read begins deferred.
  Status s = conn_->Exec(write_ ? "BEGIN IMMEDIATE" : "BEGIN");
  if (s) open_ = true;
  return s;
}

// A Tx that joined a batch or snapshot without a savepoint has nothing of its own to commit. open_
// stays true when COMMIT or RELEASE fails, so the destructor still rolls back.
Status Tx::Commit() {
  if (!open_) return Status::Ok();
  Status s = conn_->Exec(savepoint_ ? "RELEASE dm_item" : "COMMIT");
  if (s) open_ = false;
  return s;
}

// The length is in bytes, two per UTF-16 unit: a 5-unit string binds 10 bytes. SQLITE_TRANSIENT
// copies the text, so the view may end after the call.
void BindText(sqlite3_stmt* st, int index, std::u16string_view text) {
  sqlite3_bind_text16(st, index, text.data(), static_cast<int>(text.size() * 2), SQLITE_TRANSIENT);
}

// sqlite3_column_text16 is called before sqlite3_column_bytes16 so that the size counts the UTF-16
// form just converted. An odd byte count is cut to whole units, and NULL or empty text gives an
// empty string.
std::u16string ColumnText(sqlite3_stmt* st, int index) {
  const void* p = sqlite3_column_text16(st, index);
  int n = sqlite3_column_bytes16(st, index);
  if (!p || n <= 0) return {};
  std::u16string out(static_cast<std::size_t>(n) / 2, u'\0');
  std::memcpy(out.data(), p, out.size() * 2);
  return out;
}

// Builds a property from a row by the tag's type: text from txtCol, streams from blbCol, and file
// times and every other type from numCol, the others cut to 32 bits. found is set whatever the
// columns hold, so a NULL column reads as empty text, no bytes or zero.
PropValue ValueFromRow(PropTag tag, sqlite3_stmt* st, int numCol, int txtCol, int blbCol) {
  PropValue v;
  v.tag = tag;
  v.found = true;
  switch (TypeOf(tag)) {
    case kTypeText:
      v.text = ColumnText(st, txtCol);
      break;
    case kTypeStream: {
      const void* p = sqlite3_column_blob(st, blbCol);
      int n = sqlite3_column_bytes(st, blbCol);
      if (p && n > 0) v.bytes.assign(static_cast<const char*>(p), static_cast<std::size_t>(n));
      break;
    }
    case kTypeFileTime:
      v.fileTime = static_cast<FileTime>(sqlite3_column_int64(st, numCol));
      break;
    default:
      v.u32 = static_cast<std::uint32_t>(sqlite3_column_int64(st, numCol));
      break;
  }
  return v;
}

namespace {

// Whether this thread's connection list below has been destroyed (at thread
// end, or for the main thread at exit, before static objects). A plain flag
// needs no destructor, so it can still be read afterwards: a store released
// later (a static, another thread-local) must not touch the dead list.
thread_local bool t_connsGone = false;

// One thread's connections, one per open Store. Only its own thread touches it.
struct ThreadConns {
  // owner lets a lookup notice a Store whose Shared state is gone. key keeps the raw address,
  // which GetConn and ~Store compare against.
  struct Entry {
    std::weak_ptr<Shared> owner;
    const Shared* key;
    std::unique_ptr<Conn> conn;
  };
  std::vector<Entry> entries;
  // Clearing the entries closes this thread's connections as the thread ends. The flag then tells
  // any later Store work on this thread to leave the dead list alone.
  ~ThreadConns() {
    entries.clear();
    t_connsGone = true;
  }
};
thread_local ThreadConns t_conns;

// SQLite passes byte lengths to a UTF-16 collation, so each length is halved into code units
// before CompareSortText decides the order.
int CollateSort(void*, int na, const void* a, int nb, const void* b) {
  std::u16string_view x(static_cast<const char16_t*>(a), static_cast<std::size_t>(na) / 2);
  std::u16string_view y(static_cast<const char16_t*>(b), static_cast<std::size_t>(nb) / 2);
  return CompareSortText(x, y);
}

// Declared early because ReadOnlyUri and CanWriteStore use it before its definition further down.
std::string FolderOf(const std::string& path);

// The byte of SQLite's shared-memory file that every connection of the store
// holds a read lock on while it is open (its "dead-man switch").
constexpr off_t kShmDeadManByte = 128;

// The store file as a read-only URI. Without a log beside it and without the
// right to make one (read-only media), the file is read as it is (immutable):
// its content is then whole in the file itself.
std::string ReadOnlyUri(const std::string& path) {
  // Characters that would end the path part of a URI or start an escape are written as %XX. For
  // example, a path a%b becomes file:a%25b?mode=ro.
  std::string uri = "file:";
  for (char ch : path) {
    if (ch == '%' || ch == '?' || ch == '#') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(ch));
      uri += hex;
    } else {
      uri += ch;
    }
  }
  uri += "?mode=ro";
  struct stat sb {};
  // A log beside the file may hold commits that are not yet in the file, so immutable, which
  // ignores the log, is used only when there is no log.
  const bool hasLog = ::stat((path + "-wal").c_str(), &sb) == 0;
  if (!hasLog && ::access(FolderOf(path).c_str(), W_OK) != 0) uri += "&immutable=1";
  return uri;
}

// Whether this process may write the store file and make its log beside it.
bool CanWriteStore(const std::string& path) {
  // Both tests are needed: in WAL mode SQLite makes its -wal and -shm files in the folder, so a
  // writable file in a read-only folder is opened read-only.
  return ::access(path.c_str(), W_OK) == 0 && ::access(FolderOf(path).c_str(), W_OK) == 0;
}

// NOMUTEX turns off SQLite's per-connection locking, since each connection is used only by the
// thread whose list holds it. A read-only open of an existing file goes through the URI form;
// creation always opens read-write.
Status OpenConnection(const std::string& path, const StoreOptions& options, bool create,
                      std::unique_ptr<Conn>& out) {
  auto c = std::make_unique<Conn>();
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  std::string name = path;
  if (options.readOnly && !create) {
    flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    name = ReadOnlyUri(path);
  }
  int rc = sqlite3_open_v2(name.c_str(), &c->db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // sqlite3_open_v2 usually sets a handle even when it fails. c still owns that handle here, and
    // ~Conn closes it when c goes out of scope.
    Status s = SqlStatus(c->db, rc, "open " + path);
    return s;
  }
  // Extended codes give SqlStatus the detail; it masks them back to primary codes when it maps
  // them.
  sqlite3_extended_result_codes(c->db, 1);
  sqlite3_busy_timeout(c->db, options.busyTimeoutMs);
  // Every connection registers the DMSORT collation, because SQL that names a collation unknown to
  // the connection fails to prepare.
  sqlite3_create_collation(c->db, "DMSORT", SQLITE_UTF16, nullptr, CollateSort);
  // synchronous=FULL syncs at every commit, so a commit that has returned survives a power loss.
  Status s = c->Exec("PRAGMA synchronous=FULL");
  if (!s) return s;
  out = std::move(c);
  return Status::Ok();
}

}  // namespace

// The test for a long record, one spanning more than kShortSpanDays. The same text goes into the
// partial index records_span and into the queries, because SQLite uses a partial index only when
// the query's WHERE contains the index's condition.
const std::string& LongSpanCondition() {
  static const std::string text = "rend - rstart > " + std::to_string(kShortSpanDays);
  return text;
}

// Finds the records of database ?1 that overlap [?2, ?3) in two halves. A short record cannot
// start more than kShortSpanDays before ?2 and still reach it, so records_range bounds its start
// on both sides. For example, with a limit of N days, a record starting at ?2 - N - 1 that reaches
// ?2 spans more than N and is found by the second half, through records_span by its end. UNION
// drops ids that both halves find and sorts them.
const std::string& RangeQuerySql() {
  static const std::string sql =
      "SELECT id FROM records WHERE db = ?1 AND rstart >= ?2 - " + std::to_string(kShortSpanDays) +
      " AND rstart < ?3 AND rend >= ?2 UNION SELECT id FROM records WHERE db = ?1 AND " +
      LongSpanCondition() + " AND rend >= ?2 AND rstart < ?3 ORDER BY id";
  return sql;
}

namespace {

// Property tags, record databases and id bits appear in SQL text as decimal
// literals written from their named constants: SQLite uses a partial index
// only when the query names the same literal as the index.
std::string Num(std::uint64_t n) { return std::to_string(n); }

// CreateSchema runs these in order. AUTOINCREMENT keeps SQLite from reusing the ids of deleted
// records, so an item id never comes back for a new item. The WITHOUT ROWID tables are keyed by
// record, so each record's rows sit together.
const std::string kSchema[] = {
    "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT)",
    "CREATE TABLE dbs(id INTEGER PRIMARY KEY, name TEXT NOT NULL, kind INTEGER NOT NULL)",
    // rstart/rend: the time span an appointment (with all its occurrences) covers.
    // rev: the id of the last change (in changes) written to the record.
    "CREATE TABLE records(id INTEGER PRIMARY KEY AUTOINCREMENT, db INTEGER NOT NULL, rstart REAL, rend REAL,"
    " rev INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX records_db ON records(db, id)",
    "CREATE INDEX records_range ON records(db, rstart)",
    "CREATE INDEX records_span ON records(db, rend) WHERE " + LongSpanCondition(),
    "CREATE TABLE props(rec INTEGER NOT NULL, tag INTEGER NOT NULL, num INTEGER, txt TEXT, blb BLOB,"
    " PRIMARY KEY(rec, tag)) WITHOUT ROWID",
    // Associations by item id.
    "CREATE INDEX props_assoc ON props(num) WHERE tag = " + Num(tag::kAssocItemId),
    // Category names.
    "CREATE INDEX props_catname ON props(rec) WHERE tag = " + Num(tag::kCategoryName),
    "CREATE TABLE patterns(rec INTEGER PRIMARY KEY, type INTEGER, interval INTEGER, mask INTEGER, dom "
    "INTEGER,"
    " inst INTEGER, moy INTEGER, pstart REAL, pend REAL, noend INTEGER, occ INTEGER, rrule TEXT,"
    " last_sec INTEGER, tz TEXT)",
    "CREATE TABLE exceptions(rec INTEGER NOT NULL, original REAL NOT NULL, deleted INTEGER NOT NULL,"
    " start REAL, finish REAL, props BLOB, PRIMARY KEY(rec, original)) WITHOUT ROWID",
    "CREATE TABLE recipients(rec INTEGER NOT NULL, pos INTEGER NOT NULL, name TEXT, address TEXT,"
    " PRIMARY KEY(rec, pos)) WITHOUT ROWID",
    "CREATE TABLE changes(id INTEGER PRIMARY KEY AUTOINCREMENT, item INTEGER NOT NULL, folder INTEGER NOT "
    "NULL,"
    " op INTEGER NOT NULL, pid INTEGER NOT NULL)",
    "CREATE TABLE infrared(item INTEGER PRIMARY KEY)",
};

struct DbName {
  int id;
  const char16_t* name;
  int kind;
};
// The fixed databases every new store gets, written to dbs with these ids and kinds as given.
const DbName kDbNames[] = {
    {kDbAppointments, u"Appointments Database", 1},
    {kDbTasks, u"Tasks Database", 3},
    {kDbContacts, u"Contacts Database", 2},
    {kDbSimEntries, u"\\SimEntries", 0},
    {kDbCategoryMain, u"CategoryMainDB", 0},
    {kDbCategoryAssoc, u"CategoryAssocDB", 0},
    {kDbClog, u"clog.db", 0},
    {kDbNamedPropVals, u"PIMNamedPropVals", 0},
    {kDbNamedPropTags, u"PIMNamedPropTags", 0},
    {kDbNamedPropValsIndexed, u"PIMNamedPropValsIndexed", 0},
    {kDbSpeed, u"speed.db", 0},
};

// The encoding must be set before anything is written to the new file, and WAL mode before the
// transaction begins. The tables, database names and meta rows then go in together, so a failure
// leaves nothing committed, and CreateStoreFile removes the file.
Status CreateSchema(Conn* c) {
  Status s = c->Exec("PRAGMA encoding='UTF-16le'");
  if (!s) return s;
  s = c->Exec("PRAGMA journal_mode=WAL");
  if (!s) return s;
  s = c->Exec("BEGIN IMMEDIATE");
  if (!s) return s;
  for (const std::string& sql : kSchema) {
    s = c->Exec(sql.c_str());
    if (!s) return s;
  }
  for (const DbName& d : kDbNames) {
    // The Statement is made inside the loop, so each turn gets the same cached statement back,
    // reset. One preparation serves every row.
    Statement st(c, "INSERT INTO dbs(id, name, kind) VALUES(?, ?, ?)", &s);
    if (!st) return s;
    st.Bind(1, d.id).BindText(2, d.name).Bind(3, d.kind);
    if (!(s = st.Run("create"))) return s;
  }
  // The version is written as text; CheckSchema and SchemaVersion read it back through st.Int,
  // which converts it.
  s = c->Exec(("INSERT INTO meta(key, value) VALUES('schema_version', '" +
               std::to_string(Store::kSchemaVersion) + "'), ('format', 'daymire-pim')")
                  .c_str());
  if (!s) return s;
  return c->Exec("COMMIT");
}

// The file is opened only to be synced. Syncing a folder makes its new directory entry durable as
// well. The result is false when the open or the sync fails; the callers here ignore it.
bool FsyncPath(const std::string& path, bool directory) {
  int fd = ::open(path.c_str(), (directory ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// For example, /data/pim.vol gives /data, /pim.vol gives /, and pim.vol gives the current folder.
std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".")
                                    : (slash == 0 ? std::string("/") : path.substr(0, slash));
}

// Builds a new store aside and links it into place (never over an existing file).
Status CreateStoreFile(const std::string& path, const StoreOptions& options) {
  // The pid and a per-process counter make each temporary name distinct. For example, the second
  // call in process 1234 builds pim.vol.new-1234-1.
  static std::atomic<int> counter{0};
  std::string tmp = path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  ::unlink(tmp.c_str());
  {
    std::unique_ptr<Conn> c;
    Status s = OpenConnection(tmp, options, true, c);
    if (s) s = CreateSchema(c.get());
    if (!s) {
      c.reset();
      ::unlink(tmp.c_str());
      ::unlink((tmp + "-wal").c_str());
      ::unlink((tmp + "-shm").c_str());
      return s;
    }
  }  // closing checkpoints the log into the file and removes it
  ::unlink((tmp + "-wal").c_str());
  ::unlink((tmp + "-shm").c_str());
  // The file is synced before it is linked, so its content is on disk before any name points to
  // it.
  FsyncPath(tmp, false);
  // link fails with EEXIST when the name is already taken, so a store made meanwhile by another
  // process is kept rather than replaced. That case counts as success, and the existing file is
  // opened.
  int rc = ::link(tmp.c_str(), path.c_str());
  // errno is saved before unlink, which may change it.
  int err = errno;
  ::unlink(tmp.c_str());
  if (rc != 0 && err != EEXIST)
    return Status::Fail(StoreError::kIo, "pim.vol: cannot create " + path + ": " + std::strerror(err));
  // Syncing the folder makes the new name itself durable.
  FsyncPath(FolderOf(path), true);
  return Status::Ok();
}

// Checks an existing file before SQLite touches it.
Status CheckFileHeader(const std::string& path) {
  // Reads the 100-byte SQLite header. An empty file, a short read or a wrong magic string is
  // reported as kCorrupt before SQLite reads the file. The 16 bytes compared include the string's
  // terminating NUL.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return Status::Fail(StoreError::kIo, "pim.vol: cannot open " + path + ": " + std::strerror(errno));
  struct stat sb {};
  ::fstat(fd, &sb);
  char header[100] = {};
  ssize_t n = ::read(fd, header, sizeof header);
  ::close(fd);
  if (sb.st_size == 0)
    return Status::Fail(StoreError::kCorrupt,
                        "pim.vol: " + path + " is empty (0 bytes); it may have been truncated");
  if (n < static_cast<ssize_t>(sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0)
    return Status::Fail(StoreError::kCorrupt,
                        "pim.vol: " + path + " is not a PIM store (unknown file format)");
  // The page count in the header against the file's size: a cut file is short.
  unsigned pageSize = (static_cast<unsigned char>(header[16]) << 8) | static_cast<unsigned char>(header[17]);
  // The page size is big-endian at bytes 16-17, where the value 1 means 65536; the page count is
  // big-endian at bytes 28-31. For example, a page size of 4096 and 10 pages need at least 40960
  // bytes.
  if (pageSize == 1) pageSize = 65536;
  std::uint32_t pages = 0;
  for (int i = 28; i < 32; ++i) pages = (pages << 8) | static_cast<unsigned char>(header[i]);
  // The size is compared only when the page size and count are plausible. When a non-empty log
  // lies beside a short file, the shortfall is not taken as damage, and the file goes on to SQLite
  // with its log.
  if (pageSize >= 512 && pages > 0 &&
      static_cast<std::uint64_t>(sb.st_size) < std::uint64_t(pages) * pageSize) {
    struct stat wal {};
    bool hasWal = ::stat((path + "-wal").c_str(), &wal) == 0 && wal.st_size > 0;
    if (!hasWal)
      return Status::Fail(StoreError::kCorrupt,
                          "pim.vol: " + path + " is truncated (" + std::to_string(sb.st_size) + " bytes, " +
                              std::to_string(std::uint64_t(pages) * pageSize) + " expected)");
  }
  return Status::Ok();
}

// A failure met while checking the file: anything but a busy store means the
// file cannot be trusted.
Status AsDamage(Status s) {
  // For example, an I/O error while reading during a check becomes kCorrupt, while kBusy is kept,
  // so a locked store is not reported as damaged.
  if (s.error == StoreError::kIo || s.error == StoreError::kNotFound) s.error = StoreError::kCorrupt;
  return s;
}

// The whole-file check (every page of every table and index): its cost grows
// with the file.
Status CheckStore(Conn* c) {
  // quick_check returns a single row "ok" or one row per problem. The problems are joined with ";
  // " and the text gathers no more lines once it reaches 400 characters.
  Status s;
  Statement st(c, "PRAGMA quick_check", &s);
  if (!st) return AsDamage(s);
  std::string problems;
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(st.get(), 0);
    std::string line = t ? reinterpret_cast<const char*>(t) : "";
    if (line != "ok") {
      if (!problems.empty()) problems += "; ";
      if (problems.size() < 400) problems += line;
    }
  }
  // A step that ends without SQLITE_DONE means the check itself could not read the file, which
  // counts as damage through AsDamage.
  if (rc != SQLITE_DONE) return AsDamage(st.Failure(rc, "integrity check"));
  if (!problems.empty()) return Status::Fail(StoreError::kCorrupt, "pim.vol: damaged: " + problems);
  return Status::Ok();
}

// The tables the store reads and writes, each with a query that reads its
// first page.
struct NeededTable {
  const char* name;
  const char* probe;
};
// Each probe reads its table's first page, so a damaged root page shows at every open without a
// whole-file check.
const NeededTable kNeededTables[] = {
    {"meta", "SELECT 1 FROM meta LIMIT 1"},
    {"dbs", "SELECT 1 FROM dbs LIMIT 1"},
    {"records", "SELECT 1 FROM records LIMIT 1"},
    {"props", "SELECT 1 FROM props LIMIT 1"},
    {"patterns", "SELECT 1 FROM patterns LIMIT 1"},
    {"exceptions", "SELECT 1 FROM exceptions LIMIT 1"},
    {"recipients", "SELECT 1 FROM recipients LIMIT 1"},
    {"changes", "SELECT 1 FROM changes LIMIT 1"},
    {"infrared", "SELECT 1 FROM infrared LIMIT 1"},
};

// The checks of every open, whose cost does not grow with the file: the
// schema (every table the store needs is there) and the first page of each
// table. The header was checked before SQLite opened the file.
Status CheckStoreCheaply(Conn* c) {
  Status s;
  std::vector<std::string> tables;
  {
    Statement st(c, "SELECT name FROM sqlite_master WHERE type = 'table'", &s);
    if (!st) return AsDamage(s);
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(st.get(), 0);
      tables.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
    }
    if (rc != SQLITE_DONE) return AsDamage(st.Failure(rc, "schema"));
  }
  for (const NeededTable& n : kNeededTables) {
    // A missing table means the file is some other SQLite database, reported as kCorrupt.
    if (std::find(tables.begin(), tables.end(), n.name) == tables.end())
      return Status::Fail(StoreError::kCorrupt,
                          std::string("pim.vol: not a PIM store (no table ") + n.name + ")");
    Statement st(c, n.probe, &s);
    if (!st) return AsDamage(s);
    const int rc = st.Step();
    // SQLITE_DONE, an empty table, is as good as a row; only a read error counts.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return AsDamage(st.Failure(rc, std::string("read ") + n.name));
  }
  return Status::Ok();
}

// The store files this process has open (by device and inode), with how many
// Stores each: the locks of this process are not visible to its own probes.
std::mutex g_openFilesLock;
// Keyed by file identity with a count, so the file stays marked until every Store of this process
// on it has closed.
std::map<std::pair<dev_t, ino_t>, int> g_openFiles;

// Device and inode together name the file, so the same file reached by two paths gives the same
// key.
std::pair<dev_t, ino_t> FileKey(const struct stat& sb) { return {sb.st_dev, sb.st_ino}; }

// Counts a Store of this process on the file; false when the file is gone.
bool CountOpenFile(const std::string& path, std::pair<dev_t, ino_t>& key) {
  struct stat sb {};
  if (::stat(path.c_str(), &sb) != 0) return false;
  key = FileKey(sb);
  std::lock_guard<std::mutex> g(g_openFilesLock);
  ++g_openFiles[key];
  return true;
}

// The entry goes once its count reaches zero, so OpenInThisProcess sees only files that are still
// open.
void UncountOpenFile(const std::pair<dev_t, ino_t>& key) {
  std::lock_guard<std::mutex> g(g_openFilesLock);
  auto it = g_openFiles.find(key);
  if (it != g_openFiles.end() && --it->second <= 0) g_openFiles.erase(it);
}

// A file that cannot be reached by stat is not counted as open here.
bool OpenInThisProcess(const std::string& path) {
  struct stat sb {};
  if (::stat(path.c_str(), &sb) != 0) return false;
  std::lock_guard<std::mutex> g(g_openFilesLock);
  return g_openFiles.count(FileKey(sb)) > 0;
}

// Whether the last session on the file ended without closing the store: the
// write-ahead log is left beside the file (the last connection to close
// removes it) while no other Store has it open, in this process or another
// (each open connection holds a read lock on the shared-memory file's
// dead-man byte).
bool LeftOpen(const std::string& path) {
  // No log file beside the store means the last session closed it.
  struct stat sb {};
  if (::stat((path + "-wal").c_str(), &sb) != 0) return false;
  // F_GETLK does not report locks held by the asking process, so this process's own Stores are
  // checked through the count instead.
  if (OpenInThisProcess(path)) return false;
  const int fd = ::open((path + "-shm").c_str(), O_RDONLY | O_CLOEXEC);
  // A log without its shared-memory file is counted as a session that ended without closing.
  if (fd < 0) return true;
  struct flock probe {};
  // Asks whether a write lock on the dead-man byte could be placed; a read lock there held by
  // another process is reported as a conflict.
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = kShmDeadManByte;
  probe.l_len = 1;
  const bool held = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  ::close(fd);
  // No one holds the byte, yet the log remains: the last session left without closing the store.
  return !held;
}

// A store without the meta table fails to prepare and is reported as not a PIM store. A version
// above this program's is kInvalid rather than damage, and one below 1 is kCorrupt. Text that is
// not a number reads as 0 and so counts as a bad version.
Status CheckSchema(Conn* c) {
  Status s;
  Statement st(c, "SELECT value FROM meta WHERE key = 'schema_version'", &s);
  if (!st) return Status::Fail(StoreError::kCorrupt, "pim.vol: not a PIM store (" + s.message + ")");
  const int rc = st.Step();
  if (rc != SQLITE_ROW) {
    if (rc != SQLITE_DONE) {
      Status e = st.Failure(rc, "schema version");
      if (e.error == StoreError::kIo) e.error = StoreError::kCorrupt;
      return e;
    }
    return Status::Fail(StoreError::kCorrupt, "pim.vol: not a PIM store (no schema version)");
  }
  const int version = st.Int(0);
  if (version > Store::kSchemaVersion)
    return Status::Fail(StoreError::kInvalid,
                        "pim.vol: made by a newer version (schema " + std::to_string(version) + ")");
  if (version < 1) return Status::Fail(StoreError::kCorrupt, "pim.vol: bad schema version");
  return Status::Ok();
}

// Gives -1 when the query cannot be prepared (s then says why), the stored version when there is a
// row, and 0 for any other step result.
int SchemaVersion(Conn* c, Status& s) {
  Statement st(c, "SELECT value FROM meta WHERE key = 'schema_version'", &s);
  if (!st) return -1;
  return st.Step() == SQLITE_ROW ? st.Int(0) : 0;
}

// One step of the schema: a column an older version lacked. A column that is
// there already (a copy of the program that knew it) is kept.
struct SchemaStep {
  int version;         // the version the step brings the store up to
  const char16_t* table;
  const char16_t* column;
  const char* addSql;  // ALTER TABLE ... ADD COLUMN ...
};
// Listed in rising version order. MigrateSchema runs each step above the stored version: a store
// at version 1 gets both columns, and one at 2 gets only rev.
constexpr SchemaStep kSchemaSteps[] = {
    {2, u"patterns", u"tz", "ALTER TABLE patterns ADD COLUMN tz TEXT"},
    {3, u"records", u"rev", "ALTER TABLE records ADD COLUMN rev INTEGER NOT NULL DEFAULT 0"},
};
// The last step must reach kSchemaVersion, so raising the version without adding a step fails to
// compile.
static_assert(kSchemaSteps[std::size(kSchemaSteps) - 1].version == Store::kSchemaVersion);

Status RunSchemaStep(Conn* c, const SchemaStep& step) {
  Status s;
  bool has = false;
  {
    Statement st(c, "SELECT count(*) FROM pragma_table_info(?) WHERE name = ?", &s);
    if (!st) return s;
    st.BindText(1, step.table).BindText(2, step.column);
    if (st.Step() == SQLITE_ROW) has = st.Int(0) > 0;
  }
  // The column is added only when it is missing, but the version is noted either way.
  if (!has && !(s = c->Exec(step.addSql))) return s;
  Statement st(c, "UPDATE meta SET value = ? WHERE key = 'schema_version'", &s);
  if (!st) return s;
  st.Bind(1, step.version);  // stored as text (the column's affinity)
  return st.Run("note the schema version");
}

// Brings a store of an older schema up to this one, in one transaction (so a
// store is either wholly old or wholly new; another process that got there
// first leaves nothing to do). Version 2 adds the series' zone (patterns.tz),
// version 3 each record's last change (records.rev). A current store is only
// read.
Status MigrateSchema(Conn* c) {
  Status s;
  // The first read takes no transaction, so a current store is checked without taking the write
  // lock.
  int version = SchemaVersion(c, s);
  if (version < 0) return s;
  if (version >= Store::kSchemaVersion) return Status::Ok();
  // BEGIN IMMEDIATE waits for the write lock. The version is then read again, because another
  // process may have migrated the store in the meantime.
  s = c->Exec("BEGIN IMMEDIATE");
  if (!s) return s;
  version = SchemaVersion(c, s);
  for (const SchemaStep& step : kSchemaSteps) {
    // A failed version read ends the loop and rolls back; s then holds its reason.
    if (version < 0) break;
    if (version < step.version) s = RunSchemaStep(c, step);
    if (!s) break;
  }
  // Any failure rolls back every step, so the stored version and the columns stay in step.
  if (version < 0 || !s) {
    c->Exec("ROLLBACK");
    return s;
  }
  return c->Exec("COMMIT");
}

// Indexes added to the schema without changing its version (older versions
// of the program keep them up to date without knowing them): made when
// missing, in one transaction.
Status EnsureIndexes(Conn* c) {
  Status s;
  bool missing = false;
  {
    // The index is checked first, so a store that already has it starts no write. IF NOT EXISTS
    // covers another process making it between the check and the create.
    Statement st(c, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'records_span'", &s);
    if (!st) return s;
    missing = st.Step() == SQLITE_ROW && st.Int(0) == 0;
  }
  if (!missing) return Status::Ok();
  return c->Exec(
      ("CREATE INDEX IF NOT EXISTS records_span ON records(db, rend) WHERE " + LongSpanCondition()).c_str());
}

// A store opened read-only cannot be brought up to this schema.
Status CheckCurrentSchema(Conn* c) {
  Status s;
  const int version = SchemaVersion(c, s);
  if (version < 0) return s;
  // The file is sound for its older schema, but a read-only store cannot be migrated, so the error
  // is kReadOnly rather than kCorrupt.
  if (version < Store::kSchemaVersion)
    return Status::Fail(StoreError::kReadOnly, "pim.vol: made by an older version (schema " +
                                                   std::to_string(version) +
                                                   ") and read-only, so it cannot be brought up to date");
  return Status::Ok();
}

// The item's date for tag t as an OLE date, or `missing` when the prop is absent, not found, or
// rejected by StoreTimeToOle.
double OleOf(const Item& item, PropTag t, double missing) {
  const PropValue* v = item.Find(t);
  double d = missing;
  if (v && v->found && StoreTimeToOle(v->fileTime, d)) return d;
  return missing;
}

// Used as rend for a series with no known last start, so the record counts as long and reaches
// every range query whose start lies below it.
constexpr double kForever = 1e7;

}  // namespace
}  // namespace detail

// ---------------------------------------------------------------------------
// Store::Impl

detail::Conn* Store::Impl::GetConn(Status& status) {
  // Returns this thread's connection for the store and opens one on first use. Entries whose Store
  // is gone are dropped first, which is how other threads' connections close after a store ends.
  // Dropping expired entries before the comparison also means that a new Shared placed at a freed
  // address cannot match an old entry.
  if (detail::t_connsGone) {
    // The thread is ending and its own list is gone: the connection is kept
    // with the store until it closes.
    const std::thread::id self = std::this_thread::get_id();
    // lateConns is shared by every late thread, so lateMutex guards it, and each thread finds its
    // own connection by its id.
    std::lock_guard<std::mutex> g(lateMutex);
    for (auto& [id, conn] : lateConns)
      if (id == self) return conn.get();
    // A late connection lives as long as the store, since no thread-local list can hold it.
    std::unique_ptr<Conn> c;
    status = detail::OpenConnection(shared->path, shared->options, false, c);
    if (!status) return nullptr;
    lateConns.emplace_back(self, std::move(c));
    return lateConns.back().second.get();
  }
  auto& v = detail::t_conns.entries;
  for (std::size_t i = 0; i < v.size();) {
    // i advances only when nothing was erased, because erasing moves the next entry into place i.
    if (v[i].owner.expired()) {
      v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  for (auto& e : v)
    if (e.key == shared.get()) return e.conn.get();
  std::unique_ptr<Conn> c;
  status = detail::OpenConnection(shared->path, shared->options, false, c);
  if (!status) return nullptr;
  Conn* raw = c.get();
  // owner is a weak reference, so the list never keeps a store's Shared state alive.
  v.push_back({shared, shared.get(), std::move(c)});
  return raw;
}

// Only the three item folders have a notification mode. Any other folder gives nullptr, which
// callers report as not found or skip.
std::atomic<std::uint32_t>* Store::Impl::ModeOf(FolderId folder) {
  switch (folder) {
    case kFolderCalendar:
      return &modeCalendar;
    case kFolderContacts:
      return &modeContacts;
    case kFolderTasks:
      return &modeTasks;
    default:
      return nullptr;
  }
}

// A missing record is kNotFound; any other step result is passed on as an SQLite failure.
Status Store::Impl::RecordDb(Conn* c, std::uint32_t recordId, int& db) {
  Status s;
  Statement st(c, "SELECT db FROM records WHERE id = ?", &s);
  if (!st) return s;
  st.Bind(1, recordId);
  const int rc = st.Step();
  if (rc == SQLITE_ROW) {
    db = st.Int(0);
    return Status::Ok();
  }
  if (rc == SQLITE_DONE) return Status::Fail(StoreError::kNotFound, "no record " + std::to_string(recordId));
  return st.Failure(rc, "read record");
}

// Appends the rows to out in tag order without clearing it first.
Status Store::Impl::LoadRecordProps(Conn* c, std::uint32_t recordId, std::vector<PropValue>& out) {
  Status s;
  Statement st(c, "SELECT tag, num, txt, blb FROM props WHERE rec = ? ORDER BY tag", &s);
  if (!st) return s;
  st.Bind(1, recordId);
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) {
    PropTag t = static_cast<PropTag>(st.Int64(0));
    out.push_back(detail::ValueFromRow(t, st.get(), 1, 2, 3));
  }
  if (rc != SQLITE_DONE) return st.Failure(rc, "read properties");
  return Status::Ok();
}

// Follows each association record (a) holding the item id to its category id (k.num), and from
// there to that category's name record (n). Names come in association order. Joining, splitting
// and joining again puts them in the same form SaveItemTx compares against.
Status Store::Impl::LoadCategories(Conn* c, ItemId id, std::u16string& out) {
  Status s;
  static const std::string sql =
      "SELECT n.txt FROM props a JOIN props k ON k.rec = a.rec AND k.tag = " +
      detail::Num(tag::kAssocCategoryId) +
      " JOIN props n ON n.rec = k.num AND n.tag = " + detail::Num(tag::kCategoryName) +
      " WHERE a.tag = " + detail::Num(tag::kAssocItemId) + " AND a.num = ? ORDER BY a.rec";
  Statement st(c, sql.c_str(), &s);
  if (!st) return s;
  st.Bind(1, id);
  std::vector<std::u16string> names;
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) names.push_back(st.Text(0));
  if (rc != SQLITE_DONE) return st.Failure(rc, "read categories");
  out = JoinCategories(SplitCategories(JoinCategories(names)));
  return Status::Ok();
}

Status Store::Impl::LoadPattern(Conn* c, std::uint32_t recordId, Item& item) {
  Status s;
  {
    Statement st(
        c,
        "SELECT type, interval, mask, dom, inst, moy, pstart, pend, noend, occ, rrule, last_sec, tz FROM"
        " patterns WHERE rec = ?",
        &s);
    if (!st) return s;
    st.Bind(1, recordId);
    const int rc = st.Step();
    // No pattern row means a plain item: the item is left as it was, and exceptions are not read.
    if (rc == SQLITE_DONE) return Status::Ok();
    if (rc != SQLITE_ROW) return st.Failure(rc, "read pattern");
    RecurrencePattern p;
    p.type = static_cast<RecurrenceType>(st.Int(0));
    p.interval = st.Int(1);
    p.dayOfWeekMask = static_cast<std::uint32_t>(st.Int64(2));
    p.dayOfMonth = st.Int(3);
    p.instance = st.Int(4);
    p.monthOfYear = st.Int(5);
    p.patternStart = st.Double(6);
    p.patternEnd = st.Double(7);
    p.noEndDate = st.Int(8) != 0;
    p.occurrences = st.Int(9);
    p.rrule = st.Text(10);
    p.zone = st.Text(12);
    // A NULL last_sec means the series has no known last start. The flag carries that fact, and
    // Int64 reads a NULL as 0.
    Item::Access::SetLastStart(item, !st.IsNull(11), st.Int64(11));
    Item::Access::Pattern(item) = std::move(p);
  }
  Statement st(
      c, "SELECT original, deleted, start, finish, props FROM exceptions WHERE rec = ? ORDER BY original",
      &s);
  if (!st) return s;
  st.Bind(1, recordId);
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) {
    RecurrenceException e;
    e.originalStart = st.Double(0);
    e.deleted = st.Int(1) != 0;
    e.start = st.Double(2);
    e.end = st.Double(3);
    const std::string_view b = st.Blob(4);
    // An empty or NULL blob leaves the exception with no props of its own.
    if (!b.empty()) DecodeProps(b, e.props);
    Item::Access::Exceptions(item).push_back(std::move(e));
  }
  if (rc != SQLITE_DONE) return st.Failure(rc, "read exceptions");
  return Status::Ok();
}

Status Store::Impl::LoadItem(Conn* c, ItemId id, Item& out, unsigned parts) {
  // The id's kind must match its record's database, so an id that names a record of another
  // database, such as a category record, is kNotFound rather than a different item.
  ItemKind kind = KindOfItemId(id);
  if (kind == ItemKind::kNone)
    return Status::Fail(StoreError::kNotFound, "not an item id: " + std::to_string(id));
  int db = 0;
  Status s = RecordDb(c, RecordIdOf(id), db);
  if (!s) return s;
  if (db != detail::DbOfKind(kind))
    return Status::Fail(StoreError::kNotFound, "no item " + std::to_string(id));
  Item item;
  Item::Access::Reset(item, id, kind);
  std::vector<PropValue> values;
  s = LoadRecordProps(c, RecordIdOf(id), values);
  if (!s) return s;
  auto& props = Item::Access::Props(item);
  for (PropValue& v : values) {
    // Auto-id props are not loaded. kCategories is rebuilt below from the association records
    // rather than taken from the props table.
    if (TypeOf(v.tag) == kTypeAutoId || v.tag == tag::kCategories) continue;
    props[v.tag] = std::move(v);
  }
  if (parts & kLoadCategories) {
    std::u16string cats;
    s = LoadCategories(c, id, cats);
    if (!s) return s;
    if (!cats.empty()) props[tag::kCategories] = PropValue::Text(tag::kCategories, cats);
  }

  if ((parts & kLoadPattern) && !(s = LoadPattern(c, RecordIdOf(id), item))) return s;
  // Only appointments have recipients.
  if (kind == ItemKind::kAppointment && (parts & kLoadRecipients)) {
    Statement st(c, "SELECT name, address FROM recipients WHERE rec = ? ORDER BY pos", &s);
    if (!st) return s;
    st.Bind(1, RecordIdOf(id));
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) Item::Access::Recipients(item).push_back({st.Text(0), st.Text(1)});
    if (rc != SQLITE_DONE) return st.Failure(rc, "read recipients");
  }
  // out changes only on success; a failure leaves the caller's item as it was.
  out = std::move(item);
  return Status::Ok();
}

// Each change row records the writing process's id, so Deliver can tell local writes from remote
// ones. The new change id becomes the record's rev, except for deletes, whose record is gone.
Status Store::Impl::LogChange(Conn* c, ItemId id, ChangeOp op) {
  Status s;
  {
    Statement st(c, "INSERT INTO changes(item, folder, op, pid) VALUES(?, ?, ?, ?)", &s);
    if (!st) return s;
    st.Bind(1, id)
        .Bind(2, static_cast<std::int64_t>(FolderOfKind(KindOfItemId(id))))
        .Bind(3, op)
        .Bind(4, ::getpid());
    if (!(s = st.Run("write change log"))) return s;
  }
  std::int64_t changeId = sqlite3_last_insert_rowid(c->db);
  if (op != kChangeDeleted) {
    Statement st(c, "UPDATE records SET rev = ? WHERE id = ?", &s);
    if (!st) return s;
    st.Bind(1, changeId).Bind(2, RecordIdOf(id));
    if (!(s = st.Run("note the change"))) return s;
  }
  // Every 1000th change trims the rows more than 20000 ids old. For example, change 41000 deletes
  // ids below 21000.
  if (changeId % 1000 == 0) {
    // Keep the log bounded: watchers read it within moments.
    Statement st(c, "DELETE FROM changes WHERE id < ?", &s);
    if (!st) return s;
    st.Bind(1, changeId - 20000);
    return st.Run("trim change log");
  }
  return Status::Ok();
}

namespace {

// Puts ex into the series' exceptions in place of one for the same occurrence.
void PutException(Item& series, const RecurrenceException& ex) {
  // Occurrences are compared after OleToSeconds, so two dates that give the same second count as
  // the same occurrence.
  auto& list = Item::Access::Exceptions(series);
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const RecurrenceException& e) {
                              return detail::OleToSeconds(e.originalStart) ==
                                     detail::OleToSeconds(ex.originalStart);
                            }),
             list.end());
  list.push_back(ex);
}

// Runs one statement on a record id.
Status RunOnRecord(Conn* c, const char* sql, std::int64_t rec, const char* what) {
  // Binds only parameter 1, so it suits statements with a single record or item id.
  Status s;
  Statement st(c, sql, &s);
  if (!st) return s;
  st.Bind(1, rec);
  return st.Run(what);
}

Status InsertProp(Conn* c, std::uint32_t rec, const PropValue& v) {
  Status s;
  // One column is bound by type, and the other two stay NULL because Prep cleared the bindings.
  // INSERT OR REPLACE overwrites the row with the same (rec, tag).
  Statement st(c, "INSERT OR REPLACE INTO props(rec, tag, num, txt, blb) VALUES(?, ?, ?, ?, ?)", &s);
  if (!st) return s;
  st.Bind(1, rec).Bind(2, v.tag);
  switch (TypeOf(v.tag)) {
    case kTypeText:
      st.BindText(4, v.text);
      break;
    case kTypeStream:
      st.BindBlob(5, v.bytes);
      break;
    case kTypeFileTime:
      st.Bind(3, static_cast<std::int64_t>(v.fileTime));
      break;
    default:
      st.Bind(3, v.u32);
      break;
  }
  return st.Run("write property");
}

Status NewRecord(Conn* c, int db, std::uint32_t& id) {
  Status s = RunOnRecord(c, "INSERT INTO records(db) VALUES(?)", db, "new record");
  if (!s) return s;
  // A rowid of zero or less, or of kIdBitsAppointment or more, is refused as ids exhausted rather
  // than turned into an item id.
  sqlite3_int64 rowid = sqlite3_last_insert_rowid(c->db);
  if (rowid <= 0 || rowid >= static_cast<sqlite3_int64>(kIdBitsAppointment))
    return Status::Fail(StoreError::kIo, "pim.vol: record ids exhausted");
  id = static_cast<std::uint32_t>(rowid);
  return Status::Ok();
}

// The category records by name: makes missing ones. Returns the ids in order.
Status CategoryIds(Conn* c, const std::vector<std::u16string>& names, std::vector<std::int64_t>& ids) {
  // Reads every category record once and matches names without regard to case. Each new category
  // is added to known, so a name given twice in one call makes only one record. The output holds
  // one id per input name, in input order.
  Status s;
  std::vector<std::pair<std::int64_t, std::u16string>> known;
  static const std::string sql =
      "SELECT p.rec, p.txt FROM props p JOIN records r ON r.id = p.rec WHERE p.tag = " +
      detail::Num(tag::kCategoryName) + " AND r.db = " + detail::Num(detail::kDbCategoryMain) +
      " ORDER BY p.rec";
  {
    Statement st(c, sql.c_str(), &s);
    if (!st) return s;
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) known.emplace_back(st.Int64(0), st.Text(1));
    if (rc != SQLITE_DONE) return st.Failure(rc, "read categories");
  }
  for (const auto& name : names) {
    std::int64_t found = 0;
    for (const auto& [id, n] : known)
      if (EqualNoCase(n, name)) {
        found = id;
        break;
      }
    if (!found) {
      std::uint32_t rec = 0;
      s = NewRecord(c, detail::kDbCategoryMain, rec);
      if (!s) return s;
      s = InsertProp(c, rec, PropValue::Text(tag::kCategoryName, name));
      if (!s) return s;
      s = InsertProp(c, rec, PropValue::I32(tag::kCategoryFlag, 1));
      if (!s) return s;
      found = rec;
      known.emplace_back(found, name);
    }
    ids.push_back(found);
  }
  return Status::Ok();
}

Status DeleteAssociations(Conn* c, ItemId id) {
  Status s;
  static const std::string sql = "SELECT a.rec FROM props a JOIN records r ON r.id = a.rec AND r.db = " +
                                 detail::Num(detail::kDbCategoryAssoc) +
                                 " WHERE a.tag = " + detail::Num(tag::kAssocItemId) + " AND a.num = ?";
  // The ids are collected first and deleted after the read statement has finished and been reset,
  // so no rows are deleted while a scan is stepping over them.
  std::vector<std::int64_t> recs;
  {
    Statement st(c, sql.c_str(), &s);
    if (!st) return s;
    st.Bind(1, id);
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) recs.push_back(st.Int64(0));
    if (rc != SQLITE_DONE) return st.Failure(rc, "read associations");
  }
  for (std::int64_t rec : recs) {
    // For each association, its props go first and then its record row.
    for (const char* sql : {"DELETE FROM props WHERE rec = ?", "DELETE FROM records WHERE id = ?"}) {
      if (!(s = RunOnRecord(c, sql, rec, "delete associations"))) return s;
    }
  }
  return Status::Ok();
}

Status WriteCategories(Conn* c, ItemId id, const std::u16string& text) {
  // The names are resolved first (creating missing categories), then the old associations are
  // removed, then one association record is made per name. When the text gives no names, only the
  // removal happens.
  std::vector<std::u16string> names = SplitCategories(text);
  std::vector<std::int64_t> ids;
  Status s = CategoryIds(c, names, ids);
  if (!s) return s;
  s = DeleteAssociations(c, id);
  if (!s) return s;
  for (std::int64_t catId : ids) {
    std::uint32_t rec = 0;
    s = NewRecord(c, detail::kDbCategoryAssoc, rec);
    if (!s) return s;
    s = InsertProp(c, rec, PropValue::U32(tag::kAssocItemId, id));
    if (!s) return s;
    s = InsertProp(c, rec, PropValue::I32(tag::kAssocCategoryId, static_cast<std::int32_t>(catId)));
    if (!s) return s;
  }
  return Status::Ok();
}

}  // namespace

// Writes an item whole: props, categories, pattern, exceptions and recipients are removed and
// written again, then the record's covered span (rstart, rend) and a change row. It must run
// inside a write Tx. The item gets its id only at the end, so a failure leaves its old id.
Status Store::Impl::SaveItemTx(Conn* c, Item& item) {
  ItemKind kind = item.Kind();
  int db = detail::DbOfKind(kind);
  if (db == 0) return Status::Fail(StoreError::kInvalid, "item without kind");
  if (item.IsOccurrence()) return SaveOccurrenceTx(c, item);
  double start = detail::OleOf(item, tag::kStart, 0), end = detail::OleOf(item, tag::kEnd, 0);
  if (kind == ItemKind::kTask) {
    // A task spans from its start date (else its due date, else 0) to its due date (else its
    // start). For example, a task with only a due date D gives start D and end D.
    start = detail::OleOf(item, tag::kStartDate, detail::OleOf(item, tag::kDueDate, 0));
    end = detail::OleOf(item, tag::kDueDate, start);
  }
  // A reversed range becomes a zero-length span at the start.
  if (end < start) end = start;
  std::optional<std::int64_t> lastSec;
  bool unbounded = false;
  if (item.Pattern()) {
    if (kind == ItemKind::kContact) return Status::Fail(StoreError::kInvalid, "contacts do not recur");
    Status v = ValidatePattern(*item.Pattern(), start);
    if (!v) return v;
    // LastStartSeconds gives the last occurrence's start in seconds, or nothing with unbounded set
    // for a series without an end. Nothing without unbounded means the pattern has no occurrence,
    // which is refused.
    lastSec = detail::LastStartSeconds(*item.Pattern(), start, &unbounded);
    if (!lastSec && !unbounded)
      return Status::Fail(StoreError::kInvalid, "recurrence: pattern has no occurrence");
  }
  bool created = false;
  std::uint32_t rec = RecordIdOf(item.Id());
  Status s;
  // Id 0 means a new item, which gets a fresh record in its kind's database.
  if (item.Id() == 0) {
    s = NewRecord(c, db, rec);
    if (!s) return s;
    created = true;
  } else {
    if (KindOfItemId(item.Id()) != kind)
      return Status::Fail(StoreError::kInvalid, "item id does not match its kind");
    int have = 0;
    s = RecordDb(c, rec, have);
    if (!s) return s;
    if (have != db) return Status::Fail(StoreError::kNotFound, "no item " + std::to_string(item.Id()));
  }
  ItemId id = MakeItemId(kind, rec);

  // Every prop row is removed first, so a prop dropped from the item disappears from the store.
  if (!(s = RunOnRecord(c, "DELETE FROM props WHERE rec = ?", rec, "write item"))) return s;
  std::u16string categories;
  for (const auto& [t, v] : Item::Access::Props(item)) {
    // Props not found, auto ids, kIsRecurring and kRichNotes are not stored; kCategories is kept
    // aside for the association records.
    if (!v.found || TypeOf(t) == kTypeAutoId || t == tag::kIsRecurring || t == tag::kRichNotes) continue;
    if (t == tag::kCategories) {
      categories = v.text;
      continue;
    }
    if (!(s = InsertProp(c, rec, v))) return s;
  }
  // Categories: the association records are the only copy.
  std::u16string current;
  if (!created && !(s = LoadCategories(c, id, current))) return s;
  // A new item writes associations only when it has categories. An existing one rewrites them only
  // when the stored text differs from the new text in the same form, so an unchanged save makes no
  // category records.
  if (created ? !categories.empty() : current != JoinCategories(SplitCategories(categories))) {
    if (!(s = WriteCategories(c, id, categories))) return s;
  }

  // Pattern and exceptions.
  const char* delSql[] = {"DELETE FROM patterns WHERE rec = ?", "DELETE FROM exceptions WHERE rec = ?",
                          "DELETE FROM recipients WHERE rec = ?"};
  for (const char* sql : delSql) {
    if (!(s = RunOnRecord(c, sql, rec, "write item"))) return s;
  }
  // Without a pattern, the record covers the item's own start and end.
  double rstart = start, rend = end;
  if (item.Pattern()) {
    const RecurrencePattern& p = *item.Pattern();
    {
      Statement st(
          c,
          "INSERT INTO patterns(rec, type, interval, mask, dom, inst, moy, pstart, pend, noend, occ, rrule,"
          " last_sec, tz) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          &s);
      if (!st) return s;
      st.Bind(1, rec).Bind(2, static_cast<int>(p.type)).Bind(3, p.interval).Bind(4, p.dayOfWeekMask);
      st.Bind(5, p.dayOfMonth).Bind(6, p.instance).Bind(7, p.monthOfYear);
      st.BindDouble(8, p.patternStart)
          .BindDouble(9, p.patternEnd)
          .Bind(10, p.noEndDate ? 1 : 0)
          .Bind(11, p.occurrences);
      // An empty rule or zone stays NULL, and last_sec stays NULL for an unbounded series.
      if (!p.rrule.empty()) st.BindText(12, p.rrule);
      if (lastSec) st.Bind(13, *lastSec);
      if (!p.zone.empty()) st.BindText(14, p.zone);
      if (!(s = st.Run("write pattern"))) return s;
    }
    // The item now carries the same last start that was stored.
    Item::Access::SetLastStart(item, lastSec.has_value(), lastSec.value_or(0));
    double duration = end - start;
    // rend is the last occurrence's end, its start plus the series' length. For example, a last
    // start at day 45000.5 of a one-hour series gives 45000.5 + 1/24. An unbounded series gets
    // kForever.
    rend = lastSec ? detail::SecondsToOle(*lastSec) + duration : detail::kForever;
    // rstart is the earlier of the item's start and the pattern's first occurrence.
    rstart = std::min(start, detail::SecondsToOle(detail::FirstStartSeconds(p, start)));
    for (const RecurrenceException& e : item.Exceptions()) {
      Statement st(c,
                   "INSERT OR REPLACE INTO exceptions(rec, original, deleted, start, finish, props)"
                   " VALUES(?, ?, ?, ?, ?, ?)",
                   &s);
      if (!st) return s;
      const std::string blob = EncodeProps(e.props);
      st.Bind(1, rec).BindDouble(2, e.originalStart).Bind(3, e.deleted ? 1 : 0);
      st.BindDouble(4, e.start).BindDouble(5, e.end).BindBlob(6, blob);
      if (!(s = st.Run("write exception"))) return s;
      // A moved occurrence can fall outside the pattern's span, so each kept exception widens the
      // span; deleted ones do not count.
      if (!e.deleted) {
        rstart = std::min(rstart, e.start);
        rend = std::max(rend, e.end);
      }
    }
  }
  // pos keeps the recipients' order, which LoadItem reads back through ORDER BY pos.
  int pos = 0;
  for (const Recipient& r : item.Recipients()) {
    Statement st(c, "INSERT INTO recipients(rec, pos, name, address) VALUES(?, ?, ?, ?)", &s);
    if (!st) return s;
    st.Bind(1, rec).Bind(2, pos++).BindText(3, r.name).BindText(4, r.address);
    if (!(s = st.Run("write recipient"))) return s;
  }
  {
    Statement st(c, "UPDATE records SET rstart = ?, rend = ? WHERE id = ?", &s);
    if (!st) return s;
    st.BindDouble(1, rstart).BindDouble(2, rend).Bind(3, rec);
    if (!(s = st.Run("write item"))) return s;
  }
  // The change row comes last and records a create or a modify depending on whether a record was
  // made here.
  if (!(s = LogChange(c, id, created ? kChangeCreated : kChangeModified))) return s;
  Item::Access::SetId(item, id);
  return Status::Ok();
}

Status Store::Impl::FindOccurrence(const Item& series, OleDate start, Item& out) {
  // Resolves a time in a series to an occurrence. It tries a kept exception whose current or
  // original start matches to the second, then a deleted exception at that original start (not
  // found), and then the pattern itself, cut off after the stored last start.
  if (!series.Pattern()) return Status::Fail(StoreError::kNotFound, "item does not recur");
  std::int64_t want = detail::OleToSeconds(start);
  double seriesStart = detail::OleOf(series, tag::kStart, 0);
  double seriesEnd = detail::OleOf(series, tag::kEnd, seriesStart);
  const RecurrenceException* hit = nullptr;
  bool plain = false;
  double original = start;
  for (const RecurrenceException& e : series.Exceptions()) {
    if (e.deleted) continue;
    if (detail::OleToSeconds(e.start) == want || detail::OleToSeconds(e.originalStart) == want) {
      hit = &e;
      original = e.originalStart;
      break;
    }
  }
  if (!hit) {
    for (const RecurrenceException& e : series.Exceptions())
      if (detail::OleToSeconds(e.originalStart) == want)
        return Status::Fail(StoreError::kNotFound, "occurrence deleted");
    std::int64_t last = 0;
    bool known = Item::Access::LastStart(series, last);
    // A time after the last start cannot be an occurrence, so the pattern is not evaluated.
    if (known && want > last) return Status::Fail(StoreError::kNotFound, "no occurrence at that time");
    RecurrencePattern p = *series.Pattern();
    plain = IsOccurrenceStart(p, seriesStart, start);
    if (!plain) return Status::Fail(StoreError::kNotFound, "no occurrence at that time");
  }
  // The occurrence is a copy of the series without its exceptions, with its own start and end, and
  // with the exception's props laid over the series' props.
  Item occ = series;
  Item::Access::Exceptions(occ).clear();
  double s = hit ? hit->start : detail::SecondsToOle(want);
  // A plain occurrence keeps the series' length: a series from 9:00 to 10:00 gives an occurrence
  // from want to one hour later.
  double e = hit ? hit->end : s + (seriesEnd - seriesStart);
  occ.SetDate(tag::kStart, s);
  occ.SetDate(tag::kEnd, e);
  if (hit)
    for (const PropValue& v : hit->props) occ.SetProp(v);
  // The original start goes with the occurrence, so a later save can find its place in the series
  // again.
  Item::Access::SetOccurrence(occ, true, original);
  out = std::move(occ);
  return Status::Ok();
}

Status Store::Impl::SaveOccurrenceTx(Conn* c, Item& item) {
  Item series;
  // The series is reloaded and the occurrence looked up again, so an occurrence removed since it
  // was read is refused.
  Status s = LoadItem(c, item.Id(), series);
  if (!s) return s;
  Item current;
  s = FindOccurrence(series, item.OriginalStart(), current);
  // FindOccurrence may also match an exception's current start, so the original starts must agree
  // to the second as well.
  if (!s || detail::OleToSeconds(current.OriginalStart()) != detail::OleToSeconds(item.OriginalStart()))
    return Status::Fail(StoreError::kNotFound,
                        "the occurrence no longer exists in its series; nothing was written");
  RecurrenceException ex;
  ex.originalStart = item.OriginalStart();
  ex.start = detail::OleOf(item, tag::kStart, 0);
  ex.end = detail::OleOf(item, tag::kEnd, ex.start);
  if (ex.end < ex.start) ex.end = ex.start;
  // Properties that differ from the series' (categories and recipients stay the series').
  const auto& mine = Item::Access::Props(item);
  const auto& theirs = Item::Access::Props(series);
  // Only props that differ from the series' props go into the exception.
  for (const auto& [t, v] : mine) {
    if (t == tag::kStart || t == tag::kEnd || t == tag::kCategories || t == tag::kDuration) continue;
    auto it = theirs.find(t);
    if (it == theirs.end() || !(it->second == v)) ex.props.push_back(v);
  }
  for (const auto& [t, v] : theirs) {
    if (t == tag::kStart || t == tag::kEnd || t == tag::kCategories || t == tag::kDuration) continue;
    // A text prop that the series has but the occurrence lacks is stored as empty text, so the
    // series' value does not show through.
    if (!mine.count(t) && TypeOf(t) == kTypeText) ex.props.push_back(PropValue::Text(t, u""));
  }
  PutException(series, ex);
  // Saving the series writes the exception, recomputes the span and logs a change under the
  // series' id.
  s = SaveItemTx(c, series);
  return s;
}

Status Store::Impl::DeleteRecordTx(Conn* c, std::uint32_t rec) {
  Status s;
  // The records row goes last, after every row that refers to it.
  const char* sqls[] = {"DELETE FROM props WHERE rec = ?", "DELETE FROM patterns WHERE rec = ?",
                        "DELETE FROM exceptions WHERE rec = ?", "DELETE FROM recipients WHERE rec = ?",
                        "DELETE FROM records WHERE id = ?"};
  for (const char* sql : sqls) {
    if (!(s = RunOnRecord(c, sql, rec, "delete"))) return s;
  }
  return Status::Ok();
}

Status Store::Impl::DeleteItemTx(Conn* c, ItemId id) {
  ItemKind kind = KindOfItemId(id);
  int db = 0;
  // Associations, record rows and any infrared entry are removed, then a delete change is logged;
  // the record's rev is not touched since its row is gone.
  Status s = kind == ItemKind::kNone ? Status::Fail(StoreError::kNotFound, "not an item id")
                                     : RecordDb(c, RecordIdOf(id), db);
  if (!s) return s;
  if (db != detail::DbOfKind(kind))
    return Status::Fail(StoreError::kNotFound, "no item " + std::to_string(id));
  if (!(s = DeleteAssociations(c, id))) return s;
  if (!(s = DeleteRecordTx(c, RecordIdOf(id)))) return s;
  if (!(s = RunOnRecord(c, "DELETE FROM infrared WHERE item = ?", id, "delete"))) return s;
  return LogChange(c, id, kChangeDeleted);
}

Status Store::Impl::WriteRecordProps(Conn* c, int db, std::uint32_t& rec,
                                     const std::vector<PropValue>& values) {
  Status s;
  // Every value is checked before anything is written, so a bad tag leaves the record untouched.
  for (const PropValue& v : values) {
    if (!IsKnownType(TypeOf(v.tag))) return Status::Fail(StoreError::kInvalid, "unknown property type");
    if (TypeOf(v.tag) == kTypeAutoId)
      return Status::Fail(StoreError::kReadOnly, "automatic ids cannot be written");
  }
  // rec 0 makes a new record in db and returns its id through rec; otherwise the record must
  // already belong to db.
  if (rec == 0) {
    if (!(s = NewRecord(c, db, rec))) return s;
  } else {
    int have = 0;
    if (!(s = RecordDb(c, rec, have))) return s;
    if (have != db) return Status::Fail(StoreError::kNotFound, "record of another database");
  }
  for (const PropValue& v : values) {
    // A value that is not found, or empty text, removes the prop instead of writing it.
    if (!v.found || (TypeOf(v.tag) == kTypeText && v.text.empty())) {
      Statement st(c, "DELETE FROM props WHERE rec = ? AND tag = ?", &s);
      if (!st) return s;
      st.Bind(1, rec).Bind(2, v.tag);
      if (!(s = st.Run("write"))) return s;
      continue;
    }
    if (!(s = InsertProp(c, rec, v))) return s;
  }
  return Status::Ok();
}

int Store::Impl::Deliver(Conn* c) {
  // Reads the changes after lastChange in id order under pollMutex. lastChange moves past every
  // row read, including rows not delivered (no sink, a folder mode other than kNotifyAll, or an op
  // outside the created-to-modified range), so each change is considered once.
  std::lock_guard<std::mutex> g(pollMutex);
  Status s;
  int delivered = 0;
  Statement q(c, "SELECT id, item, folder, op, pid FROM changes WHERE id > ? ORDER BY id", &s);
  if (!q) return 0;
  q.Bind(1, lastChange);
  const std::int64_t self = ::getpid();
  while (q.Step() == SQLITE_ROW) {
    lastChange = q.Int64(0);
    ItemId id = static_cast<ItemId>(q.Int64(1));
    const FolderId folder = FolderIdOf(static_cast<std::uint32_t>(q.Int(2)));
    int op = q.Int(3);
    bool local = q.Int64(4) == self;
    auto* mode = ModeOf(folder);
    if (!sink || !mode || mode->load() != kNotifyAll || op < Impl::kChangeCreated || op > Impl::kChangeModified)
      continue;
    // op picks the message from these tables, local or remote by the writing process's id.
    static const std::uint32_t kLocal[] = {0, kMsgCreatedLocal, kMsgDeletedLocal, kMsgChangedLocal};
    static const std::uint32_t kRemote[] = {0, kMsgCreatedRemote, kMsgDeletedRemote, kMsgChangedRemote};
    sink->OnStoreChange(local ? kLocal[op] : kRemote[op], id, folder);
    ++delivered;
  }
  return delivered;
}

void Store::Impl::Watch() {
  // Waits watchIntervalMs or until woken, and releases watchMutex while it reads so the destructor
  // can set stopWatcher. It delivers only when data_version moved; the start value -1 makes the
  // first pass deliver, and a failed read gives -2. The watcher's connection comes from GetConn on
  // its own thread.
  std::int64_t lastVersion = -1;
  std::unique_lock<std::mutex> lock(watchMutex);
  while (!stopWatcher) {
    watchCv.wait_for(lock, std::chrono::milliseconds(shared->options.watchIntervalMs));
    if (stopWatcher) break;
    lock.unlock();
    Status s;
    Conn* c = GetConn(s);
    if (c) {
      // data_version moves when another connection (of any process) commits.
      std::int64_t version = -2;
      {
        Statement st(c, "PRAGMA data_version", &s);
        if (st && st.Step() == SQLITE_ROW) version = st.Int64(0);
      }
      if (version != lastVersion) {
        lastVersion = version;
        Deliver(c);
      }
    }
    lock.lock();
  }
}

// ---------------------------------------------------------------------------
// Store

Store::Store(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Store::~Store() {
  // The file is uncounted first, then the watcher is stopped and joined before this thread's
  // connection goes. The watcher uses impl_, so it must end before impl_ does.
  if (impl_->fileCounted) detail::UncountOpenFile(impl_->fileKey);
  {
    std::lock_guard<std::mutex> g(impl_->watchMutex);
    // stopWatcher is set under watchMutex, so the watcher cannot check it, miss the notify and
    // then sleep a full interval.
    impl_->stopWatcher = true;
  }
  impl_->watchCv.notify_all();
  if (impl_->watcher.joinable()) impl_->watcher.join();
  // This thread's connection goes with the store (other threads' connections
  // close when those threads end or next open a connection). Once the thread's
  // list is gone its connections are closed already.
  if (detail::t_connsGone) return;
  // Entries are matched by the Shared address; other threads' entries expire through their weak
  // owner.
  auto& v = detail::t_conns.entries;
  v.erase(std::remove_if(v.begin(), v.end(), [&](const auto& e) { return e.key == impl_->shared.get(); }),
          v.end());
}

// One Store per path string in the process. A live Store for the path is handed out again;
// otherwise a new one is opened and kept by a weak reference, so the map never keeps a Store
// alive. The lock is held across Open, so two threads asking for one path at once get one Store.
// Paths are compared as written.
std::shared_ptr<Store> Store::OpenShared(const std::string& path, Status* status,
                                         const StoreOptions& options) {
  static std::mutex lock;
  static std::map<std::string, std::weak_ptr<Store>> open;
  std::lock_guard<std::mutex> g(lock);
  auto it = open.find(path);
  if (it != open.end()) {
    if (auto store = it->second.lock()) {
      if (status) *status = Status::Ok();
      return store;
    }
  }
  auto store = Open(path, status, options);
  if (store) open[path] = store;
  return store;
}

std::string Store::DefaultPath() { return plat::fs::Root() + "/pim.vol"; }

std::shared_ptr<Store> Store::OpenDefault(Status* status, const StoreOptions& options) {
  return OpenShared(DefaultPath(), status, options);
}

std::shared_ptr<Store> Store::Open(const std::string& path, Status* status, const StoreOptions& options) {
  Status local;
  // status may be null, and s then writes to a local.
  Status& s = status ? *status : local;
  s = Status::Ok();
  struct stat sb {};
  // A missing file is created; any other stat failure is an I/O error.
  if (::stat(path.c_str(), &sb) != 0) {
    if (errno != ENOENT) {
      s = Status::Fail(StoreError::kIo, "pim.vol: cannot reach " + path + ": " + std::strerror(errno));
      return nullptr;
    }
    s = detail::CreateStoreFile(path, options);
    if (!s) return nullptr;
  } else if (!S_ISREG(sb.st_mode)) {
    s = Status::Fail(StoreError::kIo, "pim.vol: " + path + " is not a file");
    return nullptr;
  }
  s = detail::CheckFileHeader(path);
  if (!s) return nullptr;
  StoreOptions opened = options;
  // The store is opened read-only when that is asked for, or when the file or its folder cannot be
  // written.
  opened.readOnly = options.readOnly || !detail::CanWriteStore(path);
  // Every open checks what costs the same at any size; the whole file is
  // read only after a session that did not close the store.
  const bool wholeCheck = detail::LeftOpen(path);
  {
    // This checking connection closes at the end of the block; the Store later opens a connection
    // for each thread.
    std::unique_ptr<Conn> c;
    s = detail::OpenConnection(path, opened, false, c);
    if (s && wholeCheck) s = detail::CheckStore(c.get());
    if (s) s = detail::CheckStoreCheaply(c.get());
    if (s) s = detail::CheckSchema(c.get());
    // A read-only store must already be current; a writable one is migrated and given the missing
    // indexes.
    if (s && opened.readOnly) s = detail::CheckCurrentSchema(c.get());
    if (s && !opened.readOnly) s = detail::MigrateSchema(c.get());
    if (s && !opened.readOnly) s = detail::EnsureIndexes(c.get());
    if (s && !opened.readOnly) {
      // A store copied in without its log mode gets it back.
      s = c->Exec("PRAGMA journal_mode=WAL");
    }
    if (!s) {
      // An I/O error whose message says "malformed" is reported as damage.
      if (s.error == StoreError::kIo && s.message.find("malformed") != std::string::npos)
        s.error = StoreError::kCorrupt;
      return nullptr;
    }
  }
  auto impl = std::make_unique<Impl>();
  impl->shared = std::make_shared<detail::Shared>();
  impl->shared->path = path;
  impl->shared->options = opened;
  impl->checkedWholeFile = wholeCheck;
  // The count is taken only after every check has passed; fileCounted stays false when the file
  // cannot be reached, so the destructor has nothing to uncount.
  impl->fileCounted = detail::CountOpenFile(path, impl->fileKey);
  std::shared_ptr<Store> store(new Store(std::move(impl)));
  Impl& im = *store->impl_;
  std::int64_t last = 0;
  // Changes already in the log at open are not delivered: lastChange starts at the newest id.
  s = store->LastChangeId(last);
  if (!s) return nullptr;
  im.lastChange = last;
  // The watcher holds im by reference, which the destructor's join keeps valid.
  if (options.startWatcher) im.watcher = std::thread([&im] { im.Watch(); });
  return store;
}

const std::string& Store::Path() const { return impl_->shared->path; }

bool Store::ReadOnly() const { return impl_->shared->options.readOnly; }

bool Store::CheckedWholeFile() const { return impl_->checkedWholeFile; }

// The whole-file check on demand, on this thread's connection.
Status Store::Check() {
  Status s;
  Conn* c = impl_->GetConn(s);
  if (!c) return s;
  return detail::CheckStore(c);
}

Status Store::CreateItem(ItemKind kind, Item& out) {
  // Nothing is written: the item has id 0 until SaveItem makes its record.
  if (detail::DbOfKind(kind) == 0) return Status::Fail(StoreError::kInvalid, "unknown item kind");
  Item::Access::Reset(out, 0, kind);
  return Status::Ok();
}

Status Store::GetItem(ItemId id, Item& out) {
  Status s;
  Conn* c = impl_->GetConn(s);
  if (!c) return s;
  // The read Tx makes the several queries of LoadItem see one state of the store.
  Tx tx(c, false);
  if (!(s = tx.Begin())) return s;
  return impl_->LoadItem(c, id, out);
}

Status Store::GetProps(ItemId id, const std::vector<PropTag>& tags, std::vector<PropValue>& out) {
  Item item;
  Status s = GetItem(id, item);
  if (!s) return s;
  out = item.GetProps(tags);
  return Status::Ok();
}

Status Store::GetPropSize(ItemId id, PropTag t, std::uint32_t& bytes) {
  bytes = 0;
  Status s;
  Conn* c = impl_->GetConn(s);
  if (!c) return s;
  if (KindOfItemId(id) == ItemKind::kNone) return Status::Fail(StoreError::kNotFound, "not an item id");
  // Body and rich notes are sized from the stored kBody text without reading it: CAST AS BLOB
  // gives its UTF-16 byte length n. kBody reports n + 2 and kRichNotes 8 + n; for example, a
  // 10-character body is 20 bytes, giving 22 or 28. A missing or empty body gives 0.
  if (t == tag::kBody || t == tag::kRichNotes) {
    // The notes probe: the size without reading the text.
    Tx tx(c, false);
    if (!(s = tx.Begin())) return s;
    int db = 0;
    if (!(s = impl_->RecordDb(c, RecordIdOf(id), db))) return s;
    if (db != detail::DbOfKind(KindOfItemId(id))) return Status::Fail(StoreError::kNotFound, "no such item");
    static const std::string sql =
        "SELECT length(CAST(txt AS BLOB)) FROM props WHERE rec = ? AND tag = " + detail::Num(tag::kBody);
    Statement st(c, sql.c_str(), &s);
    if (!st) return s;
    st.Bind(1, RecordIdOf(id));
    const int rc = st.Step();
    // -1 marks no row, which leaves bytes at 0.
    const std::int64_t n = rc == SQLITE_ROW ? st.Int64(0) : -1;  // UTF-16 bytes
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return st.Failure(rc, "read size");
    if (n > 0) bytes = static_cast<std::uint32_t>(t == tag::kBody ? n + 2 : 8 + n);
    return Status::Ok();
  }
  Item item;
  // Any other tag is sized from the loaded item.
  if (!(s = GetItem(id, item))) return s;
  const PropValue* p = item.Find(t);
  bytes = p ? p->ByteSize() : 0;
  return Status::Ok();
}

Status Store::SetProps(ItemId id, const std::vector<PropValue>& values) {
  Status s;
  Conn* c = impl_->GetConn(s);
  if (!c) return s;
  // The observer is copied before the write. Load, change and save run in one write Tx, so no
  // other writer comes between them, and the observer is called only after the commit, with the
  // item as it was.
  const WriteObserver observe = impl_->Observer();
  Tx tx(c, true);
  if (!(s = tx.Begin())) return s;
  Item item;
  if (!(s = impl_->LoadItem(c, id, item))) return s;
  std::optional<Item> prior;
  if (observe) prior = item;
  if (!(s = item.SetProps(values))) return s;
  if (!(s = impl_->SaveItemTx(c, item))) return s;
  if (!(s = tx.Commit())) return s;
  if (observe) observe(ItemWrite{ItemWrite::Kind::kChanged, id, std::move(prior)});
  return s;
}

WriteObserver Store::Impl::Observer() {
  // A copy is returned under the lock, so the observer runs without holding observerMutex.
  std::lock_guard lock(observerMutex);
  return observer;
}

std::optional<Item> Store::Impl::Before(Conn* c, ItemId id, const WriteObserver& observe) {
  // Nothing for a new item (id 0) or when the load fails; the write itself then reports the
  // failure.
  if (!observe || id == 0) return std::nullopt;
  Item prior;
  if (!LoadItem(c, id, prior)) return std::nullopt;
  return prior;
}

void Store::SetWriteObserver(WriteObserver observer) {
  std::lock_guard lock(impl_->observerMutex);
  impl_->observer = std::move(observer);
}

Status Store::SaveItem(Item& item) {
  Status s;
  Conn* c = impl_->GetConn(s);
  if (!c) return s;
  const WriteObserver observe = impl_->Observer();
  Tx tx(c, true);
  if (!(s = tx.Begin())) return s;
  ItemId before = item.Id();
  std::optional<Item> prior = impl_->Before(c, before, observe);
  s = impl_->SaveItemTx(c, item);
  if (s) s = tx.Commit();
  // A failed commit rolls back the new record, so any id SaveItemTx gave the item is taken back.
  if (!s) Item::Access::SetId(item, before);
  if (s && observe)
    observe(ItemWrite{before == 0 ? ItemWrite::Kind::kCreated : ItemWrite::Kind::kChanged, item.Id(),
                      std::move(prior)});
  return s;
}

Status Store::RestoreItem(const Item& image, ItemId over, ItemId& restored) {
  restored = 0;
  // Saves a copy of image, under `over` when one is given. An id that is not a live item of the
  // same kind is dropped, so the item comes back as new with a fresh id.
  Item item = image;
  if (over != 0) Item::Access::SetId(item, over);
  ItemKind stored = ItemKind::kNone;
  if (item.Id() != 0 && (!GetItemKind(item.Id(), stored) || stored != item.Kind())) Item::Access::SetId(item, 0);
  Status s = SaveItem(item);
  if (s) restored = item.Id();
  return s;
}

Status Store::DeleteItem(ItemId id) {
  Status s;
  Conn* c = impl_->GetConn(s);
  if (!c) return s;
  const WriteObserver observe = impl_->Observer();
  Tx tx(c, true);
  if (!(s = tx.Begin())) return s;
  // The prior image is read inside the same write Tx as the delete.
  std::optional<Item> prior = impl_->Before(c, id, observe);
  if (!(s = impl_->DeleteItemTx(c, id))) return s;
  if (!(s = tx.Commit())) return s;
  if (observe) observe(ItemWrite{ItemWrite::Kind::kDeleted, id, std::move(prior)});
  return s;
}

Status Store::DeleteOccurrence(ItemId series, OleDate originalStart) {
  Status s;
  Conn* c = impl_->GetConn(s);
  if (!c) return s;
  const WriteObserver observe = impl_->Observer();
  Tx tx(c, true);
  if (!(s = tx.Begin())) return s;
  Item item;
  if (!(s = impl_->LoadItem(c, series, item))) return s;
  std::optional<Item> prior;
  if (observe) prior = item;
  Item occ;
  // FindOccurrence maps a moved occurrence's current start to its original start, and the deletion
  // is recorded at that original start.
  if (!(s = impl_->FindOccurrence(item, originalStart, occ))) return s;
  RecurrenceException ex;
  ex.originalStart = occ.OriginalStart();
  ex.deleted = true;
  ex.start = ex.end = ex.originalStart;
  PutException(item, ex);
  if (!(s = impl_->SaveItemTx(c, item))) return s;
  if (!(s = tx.Commit())) return s;
  if (observe) observe(ItemWrite{ItemWrite::Kind::kChanged, series, std::move(prior)});
  return s;
}

Status Store::GetOccurrence(ItemId series, OleDate start, Item& out) {
  Item item;
  // The series is read in its own read Tx, and the occurrence is then built from that copy.
  Status s = GetItem(series, item);
  if (!s) return s;
  return impl_->FindOccurrence(item, start, out);
}

Status Store::CopyItem(ItemId id, ItemId& copy, bool withNotes) {
  copy = 0;
  Status s;
  Conn* c = impl_->GetConn(s);
  if (!c) return s;
  Tx tx(c, true);
  if (!(s = tx.Begin())) return s;
  Item item;
  if (!(s = impl_->LoadItem(c, id, item))) return s;
  // Id 0 makes SaveItemTx create a new record.
  Item::Access::SetId(item, 0);
  // A new item: a sync would otherwise send it over the original's resource.
  for (const PropValue& v : item.AllProps())
    if (tag::IsOutsideIdentity(v.tag)) item.RemoveProp(v.tag);
  // Without notes, kBody is dropped from the item and from every exception's props.
  if (!withNotes) {
    item.RemoveProp(tag::kBody);
    for (auto& e : Item::Access::Exceptions(item))
      e.props.erase(std::remove_if(e.props.begin(), e.props.end(),
                                   [](const PropValue& v) { return v.tag == tag::kBody; }),
                    e.props.end());
  }
  if (!(s = impl_->SaveItemTx(c, item))) return s;
  if (!(s = tx.Commit())) return s;
  copy = item.Id();
  // The observer gets a created write with no prior image.
  if (const WriteObserver observe = impl_->Observer()) observe(ItemWrite{ItemWrite::Kind::kCreated, copy, {}});
  return Status::Ok();
}

Status Store::GetItemKind(ItemId id, ItemKind& kind) {
  kind = ItemKind::kNone;
  Status s;
  Conn* c = impl_->GetConn(s);
  if (!c) return s;
  ItemKind k = KindOfItemId(id);
  if (k == ItemKind::kNone) return Status::Fail(StoreError::kNotFound, "not an item id");
  int db = 0;
  if (!(s = impl_->RecordDb(c, RecordIdOf(id), db))) return s;
  if (db != detail::DbOfKind(k)) return Status::Fail(StoreError::kNotFound, "no such item");
  kind = k;
  return Status::Ok();
}

Status Store::GetFolderItemCount(FolderId folder, std::uint32_t& count) {
  count = 0;
  int db = detail::DbOfKind(KindOfFolder(folder));
  // The infrared folder has no database; its count comes from the infrared table.
  if (db == 0 && folder != kFolderInfrared)
    return Status::Fail(StoreError::kNotFound, "no folder " + std::to_string(folder));
  Status s;
  Conn* c = impl_->GetConn(s);
  if (!c) return s;
  Statement st(c,
               folder == kFolderInfrared ? "SELECT count(*) FROM infrared"
                                         : "SELECT count(*) FROM records WHERE db = ?",
               &s);
  if (!st) return s;
  if (folder != kFolderInfrared) st.Bind(1, db);
  const int rc = st.Step();
  if (rc == SQLITE_ROW) count = static_cast<std::uint32_t>(st.Int64(0));
  if (rc != SQLITE_ROW) return st.Failure(rc, "count");
  return Status::Ok();
}

Status Store::ScanFolder(FolderId folder, const std::vector<PropTag>& tags, std::vector<FolderEntry>& out) {
  out.clear();
  const ItemKind kind = KindOfFolder(folder);
  const int db = detail::DbOfKind(kind);
  if (db == 0) return Status::Fail(StoreError::kNotFound, "no folder " + std::to_string(folder));
  Status s;
  Conn* c = impl_->GetConn(s);
  if (!c) return s;
  Tx tx(c, false);
  // Both passes run in one read Tx, so the ids and the props come from the same state.
  if (!(s = tx.Begin())) return s;
  {
    Statement st(c, "SELECT id, rev FROM records WHERE db = ? ORDER BY id", &s);
    if (!st) return s;
    st.Bind(1, db);
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
      FolderEntry e;
      e.id = MakeItemId(kind, static_cast<std::uint32_t>(st.Int64(0)));
      e.lastChange = st.Int64(1);
      e.values.resize(tags.size());
      for (std::size_t i = 0; i < tags.size(); ++i) e.values[i].tag = tags[i];
      out.push_back(std::move(e));
    }
    if (rc != SQLITE_DONE) return st.Failure(rc, "scan folder");
  }
  // One pass per tag over the folder's records in id order, matched to the
  // entries as they come.
  for (std::size_t i = 0; i < tags.size(); ++i) {
    Statement st(c,
                 "SELECT r.id, p.num, p.txt, p.blb FROM records r JOIN props p ON p.rec = r.id AND p.tag = ?"
                 " WHERE r.db = ? ORDER BY r.id",
                 &s);
    if (!st) return s;
    st.Bind(1, tags[i]).Bind(2, db);
    std::size_t at = 0;
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
      const ItemId id = MakeItemId(kind, static_cast<std::uint32_t>(st.Int64(0)));
      while (at < out.size() && out[at].id < id) ++at;
      if (at < out.size() && out[at].id == id) out[at].values[i] = detail::ValueFromRow(tags[i], st.get(), 1, 2, 3);
    }
    if (rc != SQLITE_DONE) return st.Failure(rc, "scan folder");
  }
  return Status::Ok();
}

Status Store::GetFolderProp(FolderId folder, PropTag t, PropValue& out) {
  out = PropValue();
  out.tag = t;
  // The notification mode is read from this Store's memory, not from the file.
  if (t == tag::kFolderNotifications) {
    auto* mode = impl_->ModeOf(folder);
    if (!mode) return Status::Fail(StoreError::kNotFound, "no folder " + std::to_string(folder));
    out = PropValue::U32(t, mode->load());
    return Status::Ok();
  }
  if (t == tag::kFolderCategories) {
    ItemKind kind = KindOfFolder(folder);
    if (kind == ItemKind::kNone)
      return Status::Fail(StoreError::kNotFound, "no folder " + std::to_string(folder));
    Status s;
    Conn* c = impl_->GetConn(s);
    if (!c) return s;
    // Masking the associated item id with kIdBitsMask keeps its kind bits, and MakeItemId(kind, 1)
    // masked the same way gives the folder's bits, so only associations of this folder's items
    // count.
    static const std::string sql =
        "SELECT DISTINCT n.rec, n.txt FROM props a JOIN props k ON k.rec = a.rec AND k.tag = " +
        detail::Num(tag::kAssocCategoryId) +
        " JOIN props n ON n.rec = k.num AND n.tag = " + detail::Num(tag::kCategoryName) +
        " WHERE a.tag = " + detail::Num(tag::kAssocItemId) + " AND (a.num & " + detail::Num(kIdBitsMask) +
        ") = ? ORDER BY n.rec";
    Statement st(c, sql.c_str(), &s);
    if (!st) return s;
    st.Bind(1, MakeItemId(kind, 1) & kIdBitsMask);
    std::vector<std::u16string> names;
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) names.push_back(st.Text(1));
    if (rc != SQLITE_DONE) return st.Failure(rc, "folder categories");
    out = PropValue::Text(t, JoinCategories(SplitCategories(JoinCategories(names))));
    // A folder without categories reports the prop as not found.
    if (out.text.empty()) out.found = false;
    return Status::Ok();
  }
  return Status::Fail(StoreError::kNotFound, "no such folder property");
}

Status Store::SetFolderProp(FolderId folder, const PropValue& value) {
  if (value.tag != tag::kFolderNotifications)
    return Status::Fail(StoreError::kReadOnly, "only the notification mode of a folder can be written");
  auto* mode = impl_->ModeOf(folder);
  if (!mode) return Status::Fail(StoreError::kNotFound, "no folder " + std::to_string(folder));
  // The mode lives only in this Store and is lost when it closes.
  mode->store(value.u32);
  return Status::Ok();
}

Status Store::AddToInfraredFolder(ItemId id) {
  ItemKind kind = ItemKind::kNone;
  // The item must exist; INSERT OR IGNORE keeps one entry when an item is added twice.
  Status s = GetItemKind(id, kind);
  if (!s) return s;
  Conn* c = impl_->GetConn(s);
  if (!c) return s;
  return RunOnRecord(c, "INSERT OR IGNORE INTO infrared(item) VALUES(?)", id, "infrared");
}

Status Store::SendInfrared(std::vector<ItemId>& sent) {
  sent.clear();
  Status s;
  Conn* c = impl_->GetConn(s);
  if (!c) return s;
  // The read and the clearing run in one write Tx, so an item added meanwhile is either sent now
  // or kept for the next send.
  Tx tx(c, true);
  if (!(s = tx.Begin())) return s;
  {
    Statement st(c, "SELECT item FROM infrared ORDER BY rowid", &s);
    if (!st) return s;
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) sent.push_back(static_cast<ItemId>(st.Int64(0)));
    if (rc != SQLITE_DONE) return st.Failure(rc, "infrared");
  }
  if (!(s = c->Exec("DELETE FROM infrared"))) return s;
  return tx.Commit();
}

void Store::SetChangeSink(ChangeSink* sink) {
  // Taken under pollMutex, so a Deliver in progress finishes with the old sink.
  std::lock_guard<std::mutex> g(impl_->pollMutex);
  impl_->sink = sink;
}

int Store::PollChanges() {
  Status s;
  Conn* c = impl_->GetConn(s);
  if (!c) return 0;
  // Inside a batch the log holds writes that are not committed yet (and may
  // never be): they are delivered after the commit.
  if (c->batchDepth > 0) return 0;
  return impl_->Deliver(c);
}

Status Store::LastChangeId(std::int64_t& id) {
  id = 0;
  Status s;
  Conn* c = impl_->GetConn(s);
  if (!c) return s;
  // coalesce gives 0 for an empty log.
  Statement st(c, "SELECT coalesce(max(id), 0) FROM changes", &s);
  if (!st) return s;
  const int rc = st.Step();
  if (rc == SQLITE_ROW) id = st.Int64(0);
  if (rc != SQLITE_ROW) return st.Failure(rc, "change log");
  return Status::Ok();
}

bool Store::ChangesDelivered() {
  std::int64_t last = 0;
  // true once Deliver has read every change in the log; a failed read counts as delivered.
  if (!LastChangeId(last)) return true;  // nothing readable to wait for
  std::lock_guard<std::mutex> g(impl_->pollMutex);
  return impl_->lastChange >= last;
}

Store::ReadSnapshot::ReadSnapshot(Store& store) : store_(store) {
  Conn* c = store_.impl_->GetConn(status_);
  if (!c) return;
  if (c->batchDepth > 0) return;  // the batch's transaction is already one state
  // Only the outermost snapshot begins a transaction; nested ones just raise the depth.
  if (c->snapshotDepth == 0) {
    status_ = c->Exec("BEGIN");
    if (!status_) return;
    // Take the snapshot now (a deferred transaction starts at its first read).
    status_ = c->Exec("SELECT count(*) FROM dbs");
    if (!status_) {
      c->Exec("ROLLBACK");
      return;
    }
  }
  ++c->snapshotDepth;
  began_ = true;
}

Store::ReadSnapshot::~ReadSnapshot() {
  if (!began_) return;
  Status s;
  Conn* c = store_.impl_->GetConn(s);
  if (!c) return;
  // Only the last snapshot to end commits the shared read transaction.
  if (--c->snapshotDepth == 0) c->Exec("COMMIT");
}

Store::WriteBatch::WriteBatch(Store& store) : store_(store) {
  Conn* c = store_.impl_->GetConn(status_);
  if (!c) return;
  // A nested batch joins the outer one, and only the outer one commits.
  if (c->batchDepth > 0) {  // joins the outer batch
    ++c->batchDepth;
    open_ = true;
    return;
  }
  if (c->snapshotDepth > 0) {
    status_ = Status::Fail(StoreError::kBusy, "pim.vol: cannot begin a write batch inside a read snapshot");
    return;
  }
  status_ = c->Exec("BEGIN IMMEDIATE");
  if (!status_) return;
  c->batchDepth = 1;
  // A new batch starts with a clean status.
  c->batchStatus = Status::Ok();
  open_ = true;
}

Store::WriteBatch::~WriteBatch() { Commit(); }

Status Store::WriteBatch::Commit() {
  if (!open_) return status_;
  open_ = false;
  Status s;
  Conn* c = store_.impl_->GetConn(s);
  if (!c) return s;
  // An inner batch returns the batch's status so far.
  if (--c->batchDepth > 0) return c->batchStatus;  // the outer batch commits
  s = c->batchStatus;
  // The status is reset before the commit, so the next batch starts clean.
  c->batchStatus = Status::Ok();
  const bool inTransaction = !sqlite3_get_autocommit(c->db);
  // The commit fails if an earlier Tx failed or SQLite has already rolled the transaction back;
  // after a failure, any transaction that is still open is rolled back.
  if (s && !inTransaction)
    s = Status::Fail(StoreError::kIo, "pim.vol: the write batch was rolled back after an error");
  if (s) s = c->Exec("COMMIT");
  if (!s && !sqlite3_get_autocommit(c->db)) c->Exec("ROLLBACK");
  return s;
}

}  // namespace plat::store
