#pragma once

// Internal to the JavaScript engine: assignments to a call, which server
// pages write to set a parameterised property of a host object:
//
//   Session("user") = name;           Response.Cookies("id")("k") = 7;
//
// JavaScript reads `f(x) = v` as an assignment to no place and fails when
// it runs. RewriteCallAssignments turns each such assignment into a call
// of the bridge's property put (kCallAssignmentFunction) with the callee,
// the call's arguments and the value, which the object then receives as a
// property let (or set, for an object value) with those arguments:
//
//   __arboraLet(Session, ["user"], name);
//
// Only `=` counts (`+=` and the rest stay as they are: failing when they
// run, as they do now). Strings, comments and regular expressions are
// skipped. The value ends where its statement does: at ";", at a closing
// bracket or comma of the enclosing code, or at a line break after which
// the statement could not go on. Nothing is added or dropped at a line
// break, so every line keeps its number (columns after a rewrite shift).
// Pure function, safe on any thread.

#include <string>
#include <string_view>

namespace arbora::host {

inline constexpr char kCallAssignmentFunction[] = "__arboraLet";

std::string RewriteCallAssignments(std::string_view code);

}  // namespace arbora::host
