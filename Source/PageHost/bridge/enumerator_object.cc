#include "PageHost/bridge/enumerator_object.h"

#include <span>
#include <utility>

#include "Automation/enumerator.h"
#include "Automation/errors.h"
#include "Automation/for_each.h"
#include "Automation/variant.h"
#include "PageHost/bridge/automation_error.h"
#include "PageHost/bridge/bridge_state.h"
#include "PageHost/bridge/bridged_object.h"
#include "PageHost/bridge/values.h"

namespace arbora::host::bridge {

namespace {

using automation::ErrorOr;
using automation::IEnumVariant;
using automation::Ref;
using automation::Variant;
using Enumeration = BridgeState::Enumeration;

// On an Enumerator object: the number of its enumeration in the state.
constexpr char kEnumerationKey[] = DUK_HIDDEN_SYMBOL("ArboraEnumeration");

// The enumerator for the collection at `index`: an object, or a property
// reference whose value is one (`new Enumerator(Request.QueryString)`).
ErrorOr<Ref<IEnumVariant>> EnumeratorFor(duk_context* ctx, duk_idx_t index) {
  Variant source;
  ARBORA_TRY(ArgumentAt(ctx, index, source));
  if (source.type() == automation::VarType::kDispatch && source.object() != nullptr) {
    return automation::EnumeratorOf(*source.object());
  }
  // A bare Unknown is taken as the enumerator itself; a Nothing object or
  // any other value is a type mismatch.
  if (source.type() != automation::VarType::kUnknown) return automation::errors::TypeMismatch();
  return automation::AsEnumerator(source);
}

void Fetch(duk_context* ctx, Enumeration& e) {
  e.current = Variant();
  e.at_end = true;
  if (!e.enumerator) return;
  Variant next;
  ErrorOr<uint32_t> fetched = e.enumerator->Next(std::span(&next, 1));
  if (!fetched.ok()) ThrowStatus(ctx, fetched.status());
  if (*fetched == 0) return;
  e.current = std::move(next);
  e.at_end = false;
}

// The enumeration of `this`. Raises a TypeError for any other value.
Enumeration& ThisEnumeration(duk_context* ctx) {
  duk_push_this(ctx);
  double id = 0;
  if (duk_is_object(ctx, -1)) {
    duk_get_prop_string(ctx, -1, kEnumerationKey);
    id = duk_get_number_default(ctx, -1, 0);
    duk_pop(ctx);
  }
  duk_pop(ctx);
  Enumeration* e = BridgeState::Of(ctx).FindEnumeration(id);
  if (e == nullptr) (void)duk_error(ctx, DUK_ERR_TYPE_ERROR, "not an Enumerator");
  return *e;
}

duk_ret_t Construct(duk_context* ctx) {
  return Guarded(ctx, [ctx]() -> duk_ret_t {
    if (!duk_is_constructor_call(ctx)) {
      duk_push_current_function(ctx);
      duk_dup(ctx, 0);
      duk_new(ctx, 1);
      return 1;
    }
    Enumeration e;
    if (!duk_is_undefined(ctx, 0)) {
      ErrorOr<Ref<IEnumVariant>> enumerator = EnumeratorFor(ctx, 0);
      if (!enumerator.ok()) ThrowStatus(ctx, enumerator.status());
      e.enumerator = std::move(enumerator).value();
    }
    Fetch(ctx, e);
    const double id = BridgeState::Of(ctx).AddEnumeration(std::move(e));
    duk_push_this(ctx);
    duk_push_number(ctx, id);
    duk_put_prop_string(ctx, -2, kEnumerationKey);
    return 0;
  });
}

duk_ret_t AtEnd(duk_context* ctx) {
  return Guarded(ctx, [ctx]() -> duk_ret_t {
    duk_push_boolean(ctx, ThisEnumeration(ctx).at_end);
    return 1;
  });
}

duk_ret_t Item(duk_context* ctx) {
  return Guarded(ctx, [ctx]() -> duk_ret_t {
    const Variant current = ThisEnumeration(ctx).current;
    PushVariant(ctx, current);
    return 1;
  });
}

duk_ret_t MoveNext(duk_context* ctx) {
  return Guarded(ctx, [ctx]() -> duk_ret_t {
    Enumeration& e = ThisEnumeration(ctx);
    if (!e.at_end) Fetch(ctx, e);
    return 0;
  });
}

duk_ret_t MoveFirst(duk_context* ctx) {
  return Guarded(ctx, [ctx]() -> duk_ret_t {
    Enumeration& e = ThisEnumeration(ctx);
    if (e.enumerator) {
      const automation::Status s = e.enumerator->Reset();
      if (!s.ok()) ThrowStatus(ctx, s);
    }
    Fetch(ctx, e);
    return 0;
  });
}

// Inherited by every Enumerator, so each one's enumerator goes when its
// object does rather than with the heap.
duk_ret_t Finalize(duk_context* ctx) {
  duk_get_prop_string(ctx, 0, kEnumerationKey);
  const double id = duk_get_number_default(ctx, -1, 0);
  duk_pop(ctx);
  if (id == 0) return 0;
  // While the heap is destroyed the state may have gone first, taking the
  // enumerator with it.
  if (BridgeState* state = BridgeState::IfAlive(ctx)) state->RemoveEnumeration(id);
  return 0;
}

}  // namespace

void DefineEnumerator(duk_context* ctx) {
  duk_push_global_object(ctx);
  duk_push_c_function(ctx, &Construct, 1);
  duk_push_object(ctx);
  const duk_function_list_entry methods[] = {
      {"atEnd", &AtEnd, 0},         {"item", &Item, 0},    {"moveNext", &MoveNext, 0},
      {"moveFirst", &MoveFirst, 0}, {nullptr, nullptr, 0},
  };
  duk_put_function_list(ctx, -1, methods);
  duk_push_c_function(ctx, &Finalize, 2);
  duk_set_finalizer(ctx, -2);
  duk_dup(ctx, -2);
  duk_put_prop_string(ctx, -2, "constructor");
  duk_put_prop_string(ctx, -2, "prototype");
  duk_put_prop_string(ctx, -2, "Enumerator");
  duk_pop(ctx);
}

}  // namespace arbora::host::bridge
