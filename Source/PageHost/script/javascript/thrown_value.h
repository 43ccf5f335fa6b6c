#pragma once

// Internal to the JavaScript engine: what a script threw, read off the engine's
// stack and placed in the page's terms through the source map.

#include <optional>
#include <string>
#include <string_view>

#include "PageHost/script/script_error.h"
#include "PageHost/script/source_map.h"
#include "duktape.h"

namespace arbora::host {

struct ThrownValue {
  // String(value), e.g. "TypeError: undefined not callable"; the engine's
  // own " (line N)" suffix on syntax errors (a program line, meaningless
  // to the page's author) is removed, or reduced to "(at the end of the
  // input)" when that is where the compiler stopped.
  std::string message;
  // The program line it was thrown at; 0 when unknown (a thrown value that
  // is not an Error object).
  int program_line = 0;
  // A syntax error the compiler met at the end of the input (something
  // left open).
  bool at_end_of_input = false;
  // The error's numeric `number` property, when it has one (host object
  // errors carry their Automation status there).
  std::optional<int32_t> number;
};

// Reads and pops the value at the top of the stack. `program_name` is the
// file name the program was compiled with: line numbers are only taken
// from the program's own functions. Never fails; what cannot be read is
// left out.
ThrownValue PopThrownValue(duk_context* ctx, std::string_view program_name);

// The error `thrown` stands for, of `kind` (kSyntax or kRuntime), located
// through `source_map`.
ScriptError LocateError(ScriptError::Kind kind, const ThrownValue& thrown,
                        const SourceMap& source_map);

}  // namespace arbora::host
