#include "PageHost/objects/request_collections.h"

#include <utility>

#include "Automation/enumerator.h"
#include "Automation/errors.h"
#include "PageHost/objects/collection_key.h"

namespace arbora::host {

namespace {

using automation::ErrorOr;
using automation::IUnknown;
using automation::Presence;
using automation::Ref;
using automation::String;
using automation::TableBuilder;
using automation::TableFor;
using automation::Type;
using automation::Variant;

// Enumerators read the shared list in place instead of copying it.
class ValueSequence final : public automation::VariantSequence {
 public:
  ValueSequence(std::shared_ptr<const ParameterList> list, const Parameter* parameter)
      : list_(std::move(list)), parameter_(parameter) {}
  size_t Size() const override { return parameter_ ? parameter_->values.size() : 0; }
  Variant At(size_t index) const override { return Variant::Text(parameter_->values[index]); }

 private:
  std::shared_ptr<const ParameterList> list_;
  const Parameter* parameter_;
};

class NameSequence final : public automation::VariantSequence {
 public:
  explicit NameSequence(std::shared_ptr<const ParameterList> list) : list_(std::move(list)) {}
  size_t Size() const override { return list_->size(); }
  Variant At(size_t index) const override { return Variant::Text(list_->at(index).name); }

 private:
  std::shared_ptr<const ParameterList> list_;
};

}  // namespace

const TableFor<ValueListObject>& ValueListObject::Table() {
  static const TableFor<ValueListObject> table =
      TableBuilder<ValueListObject>({.name = "RequestValues",
                                     .interface_name = "IRequestValues",
                                     .version = {1, 0},
                                     .creatable = automation::Creatable::kNo})
          .Member("Item", automation::kDispIdValue, Type::Variant(),
                  {{"Index", Type::Variant(), Presence::kOptional}})
          .Get<&ValueListObject::Item>()
          .Member("Count", 1, Type::Long())
          .Get<&ValueListObject::Count>()
          .Member("_NewEnum", automation::kDispIdNewEnum, Type::Unknown())
          .Hidden()
          .Get<&ValueListObject::NewEnum>()
          .Build();
  return table;
}

ErrorOr<Variant> ValueListObject::Item(const Variant& index) {
  if (index.IsMissing()) {
    return Variant::Text(parameter_ ? JoinValues(*parameter_) : String());
  }
  const size_t count = parameter_ ? parameter_->values.size() : 0;
  ARBORA_TRY_ASSIGN(const size_t position, PositionIn(index, count));
  return Variant::Text(parameter_->values[position]);
}

ErrorOr<int32_t> ValueListObject::Count() {
  return static_cast<int32_t>(parameter_ ? parameter_->values.size() : 0);
}

ErrorOr<Ref<IUnknown>> ValueListObject::NewEnum() {
  return Ref<IUnknown>(
      automation::MakeEnumerator(std::make_shared<const ValueSequence>(list_, parameter_)));
}

const TableFor<ParameterCollectionObject>& ParameterCollectionObject::Table() {
  static const TableFor<ParameterCollectionObject> table =
      TableBuilder<ParameterCollectionObject>({.name = "RequestCollection",
                                               .interface_name = "IRequestCollection",
                                               .version = {1, 0},
                                               .creatable = automation::Creatable::kNo})
          .Member("Item", automation::kDispIdValue, Type::Variant(),
                  {{"Key", Type::Variant(), Presence::kOptional}})
          .Get<&ParameterCollectionObject::Item>()
          .Member("Count", 1, Type::Long())
          .Get<&ParameterCollectionObject::Count>()
          .Member("Key", 2, Type::String(), {{"Index", Type::Long()}})
          .Get<&ParameterCollectionObject::Key>()
          .Member("_NewEnum", automation::kDispIdNewEnum, Type::Unknown())
          .Hidden()
          .Get<&ParameterCollectionObject::NewEnum>()
          .Build();
  return table;
}

Ref<ValueListObject> ParameterCollectionObject::Values(automation::StringView name) const {
  return automation::MakeRef<ValueListObject>(list_, list_->Find(name));
}

ErrorOr<Variant> ParameterCollectionObject::Item(const Variant& key) {
  if (key.IsMissing()) return Variant::Text(text_);
  ARBORA_TRY_ASSIGN(const Variant plain, automation::ToPlainValue(key));
  if (IsPositionKey(plain)) {
    ARBORA_TRY_ASSIGN(const size_t position, PositionIn(plain, list_->size()));
    return Variant::Object(automation::MakeRef<ValueListObject>(list_, &list_->at(position)));
  }
  ARBORA_TRY_ASSIGN(const String name, automation::ToString(plain));
  return Variant::Object(Values(name));
}

ErrorOr<int32_t> ParameterCollectionObject::Count() { return static_cast<int32_t>(list_->size()); }

ErrorOr<String> ParameterCollectionObject::Key(int32_t index) {
  ARBORA_TRY_ASSIGN(const size_t position, PositionIn(index, list_->size()));
  return list_->at(position).name;
}

ErrorOr<Ref<IUnknown>> ParameterCollectionObject::NewEnum() {
  return Ref<IUnknown>(automation::MakeEnumerator(std::make_shared<const NameSequence>(list_)));
}

}  // namespace arbora::host
