#include "PageHost/script/vbscript/procedure_ref.h"

#include <new>
#include <vector>

#include "Automation/errors.h"
#include "PageHost/script/vbscript/interpreter.h"
#include "PageHost/script/vbscript/script_errors.h"

namespace arbora::vbscript {

uint32_t ProcedureRef::Release() noexcept {
  if (--refs_ > 0) return refs_;
  delete this;
  return 0;
}

automation::Status ProcedureRef::QueryInterface(const automation::Guid& iid,
                                                void** object) noexcept {
  if (iid == automation::IUnknown::kIid || iid == automation::IDispatch::kIid) {
    *object = static_cast<automation::IDispatch*>(this);
    AddRef();
    return automation::Status();
  }
  *object = nullptr;
  return automation::errors::NoInterface();
}

automation::ErrorOr<automation::DispId> ProcedureRef::GetIdOfName(
    automation::StringView name) noexcept {
  return automation::errors::UnknownName(name);
}

automation::Status ProcedureRef::Invoke(automation::DispId id, automation::InvokeKind kind,
                                        std::span<const automation::Variant> args,
                                        automation::Variant* result) noexcept {
  using automation::InvokeKind;
  if (id != automation::kDispIdValue || Includes(kind, InvokeKind::kPropertyLet) ||
      Includes(kind, InvokeKind::kPropertySet)) {
    return automation::errors::MemberNotFound();
  }
  if (!*run_) return errors::Runtime(errors::kInvalidCall);
  // A call from outside any statement: what the run's memory refuses
  // (run_memory.h) must not leave as an exception.
  try {
    std::vector<Value> values;
    values.reserve(args.size());
    for (const automation::Variant& a : args) values.push_back(FromVariant(a));
    const automation::Ref<ProcedureRef> hold(this);
    Value out;
    ARBORA_TRY((*run_)->CallByReference(procedure_, values, &out));
    if (result) {
      ARBORA_TRY_ASSIGN(*result, ToVariant(out));
    }
    return automation::Status();
  } catch (const std::bad_alloc&) {
    return errors::Runtime(errors::kOutOfMemory);
  }
}

}  // namespace arbora::vbscript
