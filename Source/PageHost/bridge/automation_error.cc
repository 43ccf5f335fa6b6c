#include "PageHost/bridge/automation_error.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Automation/errors.h"
#include "PageHost/bridge/engine_text.h"

namespace arbora::host::bridge {

void ThrowStatus(duk_context* ctx, const automation::Status& status) {
  std::string description = ToEngineString(status.description());
  if (description.empty()) {
    // A member that failed without saying why still gives the page
    // something to show.
    char text[40];
    std::snprintf(text, sizeof text, "Automation error %08X", status.code());
    description = text;
  }
  duk_push_error_object(ctx, DUK_ERR_ERROR, "%s", description.c_str());
  // Set again from the counted string: a description may hold NUL.
  duk_push_lstring(ctx, description.data(), description.size());
  duk_dup_top(ctx);
  duk_put_prop_string(ctx, -3, "message");
  duk_put_prop_string(ctx, -2, "description");
  duk_push_number(ctx, static_cast<double>(static_cast<int32_t>(status.code())));
  duk_put_prop_string(ctx, -2, "number");
  duk_throw_raw(ctx);
  // The engine does not declare its throw as not returning; it never does.
  std::abort();
}

void ThrowTypeMismatch(duk_context* ctx) { ThrowStatus(ctx, automation::errors::TypeMismatch()); }

}  // namespace arbora::host::bridge
