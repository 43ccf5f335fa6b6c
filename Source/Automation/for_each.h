#pragma once

// Walking a collection the way `For Each` does: ask the object for its
// enumerator (member -4) and read it to the end.

#include <vector>

#include "Automation/dispatch.h"
#include "Automation/enumerator.h"
#include "Automation/ref.h"
#include "Automation/status.h"
#include "Automation/variant.h"

namespace arbora::automation {

// `value` as an enumerator: an Unknown or Dispatch value whose object has
// IEnumVariant. On success the caller holds one reference. Errors: type
// mismatch for any other value (Nothing included).
ErrorOr<Ref<IEnumVariant>> AsEnumerator(const Variant& value);

// The enumerator `collection` hands out as its member -4, called as a
// method or read as a property. On success the caller holds one reference.
// Errors: the member's own (member-not-found when there is none); type
// mismatch when it gives no enumerator.
ErrorOr<Ref<IEnumVariant>> EnumeratorOf(IDispatch& collection);

// Every value `collection` enumerates, in order. Errors: those of
// EnumeratorOf; the enumerator's own errors.
ErrorOr<std::vector<Variant>> EnumerateValues(IDispatch& collection);

}  // namespace arbora::automation
