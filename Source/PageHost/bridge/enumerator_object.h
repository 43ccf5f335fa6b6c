#pragma once

// Internal to the bridge: the global constructor Enumerator, which walks a
// collection:
//
//   for (var e = new Enumerator(nodes); !e.atEnd(); e.moveNext()) e.item().Text
//
// new Enumerator(c) asks the collection for its enumerator (member -4,
// method or property get, as `For Each` does) and fetches the first value;
// it also takes the enumerator value a collection hands out itself, and
// nothing (undefined) for an empty walk. atEnd() tells whether the values
// ran out, item() gives the current one (undefined at the end), moveNext()
// fetches the next and moveFirst() starts over. Called without `new` it
// constructs all the same.
//
// Errors: member-not-found for an object with no enumerator, type mismatch
// for a value that is no collection or an enumerator member giving no
// enumerator, and the enumerator's own.
//
// Each Enumerator's enumerator is released by the finalizer of its script
// object, or when the heap is destroyed.

#include "duktape.h"

namespace arbora::host::bridge {

// Defines the global Enumerator, replacing any earlier one.
void DefineEnumerator(duk_context* ctx);

}  // namespace arbora::host::bridge
