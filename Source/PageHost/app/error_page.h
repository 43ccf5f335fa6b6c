#pragma once

// The answer of a page whose script failed: status 500, what the page had
// written so far, then a short message naming the error (its number in
// hex when it is an Automation error), its description, the page and the
// line.

#include <string>
#include <string_view>

#include "PageHost/http/page_handler.h"
#include "PageHost/script/script_error.h"

namespace arbora::host {

PageResponse ErrorResponse(const ScriptError& error, std::string_view written_so_far);

// The same message as one line of text, for logs and the console:
// "/error.asp, line 5: Script error '800a0009': Subscript out of range".
std::string ErrorText(const ScriptError& error);

}  // namespace arbora::host
