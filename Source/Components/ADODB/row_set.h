#pragma once

// The rows a query gave, held in memory: what a Recordset moves over.
// Immutable once made, and shared by the recordset and the Field objects
// taken from it, so a Field outlives neither its values nor its name.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Automation/text.h"
#include "Automation/variant.h"

namespace arbora::adodb {

struct FieldInfo {
  automation::String name;
  int32_t type = 0;  // a DataType (constants.h)
};

struct RowSet {
  std::vector<FieldInfo> fields;  // at least one
  // Invariant: row after row, fields.size() values each.
  std::vector<automation::Variant> values;

  size_t RowCount() const { return values.size() / fields.size(); }
  // REQUIRES: row < RowCount(), field < fields.size().
  const automation::Variant& At(size_t row, size_t field) const {
    assert(row < RowCount() && field < fields.size());
    return values[row * fields.size() + field];
  }
};

}  // namespace arbora::adodb
