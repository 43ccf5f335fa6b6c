#include "Components/ADODB/fields_object.h"

#include "Automation/enumerator.h"
#include "Base/ascii.h"

namespace arbora::adodb {

using automation::ErrorOr;
using automation::Param;
using automation::Passing;
using automation::Presence;
using automation::Status;
using automation::String;
using automation::TableBuilder;
using automation::TableFor;
using automation::Variant;
using automation::VarType;
using T = automation::Type;

namespace {

// The fields of one row set, handed out as Field objects only when the
// enumerator reaches them.
class FieldSequence final : public automation::VariantSequence {
 public:
  explicit FieldSequence(std::shared_ptr<const Cursor> cursor)
      : cursor_(std::move(cursor)), size_(cursor_->open() ? cursor_->rows->fields.size() : 0) {}
  size_t Size() const override { return size_; }
  Variant At(size_t index) const override {
    return Variant::Object(automation::MakeRef<FieldObject>(cursor_, index));
  }

 private:
  std::shared_ptr<const Cursor> cursor_;
  size_t size_;
};

}  // namespace

ErrorOr<Variant> FieldObject::Value() const {
  if (cursor_->rows != rows_) return errors::Make(errors::Number::kObjectClosed, errors::kField);
  ARBORA_TRY(cursor_->RequireRecord(errors::kField));
  return rows_->At(static_cast<size_t>(cursor_->position), index_);
}

ErrorOr<String> FieldObject::Name() const { return rows_->fields[index_].name; }

ErrorOr<int32_t> FieldObject::Type() const { return rows_->fields[index_].type; }

const TableFor<FieldObject>& FieldObject::Table() {
  static const TableFor<FieldObject> table =
      TableBuilder<FieldObject>({.name = "Field", .interface_name = "Field", .version = {2, 8}})
          .Member("Value", automation::kDispIdValue, T::Variant())
          .Get<&FieldObject::Value>()
          .Member("Name", 0x44C, T::String())
          .Get<&FieldObject::Name>()
          .Member("Type", 0x44E, T::Enum("DataTypeEnum"))
          .Get<&FieldObject::Type>()
          .Build();
  return table;
}

ErrorOr<size_t> FieldIndex(const RowSet& rows, const Variant& given,
                           automation::StringView source) {
  ARBORA_TRY_ASSIGN(const Variant index, automation::ToPlainValue(given));
  const std::vector<FieldInfo>& fields = rows.fields;
  if (index.type() == VarType::kString) {
    for (size_t i = 0; i < fields.size(); ++i) {
      if (base::EqualsIgnoringAsciiCase(fields[i].name, index.text())) return i;
    }
    return errors::Make(errors::Number::kItemNotFound, source);
  }
  ARBORA_TRY_ASSIGN(const int32_t position, automation::ToLong(index));
  if (position < 0 || static_cast<size_t>(position) >= fields.size()) {
    return errors::Make(errors::Number::kItemNotFound, source);
  }
  return static_cast<size_t>(position);
}

ErrorOr<Ref<FieldObject>> FieldsObject::Item(const Variant& index) const {
  if (!cursor_->open()) return errors::Make(errors::Number::kItemNotFound, errors::kFields);
  ARBORA_TRY_ASSIGN(const size_t i, FieldIndex(*cursor_->rows, index, errors::kFields));
  return automation::MakeRef<FieldObject>(cursor_, i);
}

ErrorOr<int32_t> FieldsObject::Count() const {
  return cursor_->open() ? static_cast<int32_t>(cursor_->rows->fields.size()) : 0;
}

ErrorOr<Ref<automation::IEnumVariant>> FieldsObject::NewEnum() const {
  return automation::MakeEnumerator(std::make_shared<FieldSequence>(cursor_));
}

const TableFor<FieldsObject>& FieldsObject::Table() {
  static const TableFor<FieldsObject> table =
      TableBuilder<FieldsObject>({.name = "Fields", .interface_name = "Fields", .version = {2, 8}})
          .Member("Count", 1, T::Long())
          .Get<&FieldsObject::Count>()
          .Member("Item", automation::kDispIdValue, T::Interface("Field"),
                  {{"Index", T::Variant(), Presence::kRequired, Passing::kByValue}})
          .Get<&FieldsObject::Item>()
          .Member("_NewEnum", automation::kDispIdNewEnum, T::Unknown())
          .Hidden()
          .Get<&FieldsObject::NewEnum>()
          .Build();
  return table;
}

}  // namespace arbora::adodb
