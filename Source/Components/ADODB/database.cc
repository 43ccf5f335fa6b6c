#include "Components/ADODB/database.h"

#include <sqlite3.h>

#include <string>
#include <vector>

#include "Automation/deadline.h"
#include "Components/ADODB/ado_errors.h"
#include "Components/ADODB/sqlite_values.h"

namespace arbora::adodb {

namespace {

using automation::ErrorOr;
using automation::Status;
using automation::StringView;
using automation::Variant;

// How many virtual-machine steps pass between two looks at the deadline.
constexpr int kStepsPerDeadlineCheck = 1000;

int StopAtDeadline(void*) { return automation::CheckDeadline().ok() ? 0 : 1; }

// The failure `rc` of a statement on `db`, as the page should see it.
Status Failure(sqlite3* db, int rc) {
  if (rc == SQLITE_INTERRUPT) {
    Status timed_out = automation::CheckDeadline();
    if (!timed_out.ok()) return timed_out;
  }
  const auto code = (rc & 0xFF) == SQLITE_CONSTRAINT ? errors::kIntegrityViolationCode
                                                     : errors::kProviderFailCode;
  return errors::Provider(code, sqlite3_errmsg(db));
}

class Statement {
 public:
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt_); }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_;
};

// Steps `stmt` to its end, keeping its rows in `rows` when that is not null.
Status StepAll(sqlite3* db, sqlite3_stmt* stmt, RowSet* rows) {
  const int columns = sqlite3_column_count(stmt);
  for (;;) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return Failure(db, rc);
    if (rows == nullptr) continue;
    for (int c = 0; c < columns; ++c) rows->values.push_back(ColumnValue(stmt, c));
  }
  if (rows == nullptr) return Status();
  rows->fields.resize(columns);
  for (int c = 0; c < columns; ++c) {
    const Variant* sample = nullptr;
    for (size_t r = 0; r < rows->RowCount() && sample == nullptr; ++r) {
      if (!rows->At(r, c).IsNull()) sample = &rows->At(r, c);
    }
    rows->fields[c] = {automation::FromUtf8(sqlite3_column_name(stmt, c)),
                       ColumnType(stmt, c, sample)};
  }
  return Status();
}

}  // namespace

ErrorOr<std::unique_ptr<Database>> Database::Open(const std::string& file,
                                                  std::chrono::milliseconds busy_timeout) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(
      file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    Status s =
        errors::Provider(errors::kProviderFailCode, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close(db);
    return s;
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, static_cast<int>(busy_timeout.count()));
  sqlite3_progress_handler(db, kStepsPerDeadlineCheck, &StopAtDeadline, nullptr);
  return std::unique_ptr<Database>(new Database(db));
}

Database::~Database() { sqlite3_close(db_); }

ErrorOr<Database::Outcome> Database::Execute(StringView sql, std::span<const Variant> params) {
  const std::string text = automation::ToUtf8(sql);
  Outcome outcome;
  int64_t changes = 0;
  bool writes = false;
  size_t bound = 0;
  const char* next = text.c_str();
  const char* const end = text.c_str() + text.size();
  while (next < end) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db_, next, static_cast<int>(end - next), &raw, &next);
    if (rc != SQLITE_OK) return errors::Provider(errors::kErrorsInCommandCode, sqlite3_errmsg(db_));
    if (raw == nullptr) continue;  // only blanks or comments were left
    const Statement stmt(raw);
    const int placeholders = sqlite3_bind_parameter_count(raw);
    if (params.size() - bound < static_cast<size_t>(placeholders)) {
      return errors::Provider(errors::kParamNotOptionalCode,
                              "No value given for one or more required parameters.");
    }
    for (int i = 1; i <= placeholders; ++i) ARBORA_TRY(BindValue(raw, i, params[bound++]));
    const bool keep_rows = !outcome.rows && sqlite3_column_count(raw) > 0;
    std::shared_ptr<RowSet> rows = keep_rows ? std::make_shared<RowSet>() : nullptr;
    ARBORA_TRY(StepAll(db_, raw, rows.get()));
    if (rows) outcome.rows = std::move(rows);
    if (!sqlite3_stmt_readonly(raw)) {
      writes = true;
      changes += sqlite3_changes(db_);
    }
  }
  if (bound < params.size()) {
    return errors::Provider(errors::kProviderFailCode,
                            "More parameter values were given than the command has placeholders.");
  }
  if (writes) outcome.records_affected = static_cast<int32_t>(changes);
  return outcome;
}

Status Database::Run(const std::string& sql) {
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  return rc == SQLITE_OK ? Status() : Failure(db_, rc);
}

ErrorOr<int32_t> Database::Begin() {
  ARBORA_TRY(Run(level_ == 0 ? "BEGIN" : "SAVEPOINT level" + std::to_string(level_ + 1)));
  return ++level_;
}

Status Database::Commit() {
  if (level_ == 0) return errors::Provider(errors::kNoTransactionCode, "No transaction is active.");
  ARBORA_TRY(Run(level_ == 1 ? "COMMIT" : "RELEASE level" + std::to_string(level_)));
  --level_;
  return Status();
}

Status Database::Rollback() {
  if (level_ == 0) return errors::Provider(errors::kNoTransactionCode, "No transaction is active.");
  const std::string name = "level" + std::to_string(level_);
  ARBORA_TRY(Run(level_ == 1 ? "ROLLBACK" : "ROLLBACK TO " + name + "; RELEASE " + name));
  --level_;
  return Status();
}

}  // namespace arbora::adodb
