#pragma once

// Internal to the bridge: what it keeps for one engine heap.
//
// The heap stash (which no script can reach) holds one holder object with
//   - a hidden pointer to the heap's BridgeState, deleted by the holder's
//     finalizer: when the heap is destroyed, and never before, since the
//     stash keeps the holder alive. The ScriptHeap keeps the same pointer
//     for quick access, cleared by the same finalizer;
//   - "values", every script value that stands for an Automation object,
//     which keeps them alive (and so the same) until the objects are
//     released;
//   - "shared", the script values made once per heap (the proxy handlers,
//     the conversion functions, each class's name cache), which hold no
//     Automation object and nothing a script can reach or change.
//
// The BridgeState owns the one reference the bridge takes to each object a
// script was given, in a slot numbered in the order the objects were
// given; the enumerators of live Enumerator objects; the arrays scripts
// hold (vb_array_object.h); and the classes
// (bridged_class.h) of the objects it has seen. A script value holds only
// its object's slot number, looked up here at every use, so a value that
// outlives its object (in a finalizer that runs while the heap is
// destroyed, or after ReleaseObjects) finds nothing instead of a freed
// object. Slot numbers are never reused in a heap.
//
// Used by the one thread running the heap; nothing is locked.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Automation/dispatch.h"
#include "Automation/dispatch_table.h"
#include "Automation/enumerator.h"
#include "Automation/ref.h"
#include "Automation/unknown.h"
#include "Automation/variant.h"
#include "PageHost/bridge/bridged_class.h"
#include "duktape.h"

namespace arbora::host::bridge {

// The hidden key under which a script value stands for an object: its slot
// number. Hidden keys bypass proxies, so it reads the same from a proxy and
// from its target.
inline constexpr char kSlotKey[] = DUK_HIDDEN_SYMBOL("ArboraSlot");

class BridgeState {
 public:
  // One object as the bridge holds it. Exactly one of the two is set: an
  // IDispatch, presented as a proxy, or a bare IUnknown (an enumerator),
  // presented as an opaque value only Enumerator accepts.
  struct Held {
    automation::Ref<automation::IDispatch> dispatch;
    automation::Ref<automation::IUnknown> unknown;
    // The dispatch's class; null for an object without type information
    // and for a bare IUnknown.
    BridgedClass* klass = nullptr;
    void* script_value = nullptr;  // kept alive by the holder's "values"
  };

  // The iteration state of one Enumerator object.
  struct Enumeration {
    automation::Ref<automation::IEnumVariant> enumerator;  // null: nothing to walk
    automation::Variant current;
    bool at_end = true;
  };

  BridgeState() = default;
  BridgeState(const BridgeState&) = delete;
  BridgeState& operator=(const BridgeState&) = delete;

  // The state of `ctx`'s heap, made with its holder on first use. Raises a
  // script error once the heap is being destroyed and the state is gone.
  static BridgeState& Of(duk_context* ctx);
  // The same, but null instead of raising once the state is gone.
  static BridgeState* IfAlive(duk_context* ctx);
  // Pushes the shared value the holder keeps under `key`; the first time,
  // `make` pushes it (one value more on the stack) and the holder keeps it.
  static void PushShared(duk_context* ctx, const char* key, void (*make)(duk_context*));

  // The object in slot `slot`; null for a slot that holds none (any more).
  const Held* AtSlot(double slot) const;
  // Pushes the script value already made for `identity`; false (nothing
  // pushed) when there is none.
  bool PushKnown(duk_context* ctx, const automation::IUnknown* identity) const;
  // The slot number the next Add gives.
  double next_slot() const { return first_slot_ + static_cast<double>(held_.size()); }
  // Takes over `held` for `identity`, whose script value is at the top of
  // the stack and carries next_slot() under kSlotKey, and keeps that value
  // alive. REQUIRES: PushKnown(identity) is false.
  void Add(duk_context* ctx, const automation::IUnknown* identity, Held held);

  // Releases every object and enumerator scripts were given, and lets their
  // script values go; values still reachable find nothing from here on.
  // Classes stay known.
  void ReleaseObjects(duk_context* ctx);

  // The class of objects that describe themselves by `table`, made on
  // first use. Lives as long as the state.
  BridgedClass& ClassOf(duk_context* ctx, const automation::DispatchTable& table);

  // Arrays handed to scripts (an opaque value each, and each VBArray made
  // over one) are numbered the same way; the state keeps each one's own
  // copy until its script value goes or the objects are released.
  double AddArray(automation::SafeArray array);
  // Null for a number that is not (or no longer) in use.
  const automation::SafeArray* FindArray(double id) const;
  void RemoveArray(double id);

  // Enumerations are numbered; a number is never reused in a heap.
  double AddEnumeration(Enumeration enumeration);
  // Null for a number that is not (or no longer) in use.
  Enumeration* FindEnumeration(double id);
  void RemoveEnumeration(double id);

 private:
  static duk_ret_t FinalizeHolder(duk_context* ctx);
  // Pushes the holder object, made (with the state) on first use.
  static void PushHolder(duk_context* ctx);

  // Slot first_slot_ + i is held_[i]. Invariant: every identity in slots_
  // maps to a slot in held_, and "values" holds exactly held_'s values, at
  // the same positions.
  std::vector<Held> held_;
  double first_slot_ = 1;
  std::unordered_map<const automation::IUnknown*, double> slots_;
  void* values_ = nullptr;  // the holder's "values" array
  // The holder's "shared" values by the key PushShared was given, compared
  // by address: a handful, looked up at every access.
  std::vector<std::pair<const char*, void*>> shared_;
  std::unordered_map<const automation::DispatchTable*, std::unique_ptr<BridgedClass>> classes_;
  std::unordered_map<double, Enumeration> enumerations_;
  double next_enumeration_ = 1;
  std::unordered_map<double, automation::SafeArray> arrays_;
  double next_array_ = 1;
};

}  // namespace arbora::host::bridge
