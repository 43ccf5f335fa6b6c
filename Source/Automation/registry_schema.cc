#include "Automation/registry_schema.h"

#include <string>

#include "Automation/registry.h"
#include "Automation/sqlite_util.h"

namespace arbora::automation::registry_internal {

namespace {

// Version 1. Every record hangs off the library file that registered it
// (ON DELETE CASCADE), which is what makes unregistration remove exactly
// that library's records. Identifiers are stored as ToString() gives them
// (braced, upper-case hex), so text comparison is identity.
constexpr char kCreateTables[] = R"sql(
CREATE TABLE libraries (
  id INTEGER PRIMARY KEY,
  path TEXT NOT NULL UNIQUE
);
CREATE TABLE type_libraries (
  id INTEGER PRIMARY KEY,
  library_id INTEGER NOT NULL REFERENCES libraries(id) ON DELETE CASCADE,
  libid TEXT NOT NULL,
  name TEXT NOT NULL,
  version_major INTEGER NOT NULL,
  version_minor INTEGER NOT NULL,
  locale INTEGER NOT NULL,
  UNIQUE (libid, version_major, version_minor, locale)
);
CREATE INDEX type_libraries_by_library ON type_libraries(library_id);
CREATE TABLE type_library_references (
  type_library_id INTEGER NOT NULL REFERENCES type_libraries(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  name TEXT NOT NULL,
  version_major INTEGER NOT NULL,
  version_minor INTEGER NOT NULL,
  file TEXT NOT NULL,
  PRIMARY KEY (type_library_id, position)
) WITHOUT ROWID;
CREATE TABLE classes (
  clsid TEXT PRIMARY KEY,
  library_id INTEGER NOT NULL REFERENCES libraries(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  version_major INTEGER NOT NULL,
  version_minor INTEGER NOT NULL,
  prog_id TEXT NOT NULL UNIQUE COLLATE NOCASE,
  threading_model TEXT NOT NULL
) WITHOUT ROWID;
CREATE INDEX classes_by_library ON classes(library_id);
CREATE TABLE class_interfaces (
  clsid TEXT NOT NULL REFERENCES classes(clsid) ON DELETE CASCADE,
  iid TEXT NOT NULL,
  name TEXT NOT NULL,
  role TEXT NOT NULL CHECK (role IN ('default', 'alias')),
  PRIMARY KEY (clsid, iid)
) WITHOUT ROWID;
PRAGMA user_version = 1;
)sql";

ErrorOr<int64_t> SingleInt(sqlite3* db, const char* sql) {
  ARBORA_TRY_ASSIGN(sqlite::Statement statement, sqlite::Statement::Prepare(db, sql));
  ARBORA_TRY_ASSIGN(const bool row, statement.Step());
  return row ? statement.Int(0) : 0;
}

Status TooNew(int64_t version) {
  return sqlite::Failure("the file has schema version " + std::to_string(version) +
                         ", newer than this program's " + std::to_string(Registry::kSchemaVersion));
}

}  // namespace

Status EnsureSchema(sqlite3* db) {
  static_assert(Registry::kSchemaVersion == 1, "kCreateTables sets user_version");
  // The common case, an existing registry, needs no write lock.
  ARBORA_TRY_ASSIGN(const int64_t version, SingleInt(db, "PRAGMA user_version"));
  if (version == Registry::kSchemaVersion) return Status();
  if (version > Registry::kSchemaVersion) return TooNew(version);
  return sqlite::InWriteTransaction(db, [&]() -> Status {
    // Another process may have created the tables while this one waited.
    ARBORA_TRY_ASSIGN(const int64_t now, SingleInt(db, "PRAGMA user_version"));
    if (now == Registry::kSchemaVersion) return Status();
    if (now > Registry::kSchemaVersion) return TooNew(now);
    ARBORA_TRY_ASSIGN(const int64_t objects, SingleInt(db, "SELECT count(*) FROM sqlite_schema"));
    if (now != 0 || objects != 0) {
      return sqlite::Failure("the file is an SQLite database but not a registry");
    }
    return sqlite::Exec(db, kCreateTables);
  });
}

}  // namespace arbora::automation::registry_internal
