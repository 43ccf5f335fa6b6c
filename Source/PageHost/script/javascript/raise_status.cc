#include "PageHost/script/javascript/raise_status.h"

#include <cstdint>
#include <cstdlib>

namespace arbora::host {

void RaiseStatusError(duk_context* ctx, std::string_view description, automation::StatusCode code) {
  duk_push_error_object(ctx, DUK_ERR_ERROR, "%.*s", static_cast<int>(description.size()),
                        description.data());
  // Set again from the counted string: a description may hold NUL.
  duk_push_lstring(ctx, description.data(), description.size());
  duk_dup_top(ctx);
  duk_put_prop_string(ctx, -3, "message");
  duk_put_prop_string(ctx, -2, "description");
  duk_push_number(ctx, static_cast<double>(static_cast<int32_t>(code)));
  duk_put_prop_string(ctx, -2, "number");
  duk_throw_raw(ctx);
  // The engine does not declare its throw as not returning; it never does.
  std::abort();
}

}  // namespace arbora::host
