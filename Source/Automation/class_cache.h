#pragma once

// Internal: the registry's answer for each class CreateObject is asked for,
// kept for the process, so that creating another object of a class needs no
// registry lookup while the registry stays as it was.

#include "Automation/guid.h"
#include "Automation/server_loader.h"
#include "Automation/status.h"
#include "Automation/text.h"

namespace arbora::automation::registry_internal {

struct CreatableClass {
  Guid clsid;
  const LoadedServer* server;  // never null; the process's record (LoadServerLibraryRecord)
};

// The class `class_name` names, as CreateObject takes it, and its server
// library, loaded. From the process's cache when the registry in force
// (location and file) has not changed since the answer was read from it;
// else read from the registry, the library loaded, and the answer kept.
// A failure is never kept: a name that fails is looked up again next time.
// Errors: CreateObject's, up to and including loading the library.
// Thread-safe: all threads share the cache; a hit allocates nothing and
// takes only a shared lock, at the cost of a stat and a read of the file's
// header (see StampRegistry).
ErrorOr<CreatableClass> FindCreatableClass(StringView class_name);

}  // namespace arbora::automation::registry_internal
