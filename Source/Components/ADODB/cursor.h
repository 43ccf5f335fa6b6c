#pragma once

// Internal: the position of a Recordset in its rows, shared with the
// Fields and Field objects taken from it, which read the current record
// and so follow every move. Used on one thread.

#include <cstdint>
#include <memory>

#include "Automation/status.h"
#include "Automation/variant.h"
#include "Components/ADODB/ado_errors.h"
#include "Components/ADODB/row_set.h"

namespace arbora::adodb {

struct Cursor {
  // Null while the recordset is closed.
  std::shared_ptr<const RowSet> rows;
  // Invariant: -1 (before the first record, BOF), a record's index, or
  // RowCount() (after the last, EOF). With no rows both BOF and EOF hold.
  int64_t position = 0;

  bool open() const { return rows != nullptr; }
  int64_t count() const { return rows ? static_cast<int64_t>(rows->RowCount()) : 0; }
  bool bof() const { return position < 0 || count() == 0; }
  bool eof() const { return position >= count(); }

  // Errors: 3704 while closed, raised by `source`.
  automation::Status RequireOpen(automation::StringView source) const {
    if (!open()) return errors::Make(errors::Number::kObjectClosed, source);
    return automation::Status();
  }
  // Errors: 3704 while closed; 3021 at BOF or EOF.
  automation::Status RequireRecord(automation::StringView source) const {
    ARBORA_TRY(RequireOpen(source));
    if (bof() || eof()) return errors::Make(errors::Number::kNoCurrentRecord, source);
    return automation::Status();
  }
};

}  // namespace arbora::adodb
