#include "PageHost/script/javascript/constant_globals.h"

namespace arbora::host {

void DefinePageConstants(duk_context* ctx, const std::vector<PageConstant>& constants) {
  duk_push_global_object(ctx);
  for (const PageConstant& constant : constants) {
    duk_push_lstring(ctx, constant.name.data(), constant.name.size());
    duk_push_int(ctx, constant.value);
    duk_def_prop(ctx, -3,
                 DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_CLEAR_WRITABLE |
                     DUK_DEFPROP_CLEAR_ENUMERABLE | DUK_DEFPROP_CLEAR_CONFIGURABLE |
                     DUK_DEFPROP_FORCE);
  }
  duk_pop(ctx);
}

}  // namespace arbora::host
