#pragma once

// Internal to the bridge: the proxy handlers shared by every value that
// stands for an IDispatch and by every property reference
// (member_function.h). Traps resolve names on each access, by the object's
// own rules (usually without regard to letter case).
//
// An object's handler:
//   get  `obj.Name`: a method gives a function invoking it; a property whose
//        get takes parameters (required or optional) gives its property
//        reference, so both `obj.Item(2)` and `obj.Item` work; a property
//        with a get and no parameters is read now; a member that cannot be
//        read (a let-only or set-only property) raises the member-not-found
//        error. A name the object does not know raises error 438 naming it,
//        so calling it does too, and so does `typeof obj.Name` (test with
//        `"Name" in obj` instead); only an unknown "prototype", which the
//        engine reads for `new obj()`, is undefined, so that the call
//        refuses with its TypeError. "toString" and "valueOf" give the
//        object's default value, as text and as it is, which is what
//        `"" + node` and `node == "x"` use. Objects without type
//        information are read with a property get, and a member that
//        refuses one for want of arguments (or as no property) gives a
//        function instead.
//   set  `obj.Name = v`: an object is assigned by reference (property set)
//        when the member has a set, else by value (let); null assigned to
//        a member with a set assigns Nothing; every other value is a let,
//        which a member with only a set refuses with member-not-found. A
//        name the object does not know raises error 438.
//   has  `"Name" in obj`: whether the object knows the name; never raises
//        for an unknown one.
//
// A property reference's handler stands for the property's value, read
// (its get invoked without arguments) at each use:
//   get  "toString" gives a function giving String(value), "valueOf" one
//        giving the value (an object's default value, for an object), so
//        `"" + c.Item`, `c.Item == "a"` and String(c.Item) see the value;
//        any other name is read from the value: `c.Item.length`, the
//        properties of an object it gives. A function read from a value
//        that is not an object comes bound to it, so `c.Item.toFixed(1)`
//        works as on the value itself.
//   set  assigns to the value when it is an object; else refused, as
//        assigning to a property of a string is.
//   has  `in` on the value.
//
// Calls of the values themselves reach the proxies' targets
// (bridged_object.h, member_function.h).

#include "duktape.h"

namespace arbora::host::bridge {

// Push the handlers, each made once per heap.
void PushProxyHandler(duk_context* ctx);
void PushReferenceHandler(duk_context* ctx);

}  // namespace arbora::host::bridge
