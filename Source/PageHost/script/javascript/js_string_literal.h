#pragma once

// Writing page text into the generated program as JavaScript string
// literals.

#include <string>
#include <string_view>

namespace arbora::host {

// Appends `text` (UTF-8) to `out` as a double-quoted JavaScript string
// literal whose value is exactly `text`. The literal never contains a raw
// line terminator (LF, CR, U+2028, U+2029), so it always sits on one line of
// the program and never shifts the program's line numbers.
void AppendJsStringLiteral(std::string_view text, std::string& out);

}  // namespace arbora::host
