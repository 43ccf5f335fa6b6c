#include "Automation/for_each.h"

#include "Automation/errors.h"

namespace arbora::automation {

ErrorOr<Ref<IEnumVariant>> AsEnumerator(const Variant& value) {
  IUnknown* unknown = nullptr;
  if (value.type() == VarType::kUnknown) unknown = value.unknown();
  if (value.type() == VarType::kDispatch) unknown = value.object();
  if (!unknown) return errors::TypeMismatch();
  auto enumerator = QueryAs<IEnumVariant>(*unknown);
  if (!enumerator.ok()) return errors::TypeMismatch();
  return enumerator;
}

ErrorOr<Ref<IEnumVariant>> EnumeratorOf(IDispatch& collection) {
  Variant enumerator;
  ARBORA_TRY(collection.Invoke(kDispIdNewEnum, InvokeKind::kMethod | InvokeKind::kPropertyGet, {},
                               &enumerator));
  return AsEnumerator(enumerator);
}

ErrorOr<std::vector<Variant>> EnumerateValues(IDispatch& collection) {
  ARBORA_TRY_ASSIGN(const Ref<IEnumVariant> items, EnumeratorOf(collection));
  std::vector<Variant> values;
  Variant batch[16];
  for (;;) {
    ARBORA_TRY_ASSIGN(const uint32_t fetched, items->Next(batch));
    for (uint32_t i = 0; i < fetched; ++i) values.push_back(std::move(batch[i]));
    if (fetched < std::size(batch)) return values;
  }
}

}  // namespace arbora::automation
