#include "PageHost/bridge/bridge_state.h"

#include <utility>

#include "PageHost/script/javascript/script_heap.h"

namespace arbora::host::bridge {

namespace {

constexpr char kHolderKey[] = "arbora.bridge";
constexpr char kStateKey[] = DUK_HIDDEN_SYMBOL("ArboraState");
constexpr char kValuesKey[] = "values";
constexpr char kSharedKey[] = "shared";
constexpr char kClassesKey[] = "classes";

}  // namespace

void BridgeState::PushHolder(duk_context* ctx) {
  duk_push_heap_stash(ctx);
  if (duk_get_prop_literal(ctx, -1, kHolderKey)) {
    duk_remove(ctx, -2);
    return;
  }
  duk_pop(ctx);
  auto state = std::make_unique<BridgeState>();
  duk_push_bare_object(ctx);
  duk_push_pointer(ctx, state.get());
  duk_put_prop_literal(ctx, -2, kStateKey);
  ScriptHeap::Of(ctx).set_bridge_state(state.get());
  duk_push_c_function(ctx, &BridgeState::FinalizeHolder, 2);
  duk_set_finalizer(ctx, -2);
  // From here the holder's finalizer owns the state, even if what follows
  // raises and the holder is dropped.
  BridgeState* const owned = state.release();
  duk_push_bare_array(ctx);
  owned->values_ = duk_get_heapptr(ctx, -1);
  duk_put_prop_literal(ctx, -2, kValuesKey);
  duk_push_bare_object(ctx);
  duk_put_prop_literal(ctx, -2, kSharedKey);
  duk_push_bare_array(ctx);
  duk_put_prop_literal(ctx, -2, kClassesKey);
  duk_dup_top(ctx);
  duk_put_prop_literal(ctx, -3, kHolderKey);
  duk_remove(ctx, -2);
}

void BridgeState::PushShared(duk_context* ctx, const char* key, void (*make)(duk_context*)) {
  BridgeState& state = Of(ctx);
  for (const auto& [known_key, value] : state.shared_) {
    if (known_key == key) {
      duk_push_heapptr(ctx, value);
      return;
    }
  }
  PushHolder(ctx);
  duk_get_prop_literal(ctx, -1, kSharedKey);
  duk_remove(ctx, -2);
  if (!duk_get_prop_string(ctx, -1, key)) {
    duk_pop(ctx);
    make(ctx);
    duk_dup_top(ctx);
    duk_put_prop_string(ctx, -3, key);
  }
  duk_remove(ctx, -2);
  state.shared_.emplace_back(key, duk_get_heapptr(ctx, -1));
}

BridgeState* BridgeState::IfAlive(duk_context* ctx) {
  return static_cast<BridgeState*>(ScriptHeap::Of(ctx).bridge_state());
}

BridgeState& BridgeState::Of(duk_context* ctx) {
  BridgeState* state = IfAlive(ctx);
  if (state == nullptr) {
    // Made on first use; a holder already there has had its state deleted.
    PushHolder(ctx);
    duk_pop(ctx);
    state = IfAlive(ctx);
  }
  if (state == nullptr) {
    (void)duk_error(ctx, DUK_ERR_ERROR, "the page's Automation objects have been released");
  }
  return *state;
}

duk_ret_t BridgeState::FinalizeHolder(duk_context* ctx) {
  duk_get_prop_literal(ctx, 0, kStateKey);
  auto* state = static_cast<BridgeState*>(duk_get_pointer(ctx, -1));
  duk_pop(ctx);
  if (state == nullptr) return 0;
  // Cleared first: releasing the objects runs their destructors, and
  // nothing may find the state half torn down. The heap may already know
  // a newer state, if this holder was dropped from the stash.
  duk_push_pointer(ctx, nullptr);
  duk_put_prop_literal(ctx, 0, kStateKey);
  ScriptHeap& heap = ScriptHeap::Of(ctx);
  if (heap.bridge_state() == state) heap.set_bridge_state(nullptr);
  delete state;
  return 0;
}

const BridgeState::Held* BridgeState::AtSlot(double slot) const {
  if (!(slot >= first_slot_)) return nullptr;
  const double index = slot - first_slot_;
  if (index >= static_cast<double>(held_.size())) return nullptr;
  return &held_[static_cast<size_t>(index)];
}

bool BridgeState::PushKnown(duk_context* ctx, const automation::IUnknown* identity) const {
  const auto it = slots_.find(identity);
  if (it == slots_.end()) return false;
  duk_push_heapptr(ctx, AtSlot(it->second)->script_value);
  return true;
}

void BridgeState::Add(duk_context* ctx, const automation::IUnknown* identity, Held held) {
  held.script_value = duk_get_heapptr(ctx, -1);
  // Kept alive before it is recorded: a record without a live value would
  // hand out a dangling pointer.
  duk_push_heapptr(ctx, values_);
  duk_dup(ctx, -2);
  duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(held_.size()));
  duk_pop(ctx);
  const double slot = next_slot();
  held_.push_back(std::move(held));
  slots_.emplace(identity, slot);
}

void BridgeState::ReleaseObjects(duk_context* ctx) {
  // Taken out first: an object's destructor may call back into a script,
  // which must find the slots already empty.
  std::vector<Held> held = std::exchange(held_, {});
  std::unordered_map<double, Enumeration> enumerations = std::exchange(enumerations_, {});
  std::unordered_map<double, automation::SafeArray> arrays = std::exchange(arrays_, {});
  first_slot_ += static_cast<double>(held.size());
  slots_.clear();
  duk_push_heapptr(ctx, values_);
  duk_set_length(ctx, -1, 0);
  duk_pop(ctx);
}

BridgedClass& BridgeState::ClassOf(duk_context* ctx, const automation::DispatchTable& table) {
  auto& klass = classes_[&table];
  if (!klass) {
    PushHolder(ctx);
    duk_get_prop_literal(ctx, -1, kClassesKey);
    const auto position = static_cast<duk_uarridx_t>(duk_get_length(ctx, -1));
    duk_push_bare_object(ctx);
    void* const names = duk_get_heapptr(ctx, -1);
    duk_put_prop_index(ctx, -2, position);
    duk_pop_2(ctx);
    klass = std::make_unique<BridgedClass>(table, names);
  }
  return *klass;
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

double BridgeState::AddArray(automation::SafeArray array) {
  const double id = next_array_++;
  arrays_.emplace(id, std::move(array));
  return id;
}

const automation::SafeArray* BridgeState::FindArray(double id) const {
  const auto it = arrays_.find(id);
  return it == arrays_.end() ? nullptr : &it->second;
}

void BridgeState::RemoveArray(double id) { arrays_.erase(id); }

}  // namespace arbora::host::bridge
