#include "PageHost/bridge/automation_error.h"

#include <cstdio>
#include <string>

#include "Automation/errors.h"
#include "PageHost/bridge/engine_text.h"
#include "PageHost/script/javascript/raise_status.h"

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
  RaiseStatusError(ctx, description, status.code());
}

void ThrowTypeMismatch(duk_context* ctx) { ThrowStatus(ctx, automation::errors::TypeMismatch()); }

}  // namespace arbora::host::bridge
