#include "PageHost/bridge/bridged_object.h"

#include <array>
#include <span>
#include <utility>
#include <vector>

#include "Automation/errors.h"
#include "Automation/variant.h"
#include "PageHost/bridge/automation_error.h"
#include "PageHost/bridge/dispatch_traps.h"
#include "PageHost/bridge/engine_text.h"
#include "PageHost/bridge/values.h"

namespace arbora::host::bridge {

namespace {

using automation::DispId;
using automation::IDispatch;
using automation::IUnknown;
using automation::Ref;
using automation::Variant;

const char* ConversionName(Conversion conversion) {
  return conversion == Conversion::kToString ? "toString" : "valueOf";
}

Ref<IDispatch> DispatchOfHeld(duk_context* ctx, const BridgeState::Held* held) {
  if (held == nullptr || !held->dispatch) {
    (void)duk_error(ctx, DUK_ERR_TYPE_ERROR, "not an Automation object");
  }
  return held->dispatch;
}

// The proxy's target, called for a call of the proxy itself: `nodes(1)`.
duk_ret_t CallObject(duk_context* ctx) {
  return Guarded(ctx, [ctx] {
    if (duk_is_constructor_call(ctx)) {
      return duk_error(ctx, DUK_ERR_TYPE_ERROR, "an Automation object is not a constructor");
    }
    duk_push_current_function(ctx);
    const Ref<IDispatch> object = DispatchAt(ctx, -1);
    duk_pop(ctx);
    return InvokeWithArguments(ctx, *object, automation::kDispIdValue, 0);
  });
}

template <Conversion kConversion>
duk_ret_t Convert(duk_context* ctx) {
  return Guarded(ctx, [ctx] {
    duk_push_this(ctx);
    const Ref<IDispatch> object = DispatchAt(ctx, -1);
    duk_pop(ctx);
    const Variant self = Variant::Object(object);
    if constexpr (kConversion == Conversion::kToString) {
      automation::ErrorOr<automation::String> text = automation::ToString(self);
      if (!text.ok()) ThrowStatus(ctx, text.status());
      PushText(ctx, *text);
    } else {
      automation::ErrorOr<Variant> value = automation::ToPlainValue(self);
      if (!value.ok()) ThrowStatus(ctx, value.status());
      PushVariant(ctx, *value);
    }
    return 1;
  });
}

template <Conversion kConversion>
void MakeConversion(duk_context* ctx) {
  duk_push_c_function(ctx, &Convert<kConversion>, 0);
}

}  // namespace

void PushDispatch(duk_context* ctx, IDispatch* object) {
  if (object == nullptr) {
    duk_push_null(ctx);
    return;
  }
  BridgeState& state = BridgeState::Of(ctx);
  const IUnknown* identity = automation::IdentityOf(object);
  if (identity == nullptr) ThrowStatus(ctx, automation::errors::NoInterface());
  if (state.PushKnown(ctx, identity)) return;
  const automation::DispatchTable* table = object->TypeInfo();
  BridgedClass* klass = table != nullptr ? &state.ClassOf(ctx, *table) : nullptr;
  duk_push_c_function(ctx, &CallObject, DUK_VARARGS);
  duk_push_number(ctx, state.next_slot());
  duk_put_prop_literal(ctx, -2, kSlotKey);
  PushProxyHandler(ctx);
  duk_push_proxy(ctx, 0);
  state.Add(ctx, identity,
            {.dispatch = Ref<IDispatch>(object), .unknown = nullptr, .klass = klass});
}

void PushUnknown(duk_context* ctx, IUnknown* object) {
  if (object == nullptr) {
    duk_push_undefined(ctx);
    return;
  }
  if (auto dispatch = automation::QueryAs<IDispatch>(*object); dispatch.ok()) {
    PushDispatch(ctx, dispatch->get());
    return;
  }
  BridgeState& state = BridgeState::Of(ctx);
  IUnknown* identity = automation::IdentityOf(object);
  if (identity == nullptr) ThrowStatus(ctx, automation::errors::NoInterface());
  if (state.PushKnown(ctx, identity)) return;
  duk_push_object(ctx);
  duk_push_number(ctx, state.next_slot());
  duk_put_prop_literal(ctx, -2, kSlotKey);
  // Nothing a script could do with it but hand it to Enumerator.
  duk_freeze(ctx, -1);
  state.Add(ctx, identity, {.dispatch = nullptr, .unknown = Ref<IUnknown>(identity)});
}

const BridgeState::Held* HeldAt(duk_context* ctx, duk_idx_t index) {
  if (!duk_is_object(ctx, index)) return nullptr;
  duk_get_prop_literal(ctx, index, kSlotKey);
  const double slot = duk_get_number_default(ctx, -1, 0);
  duk_pop(ctx);
  if (slot == 0) return nullptr;
  return BridgeState::Of(ctx).AtSlot(slot);
}

Ref<IDispatch> DispatchAt(duk_context* ctx, duk_idx_t index) {
  return DispatchOfHeld(ctx, HeldAt(ctx, index));
}

Ref<IDispatch> DispatchInSlot(duk_context* ctx, double slot) {
  return DispatchOfHeld(ctx, BridgeState::Of(ctx).AtSlot(slot));
}

duk_ret_t InvokeWithArguments(duk_context* ctx, IDispatch& object, DispId id, duk_idx_t first) {
  duk_idx_t end = duk_get_top(ctx);
  while (end > first && duk_is_undefined(ctx, end - 1)) --end;
  const auto count = static_cast<size_t>(end - first);
  std::array<Variant, kInlineArguments> inline_args;
  std::vector<Variant> more;
  std::span<Variant> args(inline_args.data(), count <= kInlineArguments ? count : 0);
  if (count > kInlineArguments) {
    more.resize(count);
    args = more;
  }
  for (size_t i = 0; i < count; ++i) {
    const automation::Status s = ArgumentAt(ctx, first + static_cast<duk_idx_t>(i), args[i]);
    if (!s.ok()) ThrowStatus(ctx, s);
  }
  Variant result;
  const automation::Status s = object.Invoke(
      id, automation::InvokeKind::kMethod | automation::InvokeKind::kPropertyGet, args, &result);
  if (!s.ok()) ThrowStatus(ctx, s);
  PushVariant(ctx, result);
  return 1;
}

void PushConversion(duk_context* ctx, Conversion conversion) {
  BridgeState::PushShared(ctx, ConversionName(conversion),
                          conversion == Conversion::kToString
                              ? &MakeConversion<Conversion::kToString>
                              : &MakeConversion<Conversion::kValueOf>);
}

}  // namespace arbora::host::bridge
