#include "Automation/dispatch_object.h"

#include <vector>

namespace arbora::automation {

ErrorOr<Variant> InvokeByName(IDispatch& object, StringView name, InvokeKind kind,
                              std::span<const Variant> args) {
  ARBORA_TRY_ASSIGN(const DispId id, object.GetIdOfName(name));
  Variant result;
  ARBORA_TRY(object.Invoke(id, kind, args, &result));
  return result;
}

ErrorOr<Variant> GetProperty(IDispatch& object, StringView name, std::span<const Variant> args) {
  return InvokeByName(object, name, InvokeKind::kMethod | InvokeKind::kPropertyGet, args);
}

Status LetProperty(IDispatch& object, StringView name, const Variant& value) {
  return InvokeByName(object, name, InvokeKind::kPropertyLet, std::span(&value, 1)).status();
}

}  // namespace arbora::automation
