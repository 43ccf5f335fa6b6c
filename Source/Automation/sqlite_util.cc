#include "Automation/sqlite_util.h"

#include "Automation/errors.h"
#include "Automation/registry_errors.h"

namespace arbora::automation::sqlite {

Status Failure(std::string_view message) {
  return Status(errors::kFailCode, FromUtf8(message), errors::kSource);
}

Status Failure(sqlite3* db) { return Failure(db ? sqlite3_errmsg(db) : "out of memory"); }

Status Exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return Status();
  Status s = Failure(message ? message : sqlite3_errmsg(db));
  sqlite3_free(message);
  return s;
}

ErrorOr<Statement> Statement::Prepare(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) !=
      SQLITE_OK) {
    return Failure(db);
  }
  return Statement(db, stmt);
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::Note(int rc) {
  if (rc != SQLITE_OK && bind_error_ == SQLITE_OK) bind_error_ = rc;
}

Statement& Statement::Bind(int index, std::string_view text) {
  Note(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                         SQLITE_TRANSIENT));
  return *this;
}

Statement& Statement::Bind(int index, int64_t value) {
  Note(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

ErrorOr<bool> Statement::Step() {
  if (bind_error_ != SQLITE_OK) {
    return Failure(sqlite3_errstr(bind_error_));
  }
  switch (sqlite3_step(stmt_)) {
    case SQLITE_ROW:
      return true;
    case SQLITE_DONE:
      return false;
    default:
      return Failure(db_);
  }
}

Status Statement::Run() {
  for (;;) {
    ARBORA_TRY_ASSIGN(const bool row, Step());
    if (!row) return Status();
  }
}

void Statement::Reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  bind_error_ = SQLITE_OK;
}

std::string Statement::Text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
              : std::string();
}

int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

}  // namespace arbora::automation::sqlite
