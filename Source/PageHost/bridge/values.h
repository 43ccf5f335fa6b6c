#pragma once

// Internal to the bridge: values between the script engine and Automation.
//
// Script to Automation: undefined is the omitted-argument marker when
// passed (Empty when assigned), null is Null, true/false are True (-1) and
// False, a number is a Long when it is a whole number in the signed 32-bit
// range (negative zero excepted) and a Double otherwise, a string is a
// String, a Date a Date (its UTC day and time; an invalid Date is a type
// mismatch), an opaque array value (vb_array_object.h) its array, a value
// standing for an Automation object is that object, and a property
// reference (member_function.h) is the property's value, read then. Any
// other object or function is a type mismatch (13): a script's own objects
// and arrays, and an object's methods, mean nothing to an Automation
// object.
//
// Automation to script: Empty is undefined, Null null, Boolean a boolean,
// Integer, Long, Single, Double, Currency and Byte numbers, Date a Date
// (read as UTC), String a string, an array an opaque array value, an object
// its value (Nothing is null), an IUnknown the value PushUnknown gives, and
// an Error (the omitted marker included) undefined.

#include "Automation/status.h"
#include "Automation/variant.h"
#include "duktape.h"

namespace arbora::host::bridge {

// Stores the value at `index` as an argument in `out`, whatever `out` held
// (a string's text is decoded once, into `out`). Errors: type mismatch; a
// property reference's own; `out` is then Empty.
automation::Status ArgumentAt(duk_context* ctx, duk_idx_t index, automation::Variant& out);
// The same for a value assigned to a property.
automation::Status AssignedAt(duk_context* ctx, duk_idx_t index, automation::Variant& out);

// Pushes `value`, read through references.
void PushVariant(duk_context* ctx, const automation::Variant& value);

}  // namespace arbora::host::bridge
