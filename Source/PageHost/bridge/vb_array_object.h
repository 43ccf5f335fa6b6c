#pragma once

// Internal to the bridge: arrays from Automation, and the global
// constructor VBArray that reads them.
//
// An array variant reaches a script as an opaque value: an object with no
// properties of its own that a script can only pass on (to an object's
// member, where it is the same array again) or hand to VBArray:
//
//   var a = new VBArray(dict.Keys());
//   a.dimensions(); a.lbound(1); a.ubound(2); a.getItem(0, 1); a.toArray()
//
// dimensions() is the number of dimensions; lbound(d) and ubound(d) a
// dimension's first and last subscript (d from 1, 1 when left off);
// getItem(i, ...) the element at those subscripts, one per dimension;
// toArray() a script array of every element in storage order (the first
// subscript varying fastest). Elements convert as any Automation value does
// (values.h); a Byte array's are numbers. Called without `new` it
// constructs all the same.
//
// Errors: a TypeError "VBArray expected" for a value that is no array;
// subscript out of range (9) for a dimension or subscript outside the
// array's.
//
// Each value keeps its own copy of the array (shared until written, see
// safe_array.h), released by the value's finalizer, or with the page's
// objects (BridgeState::ReleaseObjects).

#include "Automation/safe_array.h"
#include "duktape.h"

namespace arbora::host::bridge {

// Pushes the opaque value for `array`.
void PushArray(duk_context* ctx, automation::SafeArray array);
// The array the opaque value at `index` holds; null for any other value.
const automation::SafeArray* ArrayAt(duk_context* ctx, duk_idx_t index);

// Defines the global VBArray, replacing any earlier one.
void DefineVBArray(duk_context* ctx);

}  // namespace arbora::host::bridge
