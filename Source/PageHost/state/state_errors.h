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
// The session store failed: `why` says how.
automation::Status StoreFailed(automation::StringView why);

}  // namespace arbora::host::state_errors
