// Internal: one use of a connection's cached SQL statement. The handle takes
// the statement from the connection's cache (preparing it the first time),
// binds, steps and reads columns, and resets it (bindings cleared) when it
// goes out of scope, so no statement keeps a read transaction open after use.
//
//   Statement st(c, "SELECT db FROM records WHERE id = ?", &s);
//   if (!st) return s;
//   st.Bind(1, recordId);
//   if (st.Step() == SQLITE_ROW) db = st.Int(0);
//
// A handle belongs to the thread of its connection; two handles of the same
// SQL text must not be alive at once (the second would reset the first).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/store/StoreImpl.h"

namespace plat::store::detail {

class Statement {
 public:
  // status (may be null) receives the reason when the SQL cannot be prepared.
  Statement(Conn* conn, const char* sql, Status* status);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  explicit operator bool() const { return st_ != nullptr; }

  Statement& Bind(int index, std::int64_t value);
  Statement& BindDouble(int index, double value);
  Statement& BindText(int index, std::u16string_view text);
  Statement& BindBlob(int index, std::string_view bytes);

  // One step: SQLITE_ROW, SQLITE_DONE or an error code.
  int Step();
  // Steps once expecting no row or one row; the failure as a Status.
  Status Run(const char* what);
  // The failure of the last step (rc) as a Status.
  Status Failure(int rc, const std::string& what) const;

  std::int64_t Int64(int column) const { return sqlite3_column_int64(st_, column); }
  int Int(int column) const { return sqlite3_column_int(st_, column); }
  double Double(int column) const { return sqlite3_column_double(st_, column); }
  bool IsNull(int column) const { return sqlite3_column_type(st_, column) == SQLITE_NULL; }
  std::u16string Text(int column) const { return ColumnText(st_, column); }
  std::string_view Blob(int column) const;
  sqlite3_stmt* get() const { return st_; }

 private:
  Conn* conn_;
  sqlite3_stmt* st_ = nullptr;
};

}  // namespace plat::store::detail
