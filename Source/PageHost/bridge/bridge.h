#pragma once

// The bridge between the script engine and Automation objects: how a page's
// script sees the host's objects (Request, Response, Server) and the
// components it creates.
//
// An Automation object appears to a script as one value per object, for as
// long as the heap lives: `obj.Name` resolves Name at run time by the
// object's own rules (without regard to letter case, for the runtime's
// objects), and calling the value itself, `nodes(1)`, calls its default
// member. A property is read when it is named, a method is a function to
// call, and a property whose get takes parameters is both: `c.Item(2)`
// calls it with the arguments, while `c.Item` used as a value (converted,
// compared, written, passed or assigned to an Automation member, its own
// properties read) is its value read without arguments. Such a value is
// still a function to `typeof` and `===`. A name the object does not know
// raises error 438 ("Object doesn't support this property or method"),
// read, called or assigned; `"Name" in obj` tests for it without raising.
// Automation errors become script errors whose `number` is the status code
// (a signed 32-bit integer) and whose `description` and `message` are the
// description, so a page can catch them, and the script layer reports the
// number of one it did not catch.
// See dispatch_traps.h for every rule and values.h for the conversions.
//
// The bridge holds one reference to each object a script has been given
// and releases them all when the heap is destroyed, or earlier, when the
// host ends a page in a heap it keeps (ReleaseBridgeObjects).
//
// Every function here runs on the thread that owns the heap, inside a
// protected call (ScriptContext::CallProtected) or a native function: it
// raises script errors rather than return them.

#include "Automation/dispatch.h"
#include "duktape.h"

namespace arbora::host {

// Defines the bridge's globals: the Enumerator constructor.
void InstallBridge(duk_context* ctx);

// Releases, now, every object the heap's scripts were given, and forgets
// the script values the bridge made for them and shares between them, so
// that the heap can run another page with nothing of this one's: a value
// kept past this stands for no object and raises an error when used.
void ReleaseBridgeObjects(duk_context* ctx);

// Defines the global `name` as the value for `object` (null when it is
// null), read-only and permanent, as the page's own objects are.
void DefineGlobalObject(duk_context* ctx, const char* name, automation::IDispatch* object);

}  // namespace arbora::host
