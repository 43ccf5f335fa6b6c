#include "PageHost/objects/collection_key.h"

namespace arbora::host {

using automation::VarType;

bool IsPositionKey(const automation::Variant& key) {
  const VarType type = key.type();
  return type == VarType::kInteger || type == VarType::kLong || type == VarType::kDouble;
}

automation::ErrorOr<size_t> PositionIn(const automation::Variant& key, size_t count) {
  ARBORA_TRY_ASSIGN(const int32_t n, automation::ToLong(key));
  return PositionIn(n, count);
}

automation::ErrorOr<size_t> PositionIn(int32_t position, size_t count) {
  if (position < 1 || static_cast<size_t>(position) > count) {
    return automation::errors::SubscriptOutOfRange();
  }
  return static_cast<size_t>(position - 1);
}

}  // namespace arbora::host
