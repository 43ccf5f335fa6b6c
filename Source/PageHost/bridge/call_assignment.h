#pragma once

// Internal to the bridge: the native function the program writer turns an
// assignment to a call into (script/javascript/call_assignment.h):
//
//   __arboraLet(target, [arguments], value)
//
// `target` is what was called: an Automation object (its default member
// is assigned) or a property reference (that property is). The member is
// invoked as a property let with the arguments and the value last; an
// object value is assigned by reference when the member has a set. The
// member's error is raised; any other target raises a ReferenceError, as
// the assignment itself would have. Returns the value, as an assignment
// does.

#include "duktape.h"

namespace arbora::host::bridge {

// Defines the function as a global of `ctx`, neither writable nor listed.
void DefineCallAssignment(duk_context* ctx);

}  // namespace arbora::host::bridge
