#include "PageHost/bridge/dispatch_traps.h"

#include <span>
#include <string_view>
#include <utility>

#include "Automation/errors.h"
#include "Automation/variant.h"
#include "PageHost/bridge/automation_error.h"
#include "PageHost/bridge/bridge_state.h"
#include "PageHost/bridge/bridged_class.h"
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

// The object the proxy target at `index` stands for. Raises a TypeError
// when it is no longer held.
const BridgeState::Held& HeldTarget(duk_context* ctx, duk_idx_t index) {
  const BridgeState::Held* held = HeldAt(ctx, index);
  if (held == nullptr || !held->dispatch) {
    (void)duk_error(ctx, DUK_ERR_TYPE_ERROR, "not an Automation object");
  }
  return *held;
}

Resolution ResolveByObject(IDispatch& object, automation::StringView name);

// What the name at `key` means to `held`'s object: through its class when
// it has one, else asked of the object itself.
Resolution Resolve(duk_context* ctx, const BridgeState::Held& held, duk_idx_t key) {
  if (held.klass != nullptr) return held.klass->Resolve(ctx, key);
  const automation::String name = TextAt(ctx, key);
  if (name == u"toString") return Resolution::Conversion(Resolution::Kind::kToString);
  if (name == u"valueOf") return Resolution::Conversion(Resolution::Kind::kValueOf);
  return ResolveByObject(*held.dispatch, name);
}

bool IsConversionName(automation::StringView name) {
  return name == u"toString" || name == u"valueOf";
}

// A member named `name`, asked of the object itself.
Resolution ResolveByObject(IDispatch& object, automation::StringView name) {
  automation::ErrorOr<DispId> id = object.GetIdOfName(name);
  if (!id.ok()) return Resolution::Failure(std::move(id).status());
  return Resolution::Of(
      {.id = *id, .reading = Reading::kUnknown, .has_set = false, .known = false});
}

// The same, but a name the conversions take when read is looked up as a
// member: assigning to it assigns the member of that name, if any.
Resolution ResolveAssigned(duk_context* ctx, const BridgeState::Held& held, duk_idx_t key) {
  Resolution found = Resolve(ctx, held, key);
  if (found.kind == Resolution::Kind::kToString || found.kind == Resolution::Kind::kValueOf) {
    const automation::String name = TextAt(ctx, key);
    found = held.klass != nullptr ? held.klass->ResolveMember(name)
                                  : ResolveByObject(*held.dispatch, name);
  }
  return found;
}

// Raises the failure to resolve the name at `key`: 438 naming it for a name
// the object does not know, any other failure as it is.
[[noreturn]] void ThrowNameFailure(duk_context* ctx, const Status& status, duk_idx_t key) {
  if (status.code() == errors::kUnknownNameCode) {
    ThrowStatus(ctx, errors::UnsupportedMember(TextAt(ctx, key)));
  }
  ThrowStatus(ctx, status);
}

// Whether the name at `key` is "prototype", which the engine reads of
// whatever `new` is applied to.
bool IsPrototypeName(duk_context* ctx, duk_idx_t key) {
  duk_size_t length = 0;
  const char* bytes = duk_get_lstring(ctx, key, &length);
  return std::string_view(bytes, length) == "prototype";
}

// [target key receiver]
duk_ret_t GetTrap(duk_context* ctx) {
  return Guarded(ctx, [ctx]() -> duk_ret_t {
    if (!IsName(ctx, 1)) return 0;
    const BridgeState::Held& held = HeldTarget(ctx, 0);
    const Resolution found = Resolve(ctx, held, 1);
    switch (found.kind) {
      case Resolution::Kind::kToString:
        PushConversion(ctx, Conversion::kToString);
        return 1;
      case Resolution::Kind::kValueOf:
        PushConversion(ctx, Conversion::kValueOf);
        return 1;
      case Resolution::Kind::kFailure:
        // Undefined for an unknown "prototype" lets `new obj()` refuse with
        // the TypeError the engine gives.
        if (found.status.code() == errors::kUnknownNameCode && IsPrototypeName(ctx, 1)) return 0;
        ThrowNameFailure(ctx, found.status, 1);
      case Resolution::Kind::kMember:
        break;
    }
    const ScriptMember& member = found.member;
    const duk_idx_t spelling = member.known ? 1 : DUK_INVALID_INDEX;
    switch (member.reading) {
      case Reading::kFunction:
        PushMemberValue(ctx, 0, member.id, MemberForm::kFunction, spelling);
        return 1;
      case Reading::kReference:
        PushMemberValue(ctx, 0, member.id, MemberForm::kPropertyReference, spelling);
        return 1;
      case Reading::kNone:
        ThrowStatus(ctx, errors::MemberNotFound());
      case Reading::kValue:
      case Reading::kUnknown:
        break;
    }
    // Held on to: the get may drop the script's last way to the object.
    const Ref<IDispatch> object = held.dispatch;
    Variant value;
    const Status s = object->Invoke(member.id, InvokeKind::kPropertyGet, {}, &value);
    if (!s.ok()) {
      if (member.reading == Reading::kUnknown && WantsCall(s.code())) {
        PushMemberValue(ctx, 0, member.id, MemberForm::kFunction, DUK_INVALID_INDEX);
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
Status AssignReference(IDispatch& object, const ScriptMember& member, const Variant& reference,
                       const Variant& value) {
  if (member.known) {
    return member.has_set ? Assign(object, member.id, InvokeKind::kPropertySet, reference)
                          : Assign(object, member.id, InvokeKind::kPropertyLet, value);
  }
  const bool reference_first = !reference.IsNothing();
  const InvokeKind first = reference_first ? InvokeKind::kPropertySet : InvokeKind::kPropertyLet;
  const InvokeKind second = reference_first ? InvokeKind::kPropertyLet : InvokeKind::kPropertySet;
  Status s = Assign(object, member.id, first, reference_first ? reference : value);
  if (s.code() == errors::kMemberNotFoundCode) {
    s = Assign(object, member.id, second, reference_first ? value : reference);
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
    const BridgeState::Held& held = HeldTarget(ctx, 0);
    const Resolution found = ResolveAssigned(ctx, held, 1);
    if (found.kind != Resolution::Kind::kMember) ThrowNameFailure(ctx, found.status, 1);
    const Ref<IDispatch> object = held.dispatch;
    Status s;
    if (duk_is_null(ctx, 2)) {
      s = AssignReference(*object, found.member, Variant::Object(nullptr), Variant::Null());
    } else {
      Variant value;
      s = AssignedAt(ctx, 2, value);
      if (!s.ok()) ThrowStatus(ctx, s);
      s = value.type() == automation::VarType::kDispatch
              ? AssignReference(*object, found.member, value, value)
              : Assign(*object, found.member.id, InvokeKind::kPropertyLet, value);
    }
    if (!s.ok()) ThrowStatus(ctx, s);
    duk_push_true(ctx);
    return 1;
  });
}

// [target key]
duk_ret_t HasTrap(duk_context* ctx) {
  return Guarded(ctx, [ctx]() -> duk_ret_t {
    const bool known =
        IsName(ctx, 1) && Resolve(ctx, HeldTarget(ctx, 0), 1).kind != Resolution::Kind::kFailure;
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
