#pragma once

// The registry: which server library provides each creatable class, and
// which type libraries are installed. A per-user SQLite database file that
// tools write (registration) and hosts read (object creation).
//
// What a registration records is owned by the library file it names:
// unregistering that path removes exactly those records. A later
// registration that uses an identity already recorded for another library
// (the same class identifier, prog id, or type library identifier, version
// and locale) takes it over, so reinstalling a library elsewhere needs no
// cleanup first; the earlier library then keeps only what it alone defines.
//
// Each change is one transaction: another process sees all of it or none of
// it, and a crash mid-way leaves the database as before. Processes that
// write at once queue on a lock (for up to kBusyTimeoutMs each) instead of
// failing.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Automation/guid.h"
#include "Automation/server_library.h"
#include "Automation/status.h"
#include "Automation/text.h"

struct sqlite3;

namespace arbora::automation {

// ---- Where the registry lives: a process-wide, thread-safe setting ----

// Sets the registry file used from now on by this process (tools'
// --registry FILE). An empty path removes the setting.
void SetRegistryLocation(std::string path);

// The registry file in force: the setting if there is one, else the
// environment variable ARBORA_REGISTRY when not empty, else
// $XDG_DATA_HOME/arbora/registry.db when XDG_DATA_HOME is an absolute path,
// else ~/.local/share/arbora/registry.db. Fails only when the per-user
// default is needed and no home folder can be found.
ErrorOr<std::string> RegistryLocation();

// ---- The database ----

// Where one registered class comes from.
struct ClassRegistration {
  std::string library_path;  // absolute
  std::string threading_model;
};

// One registered type library.
struct TypeLibraryRegistration {
  std::string library_path;  // absolute: the server library that describes it
  std::string name;
  Guid libid;
  Version version;
};

// One open registry database. A Registry is used by one thread at a time;
// separate Registry objects (in one process or several) may work on the same
// file at once.
class Registry {
 public:
  static constexpr int kBusyTimeoutMs = 10000;
  // The layout of the tables, stored in the file's user_version.
  static constexpr int kSchemaVersion = 1;

  // Opens the database at `path`, creating the file and its tables when
  // missing. Fails for a file that cannot be opened or created, a file that
  // is not a registry, or one written by a newer schema.
  static ErrorOr<std::unique_ptr<Registry>> Open(const std::string& path);
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;
  ~Registry();

  // Records `library` as provided by the file at `library_path` (absolute):
  // the type library with its references, and each class that has a prog id
  // with its default interface and the interface's aliases. Replaces what
  // an earlier registration of the same path recorded. Fails, recording
  // nothing, for a relative path, a class with a prog id but no table, a
  // malformed prog id, or one class identifier or prog id given twice.
  Status Register(const TypeLibraryRecord& library, std::string_view library_path);

  // Removes everything recorded for the file at `library_path`. Removing a
  // path that holds no records succeeds and changes nothing.
  Status Unregister(std::string_view library_path);

  // The class with prog id `prog_id`, compared without regard to ASCII letter
  // case; else the invalid-class-string error.
  ErrorOr<Guid> FindProgId(StringView prog_id);

  // Where class `clsid` comes from; else the class-not-registered error.
  ErrorOr<ClassRegistration> FindClass(const Guid& clsid);

  // The type library named `name` (compared without regard to ASCII letter
  // case), or with identifier `libid`. With a `version`, the highest
  // registered version of that major version whose minor version is at
  // least the one asked for; without, the highest version registered. Of
  // several locales, the lowest (the neutral one when registered). Else the
  // library-not-registered error.
  ErrorOr<TypeLibraryRegistration> FindTypeLibrary(std::string_view name,
                                                   std::optional<Version> version);
  ErrorOr<TypeLibraryRegistration> FindTypeLibrary(const Guid& libid,
                                                   std::optional<Version> version);

 private:
  Registry(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
  // A failure of step `what` on this file: the file, the step and SQLite's
  // message in one description.
  Status Explain(std::string_view what, const Status& failure) const;
  // Both lookups: `key_condition` tests the row against parameter ?1.
  ErrorOr<TypeLibraryRegistration> FindTypeLibraryWhere(std::string_view key_condition,
                                                        std::string_view key,
                                                        std::optional<Version> version);

  sqlite3* db_;  // owned; closed by the destructor
  std::string path_;
};

// Opens the registry at RegistryLocation(), creating the per-user default
// folder when that is the location in force.
ErrorOr<std::unique_ptr<Registry>> OpenRegistry();

}  // namespace arbora::automation
