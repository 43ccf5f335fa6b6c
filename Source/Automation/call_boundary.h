#pragma once

// The guard every entry point a client reaches runs its body in: the
// IDispatch and IEnumVariant members of the runtime's objects, class
// factories, and the exported functions of server libraries.
//
// Our code reports failures as Status, never by throwing; the one exception
// it can still meet is std::bad_alloc, from an allocation that did not fit
// (a string of a million characters appended once too often). Entry points
// are noexcept, so letting it pass would end the process. The guard answers
// error 7 ("Out of memory") instead, and the caller goes on: the memory the
// failed call held is released as the exception unwinds.
//
// Making the error allocates a few dozen bytes. A process so exhausted that
// even those are refused still ends, as it would have before.

#include <new>
#include <type_traits>

#include "Automation/errors.h"
#include "Automation/status.h"

namespace arbora::automation {

// Returns `body()` (a Status or an ErrorOr<T>), or error 7 when it threw
// std::bad_alloc. Any other exception is a bug and still ends the process.
template <class Body>
auto AtCallBoundary(Body&& body) noexcept -> std::invoke_result_t<Body&> {
  try {
    return body();
  } catch (const std::bad_alloc&) {
  }
  // Made outside the handler, once the exception and what it unwound are
  // gone, so the memory they held is free again.
  return errors::OutOfMemory();
}

}  // namespace arbora::automation
