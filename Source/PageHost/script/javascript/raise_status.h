#pragma once

// An Automation failure raised as a script error, the one shape every host
// failure takes in a page: an Error whose `number` is the status code as a
// signed 32-bit integer (-2146828281 for 0x800A0007) and whose `description`
// and `message` are the status's description. A script's catch reads it as
// it reads any host error, and the script layer reports the number of one
// nobody caught.
//
// Runs on the thread that owns the heap, inside a native function or a
// protected call.

#include <string_view>

#include "Automation/status.h"
#include "duktape.h"

namespace arbora::host {

// Raises the error for status `code` whose description is `description`,
// bytes as the engine holds strings (NUL allowed). Never returns.
[[noreturn]] void RaiseStatusError(duk_context* ctx, std::string_view description,
                                   automation::StatusCode code);

}  // namespace arbora::host
