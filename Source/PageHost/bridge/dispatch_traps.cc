#include "PageHost/bridge/dispatch_traps.h"

#include <algorithm>
#include <span>

#include "Automation/dispatch_table.h"
#include "Automation/errors.h"
#include "Automation/variant.h"
#include "PageHost/bridge/automation_error.h"
#include "PageHost/bridge/bridge_state.h"
#include "PageHost/bridge/bridged_object.h"
#include "PageHost/bridge/engine_text.h"
#include "PageHost/bridge/member_function.h"
#include "PageHost/bridge/values.h"

namespace arbora::host::bridge {

namespace {

using automation::DispId;
using automation::IDispatch;
using automation::InvokeKind;
using automation::Ref;
using automation::Status;
using automation::StatusCode;
using automation::Variant;
namespace errors = automation::errors;

// What reading a member gives, as the object's type information says.
enum class Reading {
  kFunction,   // a method: it must be called
  kReference,  // a get with parameters: it may be called or used as a value
  kValue,      // it is read now
  kNone,       // it cannot be read
  kUnknown,    // no type information for it
};

const automation::MemberInfo* MemberOf(const IDispatch& object, DispId id) {
  const automation::DispatchTable* table = object.TypeInfo();
  return table != nullptr ? table->FindMember(id) : nullptr;
}

bool Has(const automation::MemberInfo& member, InvokeKind kind) {
  return std::find(member.kinds.begin(), member.kinds.end(), kind) != member.kinds.end();
}

Reading ReadingOf(const IDispatch& object, DispId id) {
  const automation::MemberInfo* member = MemberOf(object, id);
  if (member == nullptr) return Reading::kUnknown;
  if (Has(*member, InvokeKind::kMethod)) return Reading::kFunction;
  if (!Has(*member, InvokeKind::kPropertyGet)) return Reading::kNone;
  return member->params.empty() ? Reading::kValue : Reading::kReference;
}

// Whether a failed property get without arguments says the member wants to
// be called rather than read.
bool WantsCall(StatusCode code) {
  return code == errors::kMemberNotFoundCode || code == errors::kBadParamCountCode ||
         code == errors::kParamNotOptionalCode;
}

// Whether the key at `index` can name a member: a string, not a symbol.
bool IsName(duk_context* ctx, duk_idx_t index) {
  return duk_is_string(ctx, index) && !duk_is_symbol(ctx, index);
}

bool IsConversionName(automation::StringView name) {
  return name == u"toString" || name == u"valueOf";
}

// Raises the failure to resolve `name`: 438 naming it for a name the
// object does not know, any other failure as it is.
[[noreturn]] void ThrowNameFailure(duk_context* ctx, const Status& status,
                                   automation::StringView name) {
  if (status.code() == errors::kUnknownNameCode) ThrowStatus(ctx, errors::UnsupportedMember(name));
  ThrowStatus(ctx, status);
}

// [target key receiver]
duk_ret_t GetTrap(duk_context* ctx) {
  return Guarded(ctx, [ctx]() -> duk_ret_t {
    if (!IsName(ctx, 1)) return 0;
    const automation::String name = TextAt(ctx, 1);
    if (IsConversionName(name)) {
      PushConversion(ctx, name == u"toString" ? Conversion::kToString : Conversion::kValueOf);
      return 1;
    }
    const Ref<IDispatch> object = DispatchAt(ctx, 0);
    const automation::ErrorOr<DispId> found = object->GetIdOfName(name);
    if (!found.ok()) {
      // The engine reads "prototype" of whatever `new` is applied to;
      // undefined lets the call itself refuse, with the TypeError it gives.
      if (found.status().code() == errors::kUnknownNameCode && name == u"prototype") return 0;
      ThrowNameFailure(ctx, found.status(), name);
    }
    const DispId id = *found;
    switch (ReadingOf(*object, id)) {
      case Reading::kFunction:
        PushMemberValue(ctx, 0, id, MemberForm::kFunction);
        return 1;
      case Reading::kReference:
        PushMemberValue(ctx, 0, id, MemberForm::kPropertyReference);
        return 1;
      case Reading::kNone:
        ThrowStatus(ctx, errors::MemberNotFound());
      case Reading::kValue:
      case Reading::kUnknown:
        break;
    }
    Variant value;
    const Status s = object->Invoke(id, InvokeKind::kPropertyGet, {}, &value);
    if (!s.ok()) {
      if (MemberOf(*object, id) == nullptr && WantsCall(s.code())) {
        PushMemberValue(ctx, 0, id, MemberForm::kFunction);
        return 1;
      }
      ThrowStatus(ctx, s);
    }
    PushVariant(ctx, value);
    return 1;
  });
}

Status Assign(IDispatch& object, DispId id, InvokeKind kind, const Variant& value) {
  return object.Invoke(id, kind, std::span(&value, 1), nullptr);
}

// Assigns an object or null: by reference when the member has a set, else
// by value. Without type information the likelier kind is tried first and
// the other when the member has no entry of that kind.
Status AssignReference(IDispatch& object, DispId id, const Variant& reference,
                       const Variant& value) {
  const automation::MemberInfo* member = MemberOf(object, id);
  if (member != nullptr) {
    return Has(*member, InvokeKind::kPropertySet)
               ? Assign(object, id, InvokeKind::kPropertySet, reference)
               : Assign(object, id, InvokeKind::kPropertyLet, value);
  }
  const bool reference_first = !reference.IsNothing();
  const InvokeKind first = reference_first ? InvokeKind::kPropertySet : InvokeKind::kPropertyLet;
  const InvokeKind second = reference_first ? InvokeKind::kPropertyLet : InvokeKind::kPropertySet;
  Status s = Assign(object, id, first, reference_first ? reference : value);
  if (s.code() == errors::kMemberNotFoundCode) {
    s = Assign(object, id, second, reference_first ? value : reference);
  }
  return s;
}

// [target key value receiver]
duk_ret_t SetTrap(duk_context* ctx) {
  return Guarded(ctx, [ctx]() -> duk_ret_t {
    if (!IsName(ctx, 1)) {
      duk_push_false(ctx);
      return 1;
    }
    const Ref<IDispatch> object = DispatchAt(ctx, 0);
    const automation::String name = TextAt(ctx, 1);
    const automation::ErrorOr<DispId> found = object->GetIdOfName(name);
    if (!found.ok()) ThrowNameFailure(ctx, found.status(), name);
    const DispId id = *found;
    Status s;
    if (duk_is_null(ctx, 2)) {
      s = AssignReference(*object, id, Variant::Object(nullptr), Variant::Null());
    } else {
      automation::ErrorOr<Variant> value = AssignedAt(ctx, 2);
      if (!value.ok()) ThrowStatus(ctx, value.status());
      s = value->type() == automation::VarType::kDispatch
              ? AssignReference(*object, id, *value, *value)
              : Assign(*object, id, InvokeKind::kPropertyLet, *value);
    }
    if (!s.ok()) ThrowStatus(ctx, s);
    duk_push_true(ctx);
    return 1;
  });
}

// [target key]
duk_ret_t HasTrap(duk_context* ctx) {
  return Guarded(ctx, [ctx]() -> duk_ret_t {
    bool known = false;
    if (IsName(ctx, 1)) {
      const automation::String name = TextAt(ctx, 1);
      known = IsConversionName(name) || DispatchAt(ctx, 0)->GetIdOfName(name).ok();
    }
    duk_push_boolean(ctx, known);
    return 1;
  });
}

// ---- Property references ----

// Pushes the value of the reference at `index`.
void PushReferencedValue(duk_context* ctx, duk_idx_t index) {
  if (!IsPropertyReference(ctx, index)) {
    (void)duk_error(ctx, DUK_ERR_TYPE_ERROR, "not an Automation property");
  }
  automation::ErrorOr<Variant> value = ReadPropertyReference(ctx, index);
  if (!value.ok()) ThrowStatus(ctx, value.status());
  PushVariant(ctx, *value);
}

// String(value) of the reference `this`. An object value converts by its
// own toString; any other by the engine's rules, since the script would
// have held that value itself.
duk_ret_t ReferenceToString(duk_context* ctx) {
  return Guarded(ctx, [ctx]() -> duk_ret_t {
    duk_push_this(ctx);
    PushReferencedValue(ctx, -1);
    duk_to_string(ctx, -1);
    return 1;
  });
}

// The value of the reference `this`; for an object, its default value as
// the object's own valueOf gives it.
duk_ret_t ReferenceValueOf(duk_context* ctx) {
  return Guarded(ctx, [ctx]() -> duk_ret_t {
    duk_push_this(ctx);
    PushReferencedValue(ctx, -1);
    if (duk_is_object(ctx, -1)) duk_to_primitive(ctx, -1, DUK_HINT_NONE);
    return 1;
  });
}

template <duk_c_function kFunction>
void MakeFunction(duk_context* ctx) {
  duk_push_c_function(ctx, kFunction, 0);
}

// [target key receiver]
duk_ret_t ReferenceGetTrap(duk_context* ctx) {
  return Guarded(ctx, [ctx]() -> duk_ret_t {
    if (!IsName(ctx, 1)) return 0;
    const automation::String name = TextAt(ctx, 1);
    if (IsConversionName(name)) {
      if (name == u"toString") {
        BridgeState::PushShared(ctx, "referenceToString", &MakeFunction<&ReferenceToString>);
      } else {
        BridgeState::PushShared(ctx, "referenceValueOf", &MakeFunction<&ReferenceValueOf>);
      }
      return 1;
    }
    PushReferencedValue(ctx, 0);  // [target key receiver value]
    duk_dup(ctx, 1);
    duk_get_prop(ctx, 3);  // raises for a null or undefined value, as reading it would
    if (!duk_is_object(ctx, 3) && duk_is_function(ctx, -1)) {
      // Methods of numbers and booleans refuse any other `this`.
      duk_push_string(ctx, "bind");
      duk_dup(ctx, 3);
      duk_call_prop(ctx, -3, 1);
    }
    return 1;
  });
}

// [target key value receiver]
duk_ret_t ReferenceSetTrap(duk_context* ctx) {
  return Guarded(ctx, [ctx]() -> duk_ret_t {
    PushReferencedValue(ctx, 0);  // [target key value receiver referenced]
    if (!duk_is_object(ctx, 4)) {
      duk_push_false(ctx);
      return 1;
    }
    duk_dup(ctx, 1);
    duk_dup(ctx, 2);
    duk_put_prop(ctx, 4);
    duk_push_true(ctx);
    return 1;
  });
}

// [target key]
duk_ret_t ReferenceHasTrap(duk_context* ctx) {
  return Guarded(ctx, [ctx]() -> duk_ret_t {
    PushReferencedValue(ctx, 0);  // [target key referenced]
    duk_dup(ctx, 1);
    duk_push_boolean(ctx, duk_has_prop(ctx, 2));
    return 1;
  });
}

template <const duk_function_list_entry* kTraps>
void MakeHandler(duk_context* ctx) {
  duk_push_bare_object(ctx);
  duk_put_function_list(ctx, -1, kTraps);
}

constexpr duk_function_list_entry kObjectTraps[] = {
    {"get", &GetTrap, 3},
    {"set", &SetTrap, 4},
    {"has", &HasTrap, 2},
    {nullptr, nullptr, 0},
};

constexpr duk_function_list_entry kReferenceTraps[] = {
    {"get", &ReferenceGetTrap, 3},
    {"set", &ReferenceSetTrap, 4},
    {"has", &ReferenceHasTrap, 2},
    {nullptr, nullptr, 0},
};

}  // namespace

void PushProxyHandler(duk_context* ctx) {
  BridgeState::PushShared(ctx, "handler", &MakeHandler<kObjectTraps>);
}

void PushReferenceHandler(duk_context* ctx) {
  BridgeState::PushShared(ctx, "referenceHandler", &MakeHandler<kReferenceTraps>);
}

}  // namespace arbora::host::bridge
