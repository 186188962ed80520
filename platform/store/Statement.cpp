/*
 * Wraps the SQLite calls for one use of a statement taken from a connection's cache. The
 * constructor borrows the prepared statement, the Bind calls chain, and Step and Run advance it.
 * The destructor resets the statement and clears its bindings, so the cached statement is left
 * idle for its next user.
 */
#include "platform/store/Statement.h"

namespace plat::store::detail {

Statement::Statement(Conn* conn, const char* sql, Status* status)
    : conn_(conn), st_(conn->Prep(sql, status)) {}

Statement::~Statement() {
  if (!st_) return;
  sqlite3_reset(st_);
  sqlite3_clear_bindings(st_);
}

Statement& Statement::Bind(int index, std::int64_t value) {
  sqlite3_bind_int64(st_, index, value);
  return *this;
}

Statement& Statement::BindDouble(int index, double value) {
  sqlite3_bind_double(st_, index, value);
  return *this;
}

Statement& Statement::BindText(int index, std::u16string_view text) {
  detail::BindText(st_, index, text);
  return *this;
}

Statement& Statement::BindBlob(int index, std::string_view bytes) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the view need not outlive the call.
  sqlite3_bind_blob(st_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  return *this;
}

int Statement::Step() { return sqlite3_step(st_); }

Status Statement::Run(const char* what) {
  const int rc = sqlite3_step(st_);
  sqlite3_reset(st_);
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) return SqlStatus(conn_->db, rc, what);
  return Status::Ok();
}

Status Statement::Failure(int rc, const std::string& what) const { return SqlStatus(conn_->db, rc, what); }

std::string_view Statement::Blob(int column) const {
  const void* p = sqlite3_column_blob(st_, column);
  const int n = sqlite3_column_bytes(st_, column);
  // A NULL or empty column gives an empty view rather than a view over a null pointer.
  if (!p || n <= 0) return {};
  return std::string_view(static_cast<const char*>(p), static_cast<std::size_t>(n));
}

}  // namespace plat::store::detail
