#pragma once

// Connection strings: `key=value` pairs separated by `;`, keys compared
// without regard to ASCII case and blanks around keys and values ignored; a
// value in double or single quotes may hold `;` and `=`, its quote doubled
// to stand for itself. The one provider served is SQLite:
//   Provider=SQLite;Data Source=C:\site\data\site.db
// Keys other than Provider and Data Source are ignored.

#include <string>

#include "Automation/status.h"
#include "Automation/text.h"

namespace arbora::adodb {

// The database file a connection string names (UTF-8), as written:
// relative names are the process's working folder's. Errors: 3706 (source
// ADODB.Connection) when Provider is missing or is not SQLite; the
// provider's unspecified error when Data Source is missing or empty, or the
// text is not a list of pairs.
automation::ErrorOr<std::string> DataSourceOf(automation::StringView connection_string);

}  // namespace arbora::adodb
