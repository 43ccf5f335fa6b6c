#include "PageHost/bridge/bridge_state.h"

#include <memory>
#include <utility>

namespace arbora::host::bridge {

namespace {

constexpr char kHolderKey[] = "arbora.bridge";
constexpr char kStateKey[] = DUK_HIDDEN_SYMBOL("ArboraState");
constexpr char kValuesKey[] = "values";

}  // namespace

void BridgeState::PushHolder(duk_context* ctx) {
  duk_push_heap_stash(ctx);
  if (duk_get_prop_string(ctx, -1, kHolderKey)) {
    duk_remove(ctx, -2);
    return;
  }
  duk_pop(ctx);
  auto state = std::make_unique<BridgeState>();
  duk_push_bare_object(ctx);
  duk_push_pointer(ctx, state.get());
  duk_put_prop_string(ctx, -2, kStateKey);
  duk_push_c_function(ctx, &BridgeState::FinalizeHolder, 2);
  duk_set_finalizer(ctx, -2);
  // From here the holder's finalizer owns the state, even if what follows
  // raises and the holder is dropped.
  (void)state.release();
  duk_push_bare_array(ctx);
  duk_put_prop_string(ctx, -2, kValuesKey);
  duk_dup_top(ctx);
  duk_put_prop_string(ctx, -3, kHolderKey);
  duk_remove(ctx, -2);
}

void BridgeState::PushShared(duk_context* ctx, const char* key, void (*make)(duk_context*)) {
  PushHolder(ctx);
  if (!duk_get_prop_string(ctx, -1, key)) {
    duk_pop(ctx);
    make(ctx);
    duk_dup_top(ctx);
    duk_put_prop_string(ctx, -3, key);
  }
  duk_remove(ctx, -2);
}

BridgeState* BridgeState::IfAlive(duk_context* ctx) {
  PushHolder(ctx);
  duk_get_prop_string(ctx, -1, kStateKey);
  auto* state = static_cast<BridgeState*>(duk_get_pointer(ctx, -1));
  duk_pop_2(ctx);
  return state;
}

BridgeState& BridgeState::Of(duk_context* ctx) {
  BridgeState* state = IfAlive(ctx);
  if (state == nullptr) {
    (void)duk_error(ctx, DUK_ERR_ERROR, "the page's Automation objects have been released");
  }
  return *state;
}

duk_ret_t BridgeState::FinalizeHolder(duk_context* ctx) {
  duk_get_prop_string(ctx, 0, kStateKey);
  auto* state = static_cast<BridgeState*>(duk_get_pointer(ctx, -1));
  duk_pop(ctx);
  if (state == nullptr) return 0;
  // Cleared first: releasing the objects runs their destructors, and
  // nothing may find the state half torn down.
  duk_push_pointer(ctx, nullptr);
  duk_put_prop_string(ctx, 0, kStateKey);
  delete state;
  return 0;
}

const BridgeState::Held* BridgeState::Find(const automation::IUnknown* identity) const {
  const auto it = objects_.find(identity);
  return it == objects_.end() ? nullptr : &it->second;
}

bool BridgeState::PushKnown(duk_context* ctx, const automation::IUnknown* identity) const {
  const Held* held = Find(identity);
  if (held == nullptr) return false;
  duk_push_heapptr(ctx, held->script_value);
  return true;
}

void BridgeState::Add(duk_context* ctx, const automation::IUnknown* identity, Held held) {
  held.script_value = duk_get_heapptr(ctx, -1);
  // Kept alive before it is recorded: a record without a live value would
  // hand out a dangling pointer.
  PushHolder(ctx);
  duk_get_prop_string(ctx, -1, kValuesKey);
  duk_dup(ctx, -3);
  duk_put_prop_index(ctx, -2, values_count_);
  duk_pop_2(ctx);
  ++values_count_;
  objects_.emplace(identity, std::move(held));
}

void BridgeState::ReleaseAll(duk_context* ctx) {
  // Taken out first: releasing an object runs its destructor, which must
  // find the state consistent.
  auto objects = std::move(objects_);
  auto enumerations = std::move(enumerations_);
  objects_.clear();
  enumerations_.clear();
  enumerations.clear();
  objects.clear();
  PushHolder(ctx);
  // Every key but the hidden state pointer, which enumeration skips.
  duk_enum(ctx, -1, DUK_ENUM_OWN_PROPERTIES_ONLY | DUK_ENUM_INCLUDE_NONENUMERABLE);
  while (duk_next(ctx, -1, 0)) {
    duk_del_prop(ctx, -3);
  }
  duk_pop(ctx);
  duk_push_bare_array(ctx);
  duk_put_prop_string(ctx, -2, kValuesKey);
  duk_pop(ctx);
  values_count_ = 0;
}

double BridgeState::AddEnumeration(Enumeration enumeration) {
  const double id = next_enumeration_++;
  enumerations_.emplace(id, std::move(enumeration));
  return id;
}

BridgeState::Enumeration* BridgeState::FindEnumeration(double id) {
  const auto it = enumerations_.find(id);
  return it == enumerations_.end() ? nullptr : &it->second;
}

void BridgeState::RemoveEnumeration(double id) { enumerations_.erase(id); }

}  // namespace arbora::host::bridge
