#pragma once

// Internal to the bridge: what it keeps for one engine heap.
//
// The heap stash (which no script can reach) holds one holder object with
//   - a hidden pointer to the heap's BridgeState, deleted by the holder's
//     finalizer: when the heap is destroyed, and never before, since the
//     stash keeps the holder alive;
//   - "values", every script value that stands for an Automation object,
//     which keeps them alive (and so the same) for the heap's life;
//   - the shared script values the other parts make on first use (the
//     proxy handler, the Enumerator prototype), under names of their own.
//
// The BridgeState owns the one reference the bridge takes to each object a
// script was given, and the enumerators of live Enumerator objects. The
// script values only hold an object's identity pointer, looked up here at
// every use, so a value that outlives the state (in a finalizer that runs
// while the heap is destroyed) finds nothing instead of a freed object.
//
// Used by the one thread running the heap; nothing is locked.

#include <cstdint>
#include <unordered_map>

#include "Automation/dispatch.h"
#include "Automation/enumerator.h"
#include "Automation/ref.h"
#include "Automation/unknown.h"
#include "Automation/variant.h"
#include "duktape.h"

namespace arbora::host::bridge {

// The hidden key under which a script value stands for an object: its
// identity pointer. Hidden keys bypass proxies, so it reads the same from a
// proxy and from its target.
inline constexpr char kIdentityKey[] = DUK_HIDDEN_SYMBOL("ArboraIdentity");

class BridgeState {
 public:
  // One object as the bridge holds it. Exactly one of the two is set: an
  // IDispatch, presented as a proxy, or a bare IUnknown (an enumerator),
  // presented as an opaque value only Enumerator accepts.
  struct Held {
    automation::Ref<automation::IDispatch> dispatch;
    automation::Ref<automation::IUnknown> unknown;
    void* script_value = nullptr;  // kept alive by the holder's "values"
  };

  // The iteration state of one Enumerator object.
  struct Enumeration {
    automation::Ref<automation::IEnumVariant> enumerator;  // null: nothing to walk
    automation::Variant current;
    bool at_end = true;
  };

  // The state of `ctx`'s heap, made with its holder on first use. Raises a
  // script error once the heap is being destroyed and the state is gone.
  static BridgeState& Of(duk_context* ctx);
  // The same, but null instead of raising once the state is gone.
  static BridgeState* IfAlive(duk_context* ctx);
  // Pushes the holder object, made on first use.
  static void PushHolder(duk_context* ctx);
  // Pushes the shared value the holder keeps under `key`; the first time,
  // `make` pushes it (one value more on the stack) and the holder keeps it.
  static void PushShared(duk_context* ctx, const char* key, void (*make)(duk_context*));

  // Null when `identity` was never given to a script.
  const Held* Find(const automation::IUnknown* identity) const;
  // Pushes the script value already made for `identity`; false (nothing
  // pushed) when there is none.
  bool PushKnown(duk_context* ctx, const automation::IUnknown* identity) const;
  // Takes over `held` for `identity`, whose script value is at the top of
  // the stack, and keeps that value alive. REQUIRES: Find(identity) is null.
  void Add(duk_context* ctx, const automation::IUnknown* identity, Held held);

  // Releases every object and enumerator, and drops the script values the
  // holder keeps (the objects' values and the shared ones); enumeration
  // numbers go on counting. May raise (no memory).
  void ReleaseAll(duk_context* ctx);

  // Enumerations are numbered; a number is never reused in a heap.
  double AddEnumeration(Enumeration enumeration);
  // Null for a number that is not (or no longer) in use.
  Enumeration* FindEnumeration(double id);
  void RemoveEnumeration(double id);

 private:
  static duk_ret_t FinalizeHolder(duk_context* ctx);

  std::unordered_map<const automation::IUnknown*, Held> objects_;
  std::unordered_map<double, Enumeration> enumerations_;
  double next_enumeration_ = 1;
  duk_uarridx_t values_count_ = 0;
};

}  // namespace arbora::host::bridge
