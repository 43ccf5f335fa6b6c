#pragma once

// Internal to the JavaScript engine: a page's constants as globals of the
// heap it runs in.

#include <vector>

#include "PageHost/script/page_constants.h"
#include "duktape.h"

namespace arbora::host {

// Defines each constant as a global of `ctx`: read-only (an assignment is
// ignored, or throws a TypeError in strict code), permanent and not
// enumerable. Defining one again, as a later page in the same context
// does, replaces it. Raises a script error when there is no memory.
void DefinePageConstants(duk_context* ctx, const std::vector<PageConstant>& constants);

}  // namespace arbora::host
