#pragma once

// Parameter and Parameters: the values a Command binds to its statement's
// placeholders, in the collection's order. Values are bound, never written
// into SQL text. Used on one thread; nothing is locked.

#include <optional>
#include <vector>

#include "Automation/dispatch_object.h"
#include "Automation/dispatch_table.h"
#include "Automation/enumerator.h"
#include "Components/ADODB/interfaces.h"
#include "Components/ADODB/module.h"

namespace arbora::adodb {

class ParameterObject final : public automation::DispatchObject<ParameterObject, IParameter> {
 public:
  static const automation::TableFor<ParameterObject>& Table();

  ParameterObject() = default;
  ParameterObject(automation::String name, int32_t type, int32_t direction, int32_t size,
                  automation::Variant value)
      : name_(std::move(name)),
        type_(type),
        direction_(direction),
        size_(size),
        value_(std::move(value)) {}

  const automation::String& name() const { return name_; }
  // The value to bind, converted to the parameter's Type: the integer
  // types to Long, the floating and decimal types to Double, the text types
  // to String, adBoolean to Boolean; Null and Empty stay as they are, and
  // any other type binds the value as it is. Errors: the conversion's.
  automation::ErrorOr<automation::Variant> BoundValue() const;
  automation::Status SetValue(const automation::Variant& value);

 private:
  automation::ErrorOr<automation::String> Name() const { return name_; }
  automation::Status SetName(const automation::String& name);
  automation::ErrorOr<automation::Variant> Value() const { return value_; }
  automation::ErrorOr<int32_t> Type() const { return type_; }
  automation::Status SetType(int32_t type);
  automation::ErrorOr<int32_t> Direction() const { return direction_; }
  automation::Status SetDirection(int32_t direction);
  automation::ErrorOr<int32_t> Size() const { return size_; }
  automation::Status SetSize(int32_t size);

  automation::String name_;
  int32_t type_ = 0;       // adEmpty
  int32_t direction_ = 1;  // adParamInput
  int32_t size_ = 0;
  automation::Variant value_;
  automation::ModuleLifetime lifetime_{LibraryModule()};
};

class ParametersObject final : public automation::DispatchObject<ParametersObject, IParameters> {
 public:
  static const automation::TableFor<ParametersObject>& Table();

  const std::vector<Ref<ParameterObject>>& items() const { return items_; }
  // A position from 0 or a name (ASCII case ignored). Errors: 3265.
  automation::ErrorOr<Ref<ParameterObject>> Item(const automation::Variant& index) const;

 private:
  automation::ErrorOr<int32_t> Count() const { return static_cast<int32_t>(items_.size()); }
  // Errors: 3001 for anything but a Parameter; 3367 when it is already in
  // the collection.
  automation::Status Append(automation::IDispatch* parameter);
  automation::Status Delete(const automation::Variant& index);
  // The provider describes no parameters. Errors: 3251.
  automation::Status Refresh();
  automation::ErrorOr<Ref<automation::IEnumVariant>> NewEnum() const;
  automation::ErrorOr<size_t> IndexOf(const automation::Variant& index) const;

  std::vector<Ref<ParameterObject>> items_;
  automation::ModuleLifetime lifetime_{LibraryModule()};
};

}  // namespace arbora::adodb
