#include "Components/ADODB/parameters_object.h"

#include <algorithm>

#include "Automation/enumerator.h"
#include "Base/ascii.h"
#include "Components/ADODB/ado_errors.h"
#include "Components/ADODB/constants.h"

namespace arbora::adodb {

using automation::ErrorOr;
using automation::IDispatch;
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

ErrorOr<Variant> ParameterObject::BoundValue() const {
  const Variant& v = value_;
  if (v.IsNull() || v.IsEmpty()) return v;
  switch (type_) {
    case adSmallInt:
    case adInteger:
    case adTinyInt:
    case adUnsignedTinyInt: {
      ARBORA_TRY_ASSIGN(const int32_t n, automation::ToLong(v));
      return Variant::Long(n);
    }
    case adBigInt:
    case adSingle:
    case adDouble:
    case adCurrency:
    case adDecimal:
    case adNumeric: {
      ARBORA_TRY_ASSIGN(const double d, automation::ToDouble(v));
      return Variant::Double(d);
    }
    case adBSTR:
    case adChar:
    case adWChar:
    case adVarChar:
    case adLongVarChar:
    case adVarWChar:
    case adLongVarWChar: {
      ARBORA_TRY_ASSIGN(String text, automation::ToString(v));
      return Variant::Text(std::move(text));
    }
    case adBoolean: {
      ARBORA_TRY_ASSIGN(const int16_t b, automation::ToBoolean(v));
      return Variant::Boolean(b);
    }
    default:
      return v;
  }
}

Status ParameterObject::SetName(const String& name) {
  name_ = name;
  return Status();
}

Status ParameterObject::SetValue(const Variant& value) {
  value_ = value;
  return Status();
}

Status ParameterObject::SetType(int32_t type) {
  type_ = type;
  return Status();
}

Status ParameterObject::SetDirection(int32_t direction) {
  if (direction < adParamUnknown || direction > adParamReturnValue) {
    return errors::Make(errors::Number::kInvalidArgument, errors::kParameter);
  }
  direction_ = direction;
  return Status();
}

Status ParameterObject::SetSize(int32_t size) {
  if (size < 0) return errors::Make(errors::Number::kInvalidArgument, errors::kParameter);
  size_ = size;
  return Status();
}

const TableFor<ParameterObject>& ParameterObject::Table() {
  static const TableFor<ParameterObject> table =
      TableBuilder<ParameterObject>(
          {.name = "Parameter", .interface_name = "_Parameter", .version = {2, 8}})
          .Member("Value", automation::kDispIdValue, T::Variant())
          .Get<&ParameterObject::Value>()
          .Let<&ParameterObject::SetValue>()
          .Member("Name", 1, T::String())
          .Get<&ParameterObject::Name>()
          .Let<&ParameterObject::SetName>()
          .Member("Type", 2, T::Enum("DataTypeEnum"))
          .Get<&ParameterObject::Type>()
          .Let<&ParameterObject::SetType>()
          .Member("Direction", 3, T::Enum("ParameterDirectionEnum"))
          .Get<&ParameterObject::Direction>()
          .Let<&ParameterObject::SetDirection>()
          .Member("Size", 6, T::Long())
          .Get<&ParameterObject::Size>()
          .Let<&ParameterObject::SetSize>()
          .Build();
  return table;
}

ErrorOr<size_t> ParametersObject::IndexOf(const Variant& given) const {
  ARBORA_TRY_ASSIGN(const Variant index, automation::ToPlainValue(given));
  const Status not_found = errors::Make(errors::Number::kItemNotFound, errors::kParameters);
  if (index.type() == VarType::kString) {
    for (size_t i = 0; i < items_.size(); ++i) {
      if (base::EqualsIgnoringAsciiCase(items_[i]->name(), index.text())) return i;
    }
    return not_found;
  }
  ARBORA_TRY_ASSIGN(const int32_t position, automation::ToLong(index));
  if (position < 0 || static_cast<size_t>(position) >= items_.size()) return not_found;
  return static_cast<size_t>(position);
}

ErrorOr<Ref<ParameterObject>> ParametersObject::Item(const Variant& index) const {
  ARBORA_TRY_ASSIGN(const size_t i, IndexOf(index));
  return items_[i];
}

Status ParametersObject::Append(IDispatch* object) {
  if (object == nullptr) return errors::Make(errors::Number::kInvalidArgument, errors::kParameters);
  auto parameter = automation::QueryAs<IParameter>(*object);
  if (!parameter.ok()) return errors::Make(errors::Number::kInvalidArgument, errors::kParameters);
  Ref<ParameterObject> item(static_cast<ParameterObject*>(parameter->get()));
  if (std::find(items_.begin(), items_.end(), item) != items_.end()) {
    return errors::Make(errors::Number::kObjectInCollection, errors::kParameters);
  }
  items_.push_back(std::move(item));
  return Status();
}

Status ParametersObject::Delete(const Variant& index) {
  ARBORA_TRY_ASSIGN(const size_t i, IndexOf(index));
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
  return Status();
}

Status ParametersObject::Refresh() {
  return errors::Make(errors::Number::kFeatureNotAvailable, errors::kParameters);
}

ErrorOr<Ref<automation::IEnumVariant>> ParametersObject::NewEnum() const {
  std::vector<Variant> values;
  values.reserve(items_.size());
  for (const Ref<ParameterObject>& item : items_) {
    values.push_back(Variant::Object(Ref<IDispatch>(item)));
  }
  return automation::MakeEnumerator(std::move(values));
}

const TableFor<ParametersObject>& ParametersObject::Table() {
  const Param index{"Index", T::Variant(), Presence::kRequired, Passing::kByValue};
  static const TableFor<ParametersObject> table =
      TableBuilder<ParametersObject>(
          {.name = "Parameters", .interface_name = "Parameters", .version = {2, 8}})
          .Member("Count", 1, T::Long())
          .Get<&ParametersObject::Count>()
          .Member("Item", automation::kDispIdValue, T::Interface("_Parameter"), {index})
          .Get<&ParametersObject::Item>()
          .Member("Append", 0x60030000, T::None(), {{"Object", T::Object()}})
          .Method<&ParametersObject::Append>()
          .Member("Delete", 0x60030001, T::None(), {index})
          .Method<&ParametersObject::Delete>()
          .Member("Refresh", 2, T::None())
          .Method<&ParametersObject::Refresh>()
          .Member("_NewEnum", automation::kDispIdNewEnum, T::Unknown())
          .Hidden()
          .Get<&ParametersObject::NewEnum>()
          .Build();
  return table;
}

}  // namespace arbora::adodb
