#include "PageHost/bridge/vb_array_object.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "Automation/errors.h"
#include "Automation/variant.h"
#include "PageHost/bridge/automation_error.h"
#include "PageHost/bridge/bridge_state.h"
#include "PageHost/bridge/values.h"

namespace arbora::host::bridge {

namespace {

using automation::SafeArray;

// On an opaque array value and on a VBArray: the number of its array in
// the state. Two keys, so that neither passes for the other.
constexpr char kArrayKey[] = DUK_HIDDEN_SYMBOL("ArboraArray");
constexpr char kVBArrayKey[] = DUK_HIDDEN_SYMBOL("ArboraVBArray");

const SafeArray* ArrayUnder(duk_context* ctx, duk_idx_t index, const char* key) {
  if (!duk_is_object(ctx, index)) return nullptr;
  duk_get_prop_string(ctx, index, key);
  const double id = duk_get_number_default(ctx, -1, 0);
  duk_pop(ctx);
  if (id == 0) return nullptr;
  const BridgeState* state = BridgeState::IfAlive(ctx);
  return state ? state->FindArray(id) : nullptr;
}

// Finalizer of opaque values and VBArrays: `kKey` names the hidden number.
template <const char* kKey>
duk_ret_t Finalize(duk_context* ctx) {
  duk_get_prop_string(ctx, 0, kKey);
  const double id = duk_get_number_default(ctx, -1, 0);
  duk_pop(ctx);
  // While the heap is destroyed the state may have gone first, taking the
  // array with it.
  if (BridgeState* state = id != 0 ? BridgeState::IfAlive(ctx) : nullptr) state->RemoveArray(id);
  return 0;
}

const SafeArray& ThisArray(duk_context* ctx) {
  duk_push_this(ctx);
  const SafeArray* array = ArrayUnder(ctx, -1, kVBArrayKey);
  duk_pop(ctx);
  if (array == nullptr) (void)duk_error(ctx, DUK_ERR_TYPE_ERROR, "VBArray expected");
  return *array;
}

// The dimension argument at 0 (1 when left off), from 0. Raises subscript
// out of range outside the array's.
int DimensionArgument(duk_context* ctx, const SafeArray& array) {
  const double d = duk_is_undefined(ctx, 0) ? 1 : duk_to_number(ctx, 0);
  if (!(d >= 1 && d <= array.dimensions())) {
    ThrowStatus(ctx, automation::errors::SubscriptOutOfRange());
  }
  return static_cast<int>(d) - 1;
}

void PushElement(duk_context* ctx, const SafeArray& array, size_t flat) {
  if (array.element() == automation::ArrayElement::kByte) {
    duk_push_uint(ctx, array.bytes()[flat]);
  } else {
    PushVariant(ctx, array.variants()[flat]);
  }
}

duk_ret_t Construct(duk_context* ctx) {
  return Guarded(ctx, [ctx]() -> duk_ret_t {
    if (!duk_is_constructor_call(ctx)) {
      duk_push_current_function(ctx);
      duk_dup(ctx, 0);
      duk_new(ctx, 1);
      return 1;
    }
    const SafeArray* array = ArrayAt(ctx, 0);
    if (array == nullptr) (void)duk_error(ctx, DUK_ERR_TYPE_ERROR, "VBArray expected");
    const double id = BridgeState::Of(ctx).AddArray(*array);
    duk_push_this(ctx);
    duk_push_number(ctx, id);
    duk_put_prop_string(ctx, -2, kVBArrayKey);
    return 0;
  });
}

duk_ret_t Dimensions(duk_context* ctx) {
  return Guarded(ctx, [ctx]() -> duk_ret_t {
    duk_push_int(ctx, ThisArray(ctx).dimensions());
    return 1;
  });
}

duk_ret_t LBound(duk_context* ctx) {
  return Guarded(ctx, [ctx]() -> duk_ret_t {
    const SafeArray& array = ThisArray(ctx);
    duk_push_int(ctx, array.bound(DimensionArgument(ctx, array)).lower);
    return 1;
  });
}

duk_ret_t UBound(duk_context* ctx) {
  return Guarded(ctx, [ctx]() -> duk_ret_t {
    const SafeArray& array = ThisArray(ctx);
    duk_push_int(ctx, array.upper(DimensionArgument(ctx, array)));
    return 1;
  });
}

duk_ret_t GetItem(duk_context* ctx) {
  return Guarded(ctx, [ctx]() -> duk_ret_t {
    const SafeArray& array = ThisArray(ctx);
    const duk_idx_t count = duk_get_top(ctx);
    std::vector<int32_t> subscripts;
    subscripts.reserve(count);
    for (duk_idx_t i = 0; i < count; ++i) {
      const double s = duk_to_number(ctx, i);
      if (!(s >= INT32_MIN && s <= INT32_MAX)) {
        ThrowStatus(ctx, automation::errors::SubscriptOutOfRange());
      }
      subscripts.push_back(static_cast<int32_t>(s));
    }
    const automation::ErrorOr<size_t> flat = array.FlatIndex(subscripts);
    if (!flat.ok()) ThrowStatus(ctx, flat.status());
    PushElement(ctx, array, *flat);
    return 1;
  });
}

duk_ret_t ToArray(duk_context* ctx) {
  return Guarded(ctx, [ctx]() -> duk_ret_t {
    const SafeArray& array = ThisArray(ctx);
    duk_push_array(ctx);
    for (size_t i = 0; i < array.size(); ++i) {
      PushElement(ctx, array, i);
      duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(i));
    }
    return 1;
  });
}

}  // namespace

void PushArray(duk_context* ctx, SafeArray array) {
  const double id = BridgeState::Of(ctx).AddArray(std::move(array));
  duk_push_bare_object(ctx);
  duk_push_number(ctx, id);
  duk_put_prop_string(ctx, -2, kArrayKey);
  duk_push_c_function(ctx, &Finalize<kArrayKey>, 2);
  duk_set_finalizer(ctx, -2);
  duk_seal(ctx, -1);
}

const SafeArray* ArrayAt(duk_context* ctx, duk_idx_t index) {
  return ArrayUnder(ctx, index, kArrayKey);
}

void DefineVBArray(duk_context* ctx) {
  duk_push_global_object(ctx);
  duk_push_c_function(ctx, &Construct, 1);
  duk_push_object(ctx);
  const duk_function_list_entry methods[] = {
      {"dimensions", &Dimensions, 0},     {"lbound", &LBound, 1},   {"ubound", &UBound, 1},
      {"getItem", &GetItem, DUK_VARARGS}, {"toArray", &ToArray, 0}, {nullptr, nullptr, 0},
  };
  duk_put_function_list(ctx, -1, methods);
  duk_push_c_function(ctx, &Finalize<kVBArrayKey>, 2);
  duk_set_finalizer(ctx, -2);
  duk_dup(ctx, -2);
  duk_put_prop_string(ctx, -2, "constructor");
  duk_put_prop_string(ctx, -2, "prototype");
  duk_put_prop_string(ctx, -2, "VBArray");
  duk_pop(ctx);
}

}  // namespace arbora::host::bridge
