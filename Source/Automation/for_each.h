#pragma once

// Walking a collection the way `For Each` does: ask the object for its
// enumerator (member -4) and read it to the end.

#include <vector>

#include "Automation/dispatch.h"
#include "Automation/status.h"
#include "Automation/variant.h"

namespace arbora::automation {

// Every value `collection` enumerates, in order. Errors: member-not-found
// when it has no enumerator; type mismatch when the enumerator member gives
// no enumerator; the enumerator's own errors.
ErrorOr<std::vector<Variant>> EnumerateValues(IDispatch& collection);

}  // namespace arbora::automation
