#pragma once

// Internal: values across the SQLite boundary.
//
// Column to Variant: integer -> Long when it fits in 32 bits, else Double;
// real -> Double; text -> String; NULL -> Null; blob -> String of one
// character per byte.
// Variant to parameter: Empty and Null -> NULL; Boolean -> 1 or 0;
// Integer and Long -> integer; Double -> real; String -> text; an object ->
// its default value.

#include <sqlite3.h>

#include <cstdint>

#include "Automation/status.h"
#include "Automation/variant.h"

namespace arbora::adodb {

automation::Variant ColumnValue(sqlite3_stmt* stmt, int column);

// The DataType a column reports: from its declared type by SQLite's
// affinity rules (INT -> adInteger; CHAR, CLOB, TEXT -> adVarWChar; BLOB ->
// adLongVarBinary; REAL, FLOA, DOUB and any other declared type ->
// adDouble); a column with no declared type (an expression) takes the type
// of `sample`, its first value that is not Null (adVarWChar when all are).
int32_t ColumnType(sqlite3_stmt* stmt, int column, const automation::Variant* sample);

// Binds `value` to placeholder `index` (from 1). Errors: type mismatch for
// a value with no SQL form (an Error value, an object without a default
// value); SQLite's bind failure.
automation::Status BindValue(sqlite3_stmt* stmt, int index, const automation::Variant& value);

}  // namespace arbora::adodb
