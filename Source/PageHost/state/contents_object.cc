#include "PageHost/state/contents_object.h"

#include <memory>
#include <utility>

#include "Automation/enumerator.h"

namespace arbora::host {

namespace {

using automation::ErrorOr;
using automation::IUnknown;
using automation::Ref;
using automation::Status;
using automation::String;
using automation::TableBuilder;
using automation::TableFor;
using automation::Type;
using automation::Variant;

class KeySequence final : public automation::VariantSequence {
 public:
  explicit KeySequence(std::vector<String> keys) : keys_(std::move(keys)) {}
  size_t Size() const override { return keys_.size(); }
  Variant At(size_t index) const override { return Variant::Text(keys_[index]); }

 private:
  std::vector<String> keys_;
};

}  // namespace

Ref<IUnknown> KeyEnumerator(std::vector<String> keys) {
  return Ref<IUnknown>(
      automation::MakeEnumerator(std::make_shared<const KeySequence>(std::move(keys))));
}

const TableFor<ContentsObject>& ContentsObject::Table() {
  static const TableFor<ContentsObject> table =
      TableBuilder<ContentsObject>({.name = "VariantDictionary",
                                    .interface_name = "IVariantDictionary",
                                    .version = {1, 0},
                                    .creatable = automation::Creatable::kNo})
          .Member("Item", automation::kDispIdValue, Type::Variant(), {{"Key", Type::Variant()}})
          .Get<&ContentsObject::Item>()
          .Let<&ContentsObject::SetItem>()
          .Set<&ContentsObject::SetItem>()
          .Member("Count", 1, Type::Long())
          .Get<&ContentsObject::Count>()
          .Member("Key", 2, Type::String(), {{"Index", Type::Long()}})
          .Get<&ContentsObject::Key>()
          .Member("Remove", 3, Type::None(), {{"Key", Type::Variant()}})
          .Method<&ContentsObject::Remove>()
          .Member("RemoveAll", 4, Type::None())
          .Method<&ContentsObject::RemoveAll>()
          .Member("_NewEnum", automation::kDispIdNewEnum, Type::Unknown())
          .Hidden()
          .Get<&ContentsObject::NewEnum>()
          .Build();
  return table;
}

ErrorOr<Variant> ContentsObject::Item(const Variant& key) { return values_->Get(key); }
Status ContentsObject::SetItem(const Variant& key, const Variant& value) {
  return values_->Put(key, value);
}
ErrorOr<int32_t> ContentsObject::Count() { return values_->Count(); }
ErrorOr<String> ContentsObject::Key(int32_t index) { return values_->Key(index); }
Status ContentsObject::Remove(const Variant& key) { return values_->Remove(key); }
Status ContentsObject::RemoveAll() { return values_->RemoveAll(); }

ErrorOr<Ref<IUnknown>> ContentsObject::NewEnum() {
  ARBORA_TRY_ASSIGN(std::vector<String> keys, values_->Keys());
  return KeyEnumerator(std::move(keys));
}

}  // namespace arbora::host
