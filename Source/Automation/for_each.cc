#include "Automation/for_each.h"

#include "Automation/enumerator.h"

namespace arbora::automation {

ErrorOr<std::vector<Variant>> EnumerateValues(IDispatch& collection) {
  Variant enumerator;
  ARBORA_TRY(collection.Invoke(kDispIdNewEnum, InvokeKind::kMethod | InvokeKind::kPropertyGet, {},
                               &enumerator));
  IUnknown* unknown = nullptr;
  if (enumerator.type() == VarType::kUnknown) unknown = enumerator.unknown();
  if (enumerator.type() == VarType::kDispatch) unknown = enumerator.object();
  if (!unknown) return errors::TypeMismatch();
  auto items = QueryAs<IEnumVariant>(*unknown);
  if (!items.ok()) return errors::TypeMismatch();

  std::vector<Variant> values;
  Variant batch[16];
  for (;;) {
    ARBORA_TRY_ASSIGN(const uint32_t fetched, items.value()->Next(batch));
    for (uint32_t i = 0; i < fetched; ++i) values.push_back(std::move(batch[i]));
    if (fetched < std::size(batch)) return values;
  }
}

}  // namespace arbora::automation
