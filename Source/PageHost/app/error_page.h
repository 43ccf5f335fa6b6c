#pragma once

// The answer of a page whose script failed: status 500, what the page had
// written so far, then a short message naming the error (its number in
// hex when it is an Automation error), its description, the page and the
// line.

#include <string_view>

#include "PageHost/http/page_handler.h"
#include "PageHost/script/script_error.h"

namespace arbora::host {

PageResponse ErrorResponse(const ScriptError& error, std::string_view written_so_far);

}  // namespace arbora::host
