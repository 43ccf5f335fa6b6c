#pragma once

// One SQLite database connection, as a Connection object holds it: opened
// without SQLite's own mutex (the object is used on one thread at a time),
// with a busy timeout, and interruptible by the thread's deadline, so a
// runaway query ends with the page's script timeout.
//
// Values are never spliced into SQL text: parameters are bound to the
// statements' placeholders (?, ?NNN, :name, @name, $name) by position.

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "Automation/status.h"
#include "Automation/text.h"
#include "Automation/variant.h"
#include "Components/ADODB/row_set.h"

struct sqlite3;

namespace arbora::adodb {

class Database {
 public:
  // Opens `file` (UTF-8; created when missing; ":memory:" for a private
  // in-memory database). Errors: a provider error with SQLite's message.
  static automation::ErrorOr<std::unique_ptr<Database>> Open(
      const std::string& file, std::chrono::milliseconds busy_timeout);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  struct Outcome {
    // The rows of the first statement that returns columns (even none),
    // else null.
    std::shared_ptr<const RowSet> rows;
    // Rows inserted, changed or deleted by the statements that write;
    // -1 when no statement writes.
    int32_t records_affected = -1;
  };

  // Runs each statement of `sql` in turn, to its end. `params` are bound in
  // order to the placeholders of all its statements together. Errors:
  // 0x80040E14 when a statement does not compile, 0x80040E10 when
  // placeholders outnumber `params`, the provider's unspecified error when
  // `params` outnumber them or a value cannot be bound, 0x80040E2F for a
  // failed constraint, the unspecified error with SQLite's message for any
  // other failure, the script-timeout error when the thread's deadline
  // passes. Statements before the failing one have run.
  automation::ErrorOr<Outcome> Execute(automation::StringView sql,
                                       std::span<const automation::Variant> params);

  // Transactions nest: the first level is a transaction, deeper levels are
  // savepoints. Begin returns the new level (1 for the outermost).
  // Commit/Rollback end the innermost level; with none open they fail with
  // 0x8004D00E.
  automation::ErrorOr<int32_t> Begin();
  automation::Status Commit();
  automation::Status Rollback();
  int32_t transaction_level() const { return level_; }

 private:
  explicit Database(sqlite3* db) : db_(db) {}
  automation::Status Run(const std::string& sql);

  sqlite3* db_;  // owned
  int32_t level_ = 0;
};

}  // namespace arbora::adodb
