#include "PageHost/bridge/dispatch_traps.h"

#include <algorithm>
#include <optional>
#include <span>

#include "Automation/dispatch_table.h"
#include "Automation/errors.h"
#include "Automation/variant.h"
#include "PageHost/bridge/automation_error.h"
#include "PageHost/bridge/bridge_state.h"
#include "PageHost/bridge/bridged_object.h"
#include "PageHost/bridge/engine_text.h"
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

constexpr char kHandlerKey[] = "handler";

// What reading a member gives, as the object's type information says.
enum class Reading {
  kFunction,  // it must be called
  kValue,     // it is read now
  kNone,      // it cannot be read
  kUnknown,   // no type information for it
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
  const bool needs_arguments = std::any_of(
      member->params.begin(), member->params.end(),
      [](const automation::Param& p) { return p.presence == automation::Presence::kRequired; });
  const bool get = Has(*member, InvokeKind::kPropertyGet);
  if (Has(*member, InvokeKind::kMethod) || (get && needs_arguments)) return Reading::kFunction;
  return get ? Reading::kValue : Reading::kNone;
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
    const automation::ErrorOr<DispId> id = object->GetIdOfName(name);
    if (!id.ok()) {
      if (id.status().code() == errors::kUnknownNameCode) return 0;
      ThrowStatus(ctx, id.status());
    }
    const Reading reading = ReadingOf(*object, *id);
    if (reading == Reading::kFunction) {
      PushMemberFunction(ctx, 0, *id);
      return 1;
    }
    if (reading == Reading::kNone) ThrowStatus(ctx, errors::MemberNotFound());
    Variant value;
    const Status s = object->Invoke(*id, InvokeKind::kPropertyGet, {}, &value);
    if (!s.ok()) {
      if (reading == Reading::kUnknown && WantsCall(s.code())) {
        PushMemberFunction(ctx, 0, *id);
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
    const automation::ErrorOr<DispId> id = object->GetIdOfName(TextAt(ctx, 1));
    if (!id.ok()) ThrowStatus(ctx, id.status());
    Status s;
    if (duk_is_null(ctx, 2)) {
      s = AssignReference(*object, *id, Variant::Object(nullptr), Variant::Null());
    } else {
      automation::ErrorOr<Variant> value = AssignedAt(ctx, 2);
      if (!value.ok()) ThrowStatus(ctx, value.status());
      s = value->type() == automation::VarType::kDispatch
              ? AssignReference(*object, *id, *value, *value)
              : Assign(*object, *id, InvokeKind::kPropertyLet, *value);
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

}  // namespace

void PushProxyHandler(duk_context* ctx) {
  BridgeState::PushHolder(ctx);
  if (!duk_get_prop_string(ctx, -1, kHandlerKey)) {
    duk_pop(ctx);
    duk_push_bare_object(ctx);
    const duk_function_list_entry traps[] = {
        {"get", &GetTrap, 3},
        {"set", &SetTrap, 4},
        {"has", &HasTrap, 2},
        {nullptr, nullptr, 0},
    };
    duk_put_function_list(ctx, -1, traps);
    duk_dup_top(ctx);
    duk_put_prop_string(ctx, -3, kHandlerKey);
  }
  duk_remove(ctx, -2);
}

}  // namespace arbora::host::bridge
