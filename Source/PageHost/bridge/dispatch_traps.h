#pragma once

// Internal to the bridge: the proxy handler shared by every value that
// stands for an IDispatch. Its traps resolve names on each access, by the
// object's own rules (usually without regard to letter case):
//
//   get  `obj.Name`: a member that must be called (a method, or a property
//        whose get takes required arguments) gives a function invoking it;
//        a property with a get and no required arguments is read now; a
//        member that cannot be read (a let-only property) raises the
//        member-not-found error; a name the object does not know gives
//        undefined, so `if (obj.Maybe)` can test for it. "toString" and
//        "valueOf" give the object's default value, as text and as it is,
//        which is what `"" + node` and `node == "x"` use. Objects without
//        type information are read with a property get, and a member that
//        refuses one for want of arguments (or as no property) gives a
//        function instead.
//   set  `obj.Name = v`: an object is assigned by reference (property set)
//        when the member has a set, else by value (let); null assigned to
//        a member with a set assigns Nothing; every other value is a let.
//        An unknown name raises the unknown-name error.
//   has  `"Name" in obj`: whether the object knows the name.
//
// Calls of the value itself reach the proxy's target (bridged_object.h).

#include "duktape.h"

namespace arbora::host::bridge {

// Pushes the handler, made once per heap.
void PushProxyHandler(duk_context* ctx);

}  // namespace arbora::host::bridge
