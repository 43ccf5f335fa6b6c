#pragma once

// Internal to the bridge: the script values that stand for Automation
// objects.
//
// An IDispatch is presented as a proxy whose target is a native function,
// so the value itself is callable: calling it calls the object's default
// member. The target holds the object's slot number (see bridge_state.h);
// the proxy's traps (dispatch_traps.h) resolve names at run time, through
// the object's class (bridged_class.h) when it has type information. A
// heap has one value per object identity, made on first use and kept until
// the objects are released, so `a === b` holds exactly when both stand for
// the same object. Apart from the two engine objects each value is made
// of, nothing is made per object: handlers, conversions and name caches
// are shared, and no value has a finalizer.

#include <cstddef>

#include "Automation/dispatch.h"
#include "Automation/ref.h"
#include "Automation/unknown.h"
#include "PageHost/bridge/bridge_state.h"
#include "duktape.h"

namespace arbora::host::bridge {

// Pushes the value for `object`: null for null. The bridge takes one
// reference to the object the first time, released when the heap is
// destroyed or by ReleaseObjects.
void PushDispatch(duk_context* ctx, automation::IDispatch* object);
// Pushes the value for an IUnknown: the object's proxy when it answers
// IDispatch, else an opaque value that only Enumerator accepts; undefined
// for null.
void PushUnknown(duk_context* ctx, automation::IUnknown* object);

// What the value at `index` stands for; null when it is no such value.
const BridgeState::Held* HeldAt(duk_context* ctx, duk_idx_t index);
// The IDispatch the value at `index` stands for. Raises a TypeError when it
// stands for none.
automation::Ref<automation::IDispatch> DispatchAt(duk_context* ctx, duk_idx_t index);
// The IDispatch held in `slot`. Raises a TypeError when none is (any
// more).
automation::Ref<automation::IDispatch> DispatchInSlot(duk_context* ctx, double slot);

// Invokes member `id` of `object` as method or property get with the
// native call's arguments from `first` on, and pushes the result. Trailing
// undefined arguments are left off; the others convert as ArgumentAt does,
// straight into the argument array, which lives on the native stack for up
// to kInlineArguments of them. Raises the member's error. Returns 1, for
// the native function to return.
inline constexpr size_t kInlineArguments = 8;
duk_ret_t InvokeWithArguments(duk_context* ctx, automation::IDispatch& object,
                              automation::DispId id, duk_idx_t first);

// Pushes the shared function that gives `this`'s default value as text
// ("toString") or as it is ("valueOf").
enum class Conversion { kToString, kValueOf };
void PushConversion(duk_context* ctx, Conversion conversion);

}  // namespace arbora::host::bridge
