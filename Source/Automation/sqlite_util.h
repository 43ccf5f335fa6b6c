#pragma once

// Internal: a thin layer over SQLite for the registry. Not installed, not
// part of the runtime's interface.
//
// Every failure becomes an unspecified-error Status whose description is
// SQLite's own message ("database is locked"), so a locked, corrupt or
// unwritable file explains itself; the registry adds which file and which
// step when it hands the Status on.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "Automation/status.h"

namespace arbora::automation::sqlite {

// The failure of the last call on `db`.
Status Failure(sqlite3* db);
// A failure with `message` as its description.
Status Failure(std::string_view message);

// Runs `sql` (one or more statements without parameters).
Status Exec(sqlite3* db, const char* sql);

// One prepared statement. Bind errors are kept and reported by the next
// Step or Run, so binds chain without checks between them.
class Statement {
 public:
  static ErrorOr<Statement> Prepare(sqlite3* db, std::string_view sql);
  Statement(Statement&& other) noexcept
      : db_(other.db_),
        stmt_(std::exchange(other.stmt_, nullptr)),
        bind_error_(other.bind_error_) {}
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  ~Statement();

  // Parameters are numbered from 1. Text is copied by SQLite.
  Statement& Bind(int index, std::string_view text);
  Statement& Bind(int index, int64_t value);

  // True when a row is ready to read, false when the statement is done.
  ErrorOr<bool> Step();
  // Steps until done, ignoring rows.
  Status Run();
  // Back to the start, bindings cleared, for the next set of parameters.
  void Reset();

  // Columns of the current row, numbered from 0.
  std::string Text(int column) const;
  int64_t Int(int column) const;

 private:
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  void Note(int rc);

  sqlite3* db_;
  sqlite3_stmt* stmt_;
  int bind_error_ = SQLITE_OK;
};

// Runs `body` (returning Status) inside BEGIN IMMEDIATE ... COMMIT: the
// write lock is taken up front, so two writers queue on the busy timeout
// rather than one failing when it would upgrade a read lock. Rolls back when
// `body` or the commit fails; the database then holds exactly what it held
// before.
template <class Body>
Status InWriteTransaction(sqlite3* db, Body&& body) {
  ARBORA_TRY(Exec(db, "BEGIN IMMEDIATE"));
  Status s = body();
  if (s.ok()) s = Exec(db, "COMMIT");
  // A failed COMMIT may leave the transaction open (SQLITE_BUSY); a failed
  // statement inside one may or may not have ended it.
  if (!s.ok() && !sqlite3_get_autocommit(db))
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  return s;
}

}  // namespace arbora::automation::sqlite
