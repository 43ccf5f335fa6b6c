#pragma once

// Internal to the JavaScript engine: names the later JavaScript a page wrote
// when that is why it does not compile. Pages are ES5; someone who writes
// `let` or an arrow function deserves to hear that, not "parse error".
// Pure functions, safe on any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "PageHost/script/javascript/syntax_fault.h"

namespace arbora::host {

struct PostEs5Construct {
  size_t start;  // where the construct starts in the program
  // E.g. "'let' is not ES5: pages are written in ES5 JavaScript (use var)".
  std::string message;
};

// The construct beyond ES5 that explains a failure to compile `program` at
// `fault`; nullopt when the fault looks like a plain mistake.
std::optional<PostEs5Construct> FindPostEs5Construct(std::string_view program,
                                                     const SyntaxFault& fault);

}  // namespace arbora::host
