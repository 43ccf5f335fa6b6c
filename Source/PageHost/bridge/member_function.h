#pragma once

// Internal to the bridge: the values a member of an Automation object reads
// as when it is not read at once.
//
// A method reads as a function: calling it invokes the method with the
// call's arguments. A property whose get takes parameters reads as a
// property reference, because the engine cannot tell a read that is about
// to be called from one that is not: `c.Item(2)` and `c.Item` both read
// `Item` first. A reference is callable (a call invokes the get with the
// call's arguments) and otherwise stands for the property's value, read
// without arguments at each use (property_traps.h): conversions, property
// reads, and passing or assigning it to an Automation member all see that
// value.
//
// Both are made once per member and object, on first use, and kept on the
// object's proxy target, so reading one again allocates nothing and
// `c.Item === c.ITEM` holds. Neither carries the object's identity key, so
// neither passes for the object itself.

#include "Automation/dispatch.h"
#include "Automation/status.h"
#include "Automation/variant.h"
#include "duktape.h"

namespace arbora::host::bridge {

enum class MemberForm {
  kFunction,           // a method
  kPropertyReference,  // a property whose get takes parameters
};

// Pushes the value member `id` of the object whose proxy target is at
// `target` reads as, in `form`. `spelling`, when not DUK_INVALID_INDEX, is
// the name the script read it by, which names this member in this form for
// every object of the class (true of names resolved by type information);
// the value is then kept under that spelling too.
void PushMemberValue(duk_context* ctx, duk_idx_t target, automation::DispId id, MemberForm form,
                     duk_idx_t spelling);

// Whether the value at `index` is a property reference.
bool IsPropertyReference(duk_context* ctx, duk_idx_t index);

// The object and member the reference at `index` stands for.
// REQUIRES: IsPropertyReference(ctx, index). Raises a TypeError when the
// object is no longer held.
struct ReferencedMember {
  automation::Ref<automation::IDispatch> object;
  automation::DispId id;
};
ReferencedMember ReferencedMemberAt(duk_context* ctx, duk_idx_t index);

// The value of the property the reference at `index` stands for: its get
// invoked without arguments, references read through. Errors: the member's
// own (param-not-optional for a get whose parameters are required).
// REQUIRES: IsPropertyReference(ctx, index). Raises a TypeError when the
// object is no longer held (the heap is being destroyed).
automation::ErrorOr<automation::Variant> ReadPropertyReference(duk_context* ctx, duk_idx_t index);

}  // namespace arbora::host::bridge
