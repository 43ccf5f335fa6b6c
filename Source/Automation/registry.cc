/*
 * Stores type libraries and classes in an SQLite file and looks them up again. Open prepares the
 * connection and returns a Registry that owns it. Register checks the whole record, then in one
 * write transaction erases what the same path wrote before, writes the new rows and takes over
 * identities that other libraries held. The Find methods query inside a local lambda, so that
 * database failures come back through Explain with the file and the action named, while a missing
 * row gets an error of its own.
 */
#include "Automation/registry.h"

#include <optional>
#include <set>
#include <string>

#include "Automation/registry_errors.h"
#include "Automation/registry_schema.h"
#include "Automation/sqlite_util.h"
#include "Base/ascii.h"

namespace arbora::automation {

namespace {

using sqlite::Statement;

// Letters, digits, '.' and '_', at most 39 characters, starting with a
// letter: what every platform client accepts. A leading '{' in particular
// would read as a class identifier.
bool IsValidProgId(std::string_view id) {
  // Emptiness is tested first because id[0] is read in the same condition. "Demo.Chart.1" passes;
  // "1Demo", "Demo-Chart" and a name of 40 characters do not.
  if (id.empty() || id.size() > 39 || !base::IsAsciiAlpha(id[0])) return false;
  for (char c : id) {
    if (!base::IsAsciiAlnum(c) && c != '.' && c != '_') return false;
  }
  return true;
}

// Everything wrong with a record is found before the transaction starts,
// so a rejected registration never touches the file.
Status CheckRecord(const TypeLibraryRecord& library, std::string_view library_path) {
  // The path is the library's key in the database, and a relative one would mean a different file
  // in each working directory.
  if (library_path.empty() || library_path.front() != '/') {
    return errors::Fail(u"Registry: the library path must be absolute: " + FromUtf8(library_path));
  }
  std::set<Guid> clsids;
  std::set<std::string> prog_ids;
  for (const ClassRecord& c : library.classes) {
    // Register does not store a class without a prog id, so the remaining checks do not apply to
    // it, not even the one for a table.
    if (c.prog_id.empty()) continue;
    if (!IsValidProgId(c.prog_id)) return errors::InvalidClassString(FromUtf8(c.prog_id));
    // WriteClass dereferences the table without a test of its own.
    if (!c.table) {
      return errors::Fail(u"Registry: class " + FromUtf8(c.prog_id) + u" has no table");
    }
    // WriteClass deletes a row with the same identifier before it inserts, so a duplicate within
    // one record would silently replace the earlier class.
    if (!clsids.insert(c.clsid).second) {
      return errors::Fail(u"Registry: class identifier given twice: " +
                          FromUtf8(ToString(c.clsid)));
    }
    // Lower-casing matches the column's case-blind comparison: "Demo.Chart" and "demo.chart" would
    // displace each other when written.
    if (!prog_ids.insert(base::ToLowerAscii(c.prog_id)).second) {
      return errors::Fail(u"Registry: prog id given twice: " + FromUtf8(c.prog_id));
    }
  }
  return Status();
}

// Returns the id of the path's row, adding the row if there is none. The id is selected rather
// than taken from the last insert, because an insert that ends in DO NOTHING leaves SQLite's last
// rowid as it was.
ErrorOr<int64_t> LibraryId(sqlite3* db, std::string_view path) {
  ARBORA_TRY_ASSIGN(Statement insert, Statement::Prepare(db,
                                                         "INSERT INTO libraries(path) VALUES (?1) "
                                                         "ON CONFLICT(path) DO NOTHING"));
  ARBORA_TRY(insert.Bind(1, path).Run());
  ARBORA_TRY_ASSIGN(Statement select,
                    Statement::Prepare(db, "SELECT id FROM libraries WHERE path = ?1"));
  ARBORA_TRY_ASSIGN(const bool row, select.Bind(1, path).Step());
  if (!row) return sqlite::Failure("the library row vanished");
  return select.Int(0);
}

// The identity is libid, major, minor and locale together, so writing version 1.0 replaces another
// library's 1.0 in that locale but leaves its 1.1 alone. Must run inside the caller's transaction,
// since the delete and the inserts belong together.
Status WriteTypeLibrary(sqlite3* db, int64_t library_id, const TypeLibraryRecord& library) {
  const std::string libid = ToString(library.libid);
  // Taking over the identity from whichever library held it.
  ARBORA_TRY_ASSIGN(Statement drop,
                    Statement::Prepare(db,
                                       "DELETE FROM type_libraries WHERE libid = ?1 AND "
                                       "version_major = ?2 AND version_minor = ?3 AND "
                                       "locale = ?4"));
  ARBORA_TRY(drop.Bind(1, libid)
                 .Bind(2, library.version.major)
                 .Bind(3, library.version.minor)
                 .Bind(4, library.locale)
                 .Run());
  ARBORA_TRY_ASSIGN(Statement insert,
                    Statement::Prepare(db,
                                       "INSERT INTO type_libraries(library_id, libid, name, "
                                       "version_major, version_minor, locale) "
                                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
  ARBORA_TRY(insert.Bind(1, library_id)
                 .Bind(2, libid)
                 .Bind(3, library.name)
                 .Bind(4, library.version.major)
                 .Bind(5, library.version.minor)
                 .Bind(6, library.locale)
                 .Run());
  // This must be read before the references are inserted, because each successful insert on the
  // connection changes it.
  const int64_t type_library_id = sqlite3_last_insert_rowid(db);
  ARBORA_TRY_ASSIGN(Statement reference,
                    Statement::Prepare(db,
                                       "INSERT INTO type_library_references(type_library_id, "
                                       "position, name, version_major, version_minor, file) "
                                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
  // Positions count from 0 and preserve the order of the references in the record.
  int64_t position = 0;
  for (const ReferencedLibrary& r : library.references) {
    ARBORA_TRY(reference.Bind(1, type_library_id)
                   .Bind(2, position++)
                   .Bind(3, r.name)
                   .Bind(4, r.version.major)
                   .Bind(5, r.version.minor)
                   .Bind(6, r.file)
                   .Run());
    // SQLite refuses new bindings on a statement that has run until it is reset, so this readies
    // it for the next pass.
    reference.Reset();
  }
  return Status();
}

Status WriteClass(sqlite3* db, int64_t library_id, const ClassRecord& c) {
  const ClassInfo& info = c.table->info();
  const std::string clsid = ToString(c.clsid);
  // One delete can remove two rows. If A is stored as "Demo.Chart" and B as "Demo.Graph", writing
  // A as "Demo.Graph" drops both, whichever libraries own them.
  ARBORA_TRY_ASSIGN(Statement drop,
                    Statement::Prepare(db, "DELETE FROM classes WHERE clsid = ?1 OR prog_id = ?2"));
  ARBORA_TRY(drop.Bind(1, clsid).Bind(2, c.prog_id).Run());
  ARBORA_TRY_ASSIGN(Statement insert,
                    Statement::Prepare(db,
                                       "INSERT INTO classes(clsid, library_id, name, "
                                       "version_major, version_minor, prog_id, "
                                       "threading_model) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
  ARBORA_TRY(insert.Bind(1, clsid)
                 .Bind(2, library_id)
                 .Bind(3, info.name)
                 .Bind(4, info.version.major)
                 .Bind(5, info.version.minor)
                 .Bind(6, c.prog_id)
                 .Bind(7, c.threading_model)
                 .Run());
  // An alias equal to the default identifier (or given twice) adds nothing.
  ARBORA_TRY_ASSIGN(Statement interface,
                    Statement::Prepare(db,
                                       "INSERT INTO class_interfaces(clsid, iid, name, role) "
                                       "VALUES (?1, ?2, ?3, ?4) ON CONFLICT DO NOTHING"));
  // The default row goes in before the aliases, so when an alias repeats its identifier, the alias
  // is skipped and the role "default" stays.
  ARBORA_TRY(interface.Bind(1, clsid)
                 .Bind(2, ToString(info.iid))
                 .Bind(3, info.interface_name)
                 .Bind(4, "default")
                 .Run());
  for (const Guid& alias : c.interface_aliases) {
    // The reset comes first here because the default row has already used the statement.
    interface.Reset();
    ARBORA_TRY(interface.Bind(1, clsid)
                   .Bind(2, ToString(alias))
                   .Bind(3, info.interface_name)
                   .Bind(4, "alias")
                   .Run());
  }
  return Status();
}

}  // namespace

ErrorOr<std::unique_ptr<Registry>> Registry::Open(const std::string& path) {
  sqlite3* db = nullptr;
  // A missing file is created, but a missing folder is not and makes the call fail.
  const int rc =
      sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // Owns the handle from here on, even when opening failed: SQLite hands
  // back a handle to close in that case too.
  std::unique_ptr<Registry> registry(new Registry(db, path));
  // The failure is worded from the handle, so it has to be built while `registry` still keeps the
  // handle open; returning closes it.
  if (rc != SQLITE_OK) return registry->Explain("opening", sqlite::Failure(db));
  sqlite3_extended_result_codes(db, 1);
  // Set before the first statement runs, so that the schema work below also waits for a lock held
  // by another process.
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // The default rollback journal, not WAL: registrations are rare and tiny,
  // and the per-user file may sit in a home folder on a network file system,
  // where WAL's shared-memory index does not work. Readers wait out a
  // commit on the busy timeout like writers do.
  Status s = sqlite::Exec(db, "PRAGMA foreign_keys = ON");
  if (s.ok()) s = registry_internal::EnsureSchema(db);
  if (!s.ok()) return registry->Explain("opening", s);
  return registry;
}

// The handle may be null if SQLite could not allocate one; closing null does nothing.
Registry::~Registry() { sqlite3_close(db_); }

// Whatever went wrong, the caller gets a RegistryFailure: only the description of the original
// status is carried over, behind the file's path and the action.
Status Registry::Explain(std::string_view what, const Status& failure) const {
  return errors::RegistryFailure(path_ + ": " + std::string(what), ToUtf8(failure.description()));
}

// Errors from CheckRecord are returned as they are, database errors through Explain. If this
// library takes over everything that library A held, the final delete removes A's row as well.
// This library's own row stays, because WriteTypeLibrary has just given it an entry.
Status Registry::Register(const TypeLibraryRecord& library, std::string_view library_path) {
  ARBORA_TRY(CheckRecord(library, library_path));
  // Inside the lambda the ARBORA_TRY macros return from the lambda and not from Register, so each
  // failure reaches InWriteTransaction before it is explained.
  Status s = sqlite::InWriteTransaction(db_, [&]() -> Status {
    ARBORA_TRY_ASSIGN(const int64_t library_id, LibraryId(db_, library_path));
    // What an earlier registration of this same file wrote goes first, so
    // that a class the new version dropped does not linger.
    ARBORA_TRY_ASSIGN(Statement forget,
                      Statement::Prepare(db_, "DELETE FROM type_libraries WHERE library_id = ?1"));
    ARBORA_TRY(forget.Bind(1, library_id).Run());
    ARBORA_TRY_ASSIGN(Statement forget_classes,
                      Statement::Prepare(db_, "DELETE FROM classes WHERE library_id = ?1"));
    ARBORA_TRY(forget_classes.Bind(1, library_id).Run());
    ARBORA_TRY(WriteTypeLibrary(db_, library_id, library));
    for (const ClassRecord& c : library.classes) {
      // This skips the same classes that CheckRecord passed over, so the table is known to be
      // present for those written.
      if (!c.prog_id.empty()) ARBORA_TRY(WriteClass(db_, library_id, c));
    }
    // A library whose every record was taken over owns nothing any more.
    return sqlite::Exec(
        db_,
        "DELETE FROM libraries WHERE "
        "NOT EXISTS (SELECT 1 FROM type_libraries t WHERE t.library_id = libraries.id) "
        "AND NOT EXISTS (SELECT 1 FROM classes c WHERE c.library_id = libraries.id)");
  });
  if (!s.ok()) return Explain("registering " + std::string(library_path), s);
  return Status();
}

// The path is used as given, without normalising, so it should be spelled as it was for Register.
// A path that matches no row deletes nothing and still returns OK.
Status Registry::Unregister(std::string_view library_path) {
  Status s = sqlite::InWriteTransaction(db_, [&]() -> Status {
    ARBORA_TRY_ASSIGN(Statement forget,
                      Statement::Prepare(db_, "DELETE FROM libraries WHERE path = ?1"));
    return forget.Bind(1, library_path).Run();
  });
  if (!s.ok()) return Explain("unregistering " + std::string(library_path), s);
  return Status();
}

ErrorOr<Guid> Registry::FindProgId(StringView prog_id) {
  const std::string id = ToUtf8(prog_id);
  auto find = [&]() -> ErrorOr<std::string> {
    // The column's NOCASE collation makes this comparison case-blind.
    ARBORA_TRY_ASSIGN(Statement select,
                      Statement::Prepare(db_, "SELECT clsid FROM classes WHERE prog_id = ?1"));
    ARBORA_TRY_ASSIGN(const bool row, select.Bind(1, id).Step());
    // An empty string means that no row matched; a failed query travels separately in the ErrorOr.
    return row ? select.Text(0) : std::string();
  };
  ErrorOr<std::string> clsid = find();
  if (!clsid.ok()) return Explain("looking up " + id, clsid.status());
  if (clsid->empty()) return errors::InvalidClassString(prog_id);
  // Text that does not parse is reported as a registry failure and not as an unknown prog id,
  // since a row was found.
  std::optional<Guid> parsed = ParseGuid(*clsid);
  if (!parsed) return Explain("looking up " + id, sqlite::Failure("malformed class identifier"));
  return *parsed;
}

ErrorOr<ClassRegistration> Registry::FindClass(const Guid& clsid) {
  auto find = [&]() -> ErrorOr<std::optional<ClassRegistration>> {
    // The inner join finds a class only together with its library's row; without one the class
    // counts as not registered.
    ARBORA_TRY_ASSIGN(Statement select,
                      Statement::Prepare(db_,
                                         "SELECT l.path, c.threading_model FROM classes c "
                                         "JOIN libraries l ON l.id = c.library_id "
                                         "WHERE c.clsid = ?1"));
    ARBORA_TRY_ASSIGN(const bool row, select.Bind(1, ToString(clsid)).Step());
    if (!row) return std::optional<ClassRegistration>();
    return std::optional<ClassRegistration>(ClassRegistration{select.Text(0), select.Text(1)});
  };
  ErrorOr<std::optional<ClassRegistration>> found = find();
  if (!found.ok()) return Explain("looking up " + ToString(clsid), found.status());
  if (!*found) return errors::ClassNotRegistered(clsid);
  // The first value() unwraps the ErrorOr and the second the optional; both were tested above.
  return std::move(found).value().value();
}

ErrorOr<TypeLibraryRegistration> Registry::FindTypeLibrary(std::string_view name,
                                                           std::optional<Version> version) {
  return FindTypeLibraryWhere("t.name = ?1 COLLATE NOCASE", name, version);
}

ErrorOr<TypeLibraryRegistration> Registry::FindTypeLibrary(const Guid& libid,
                                                           std::optional<Version> version) {
  // Comparing text is enough here because WriteTypeLibrary stored the identifier through the same
  // ToString, upper-case and braced.
  return FindTypeLibraryWhere("t.libid = ?1", ToString(libid), version);
}

// `key_condition` is pasted into the SQL and must use ?1 for the key and no other parameter, as ?2
// and ?3 are taken by the version.
ErrorOr<TypeLibraryRegistration> Registry::FindTypeLibraryWhere(std::string_view key_condition,
                                                                std::string_view key,
                                                                std::optional<Version> version) {
  std::string what(key);
  if (version)
    what += " version " + std::to_string(version->major) + "." + std::to_string(version->minor);
  auto find = [&]() -> ErrorOr<std::optional<TypeLibraryRegistration>> {
    std::string sql =
        "SELECT l.path, t.name, t.libid, t.version_major, t.version_minor FROM type_libraries t "
        "JOIN libraries l ON l.id = t.library_id WHERE ";
    sql += key_condition;
    // A given version asks for the same major and at least that minor. With 1.1, 1.4, 1.5 and 2.0
    // stored, asking for 1.2 finds 1.5, and asking without a version finds 2.0. Among equal
    // versions the lowest locale wins.
    if (version) sql += " AND t.version_major = ?2 AND t.version_minor >= ?3";
    sql += " ORDER BY t.version_major DESC, t.version_minor DESC, t.locale ASC LIMIT 1";
    ARBORA_TRY_ASSIGN(Statement select, Statement::Prepare(db_, sql));
    select.Bind(1, key);
    // Bound under the same condition that added ?2 and ?3, since SQLite rejects an index the
    // statement does not have.
    if (version) select.Bind(2, version->major).Bind(3, version->minor);
    ARBORA_TRY_ASSIGN(const bool row, select.Step());
    if (!row) return std::optional<TypeLibraryRegistration>();
    std::optional<Guid> libid = ParseGuid(select.Text(2));
    if (!libid) return sqlite::Failure("malformed type library identifier");
    return std::optional<TypeLibraryRegistration>(TypeLibraryRegistration{
        select.Text(0), select.Text(1), *libid,
        Version{static_cast<uint16_t>(select.Int(3)), static_cast<uint16_t>(select.Int(4))}});
  };
  ErrorOr<std::optional<TypeLibraryRegistration>> found = find();
  if (!found.ok()) return Explain("looking up type library " + what, found.status());
  // The error names the key and, if one was given, the version, for example "Demo version 1.2".
  if (!*found) return errors::LibraryNotRegistered(what);
  return std::move(found).value().value();
}

}  // namespace arbora::automation
