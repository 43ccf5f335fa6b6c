#pragma once

// The errors of Session and Application. Misused values carry the
// invalid-procedure-call code (5), states that cannot serve a request the
// unspecified-error code, as the other page objects' errors do.

#include "Automation/status.h"
#include "Automation/text.h"

namespace arbora::host::state_errors {

// `owner` ("Session", "Application") refuses an object stored under `key`.
automation::Status ObjectRefused(automation::StringView owner, automation::StringView key,
                                 automation::StringView why);
// A value of a type no store keeps (an Error value, an IUnknown).
automation::Status ValueRefused(automation::StringView owner, automation::StringView key);
// Session.Timeout of a number of minutes below 1.
automation::Status InvalidTimeout(int32_t minutes);
// The object the global file declares as `id` cannot be had where the page
// runs: `why` says why (no session, a store that keeps no objects).
automation::Status ObjectOutOfReach(automation::StringView id, automation::StringView why);
// The object `id` could not be made: `why`, its code kept and its
// description led by the id.
automation::Status ObjectNotMade(automation::StringView id, const automation::Status& why);
// The object `id`, of class `class_name`, is declared at application scope
// but its class is not registered as usable from any thread.
automation::Status ApartmentAtApplicationScope(automation::StringView id,
                                               automation::StringView class_name,
                                               automation::StringView threading_model);
// The session store failed: `why` says how.
automation::Status StoreFailed(automation::StringView why);

}  // namespace arbora::host::state_errors
