#pragma once

// Internal: values across the SQLite boundary.
//
// Column to Variant: integer -> Long when it fits in 32 bits, else Double;
// real -> Double; text -> String; NULL -> Null; blob -> an array of Bytes.
// Variant to parameter: Empty and Null -> NULL; Boolean -> 1 or 0; Byte,
// Integer and Long -> integer; Single, Double and Currency -> real; String
// -> text; Date -> text "YYYY-MM-DD HH:MM:SS" (the form SQLite's date
// functions read); an array of Bytes -> blob; an object -> its default
// value.

#include <sqlite3.h>

#include <cstdint>
#include <string>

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

// A Date as "YYYY-MM-DD HH:MM:SS", to the second.
std::string DateTimeText(double date);

// Binds `value` to placeholder `index` (from 1). Errors: type mismatch for
// a value with no SQL form (an Error value, an object without a default
// value); SQLite's bind failure.
automation::Status BindValue(sqlite3_stmt* stmt, int index, const automation::Variant& value);

}  // namespace arbora::adodb
