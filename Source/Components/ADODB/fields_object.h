#pragma once

// Fields and Field: a Recordset's columns. Both read the recordset's
// cursor, so a Field taken once gives the current record's value after
// every move. Made only by a Recordset. Used on one thread; nothing is
// locked.

#include <memory>

#include "Automation/dispatch_object.h"
#include "Automation/dispatch_table.h"
#include "Automation/enumerator.h"
#include "Components/ADODB/cursor.h"
#include "Components/ADODB/interfaces.h"
#include "Components/ADODB/module.h"

namespace arbora::adodb {

// The position of the field `index` names in `rows`: a position from 0 or
// a name, compared without regard to ASCII case. Errors: 3265 (raised by
// `source`) when it names no field; type mismatch for an index that is
// neither.
automation::ErrorOr<size_t> FieldIndex(const RowSet& rows, const automation::Variant& index,
                                       automation::StringView source);

class FieldObject final : public automation::DispatchObject<FieldObject, IField> {
 public:
  static const automation::TableFor<FieldObject>& Table();
  // REQUIRES: index < cursor->rows->fields.size().
  FieldObject(std::shared_ptr<const Cursor> cursor, size_t index)
      : cursor_(std::move(cursor)), index_(index) {}

 private:
  // Errors: 3704 when the recordset was closed since, 3021 at BOF/EOF.
  automation::ErrorOr<automation::Variant> Value() const;
  automation::ErrorOr<automation::String> Name() const;
  automation::ErrorOr<int32_t> Type() const;

  std::shared_ptr<const Cursor> cursor_;
  // The field's rows: the recordset's when the field was taken, kept so
  // that its name and type stay readable after the recordset moves on to
  // other rows or closes.
  std::shared_ptr<const RowSet> rows_ = cursor_->rows;
  size_t index_;
  automation::ModuleLifetime lifetime_{LibraryModule()};
};

class FieldsObject final : public automation::DispatchObject<FieldsObject, IFields> {
 public:
  static const automation::TableFor<FieldsObject>& Table();
  explicit FieldsObject(std::shared_ptr<const Cursor> cursor) : cursor_(std::move(cursor)) {}

  // The field at `index`: a position from 0 or a name, compared without
  // regard to ASCII case. Errors: 3265 when it names no field (or the
  // recordset is closed); type mismatch for an index that is neither.
  automation::ErrorOr<Ref<FieldObject>> Item(const automation::Variant& index) const;

 private:
  // 0 while the recordset is closed.
  automation::ErrorOr<int32_t> Count() const;
  automation::ErrorOr<Ref<automation::IEnumVariant>> NewEnum() const;

  std::shared_ptr<const Cursor> cursor_;
  automation::ModuleLifetime lifetime_{LibraryModule()};
};

}  // namespace arbora::adodb
