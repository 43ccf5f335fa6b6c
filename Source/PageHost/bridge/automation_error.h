#pragma once

// Internal to the bridge: Automation errors raised as script errors, and the
// guard every native function of the bridge runs its body in.

#include <new>

#include "Automation/errors.h"
#include "Automation/status.h"
#include "duktape.h"

namespace arbora::host::bridge {

// Raises `status` as a script Error (see PageHost/script/javascript/raise_status.h):
// `number` the status code as a signed 32-bit integer (-2146828279 for
// 0x800A0009), `description` and `message` its description.
// REQUIRES: !status.ok(). Never returns.
[[noreturn]] void ThrowStatus(duk_context* ctx, const automation::Status& status);

// Raises the error an object would give for a value that is not one of its
// types (13, type mismatch).
[[noreturn]] void ThrowTypeMismatch(duk_context* ctx);

// Runs `body` (a native function's work, returning its duk_ret_t). The
// engine's own errors pass through it untouched; the one exception our own
// code can throw, std::bad_alloc, becomes error 7 ("Out of memory") here,
// raised as ThrowStatus raises any other, instead of unwinding into the
// engine as a foreign exception.
template <class Body>
duk_ret_t Guarded(duk_context* ctx, Body&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
  }
  // Raised outside the handler, so the bad_alloc is gone before the
  // engine's own exception starts unwinding.
  ThrowStatus(ctx, automation::errors::OutOfMemory());
}

}  // namespace arbora::host::bridge
