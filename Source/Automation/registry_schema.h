#pragma once

// Internal: the registry's tables, and bringing a database file up to them.

#include <sqlite3.h>

#include "Automation/status.h"

namespace arbora::automation::registry_internal {

// Creates the tables in a new (empty) database and checks the schema
// version of an existing one. Safe when several processes open a new file
// at once: the first to take the write lock creates, the others find it
// done.
Status EnsureSchema(sqlite3* db);

}  // namespace arbora::automation::registry_internal
