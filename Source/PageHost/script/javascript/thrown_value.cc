#include "PageHost/script/javascript/thrown_value.h"

#include <charconv>

#include "PageHost/script/javascript/script_heap.h"

namespace arbora::host {

namespace {

std::string StringAt(duk_context* ctx, duk_idx_t index) {
  duk_size_t length = 0;
  const char* text = duk_get_lstring(ctx, index, &length);
  return text != nullptr ? std::string(text, length) : std::string();
}

// The line of the first frame of `program_name` in a stack trace, whose
// frames read "at name (file:line)".
int FirstProgramLine(std::string_view stack, std::string_view program_name) {
  const std::string marker = "(" + std::string(program_name) + ":";
  for (size_t at = stack.find(marker); at != std::string_view::npos;
       at = stack.find(marker, at + 1)) {
    const char* digits = stack.data() + at + marker.size();
    int line = 0;
    const auto [end, ec] = std::from_chars(digits, stack.data() + stack.size(), line);
    if (ec == std::errc() && end < stack.data() + stack.size() && *end == ')') return line;
  }
  return 0;
}

// Returns whether the suffix said "end of input".
bool StripLineSuffix(std::string& message) {
  if (message.empty() || message.back() != ')') return false;
  const size_t open = message.rfind(" (line ");
  if (open == std::string::npos) return false;
  size_t p = open + 7;
  const size_t digits = p;
  while (p < message.size() && message[p] >= '0' && message[p] <= '9') ++p;
  if (p == digits) return false;
  const std::string_view rest = std::string_view(message).substr(p);
  if (rest == ")") {
    message.erase(open);
  } else if (rest == ", end of input)") {
    // Worth keeping: it says the fault is something left open.
    message.replace(open, std::string::npos, " (at the end of the input)");
    return true;
  }
  return false;
}

}  // namespace

ThrownValue PopThrownValue(duk_context* ctx, std::string_view program_name) {
  ThrownValue thrown;
  // Reading an error's properties can run script (getters, toString); the
  // heap's deadline still applies, so a getter cannot hang the host.
  auto read = [&](duk_context* c) -> duk_ret_t {
    duk_dup(c, 0);
    duk_size_t length = 0;
    const char* text = duk_safe_to_lstring(c, -1, &length);
    thrown.message.assign(text, length);
    duk_pop(c);
    if (!duk_is_error(c, 0)) return 0;
    duk_get_prop_string(c, 0, "number");
    if (duk_is_number(c, -1)) thrown.number = static_cast<int32_t>(duk_get_int(c, -1));
    duk_pop(c);
    // A host object's error says what went wrong in its description; the
    // "Error: " that String() puts in front tells the reader nothing.
    duk_get_prop_string(c, 0, "description");
    if (thrown.number && duk_is_string(c, -1)) thrown.message = StringAt(c, -1);
    duk_pop(c);
    duk_get_prop_string(c, 0, "fileName");
    const bool in_program = StringAt(c, -1) == program_name;
    duk_get_prop_string(c, 0, "lineNumber");
    const int line = duk_is_number(c, -1) ? duk_get_int(c, -1) : 0;
    if (in_program) {
      thrown.program_line = line;
    } else {
      // Raised by native code, which the engine blames first: the page's
      // line is that of the innermost frame of the program.
      duk_get_prop_string(c, 0, "stack");
      thrown.program_line = FirstProgramLine(StringAt(c, -1), program_name);
    }
    return 0;
  };
  if (ProtectedCall(ctx, read, 1, 1) != DUK_EXEC_SUCCESS && thrown.message.empty()) {
    thrown.message = "uncaught exception (its description could not be read)";
  }
  duk_pop(ctx);
  thrown.at_end_of_input = StripLineSuffix(thrown.message);
  return thrown;
}

ScriptError LocateError(ScriptError::Kind kind, const ThrownValue& thrown,
                        const SourceMap& source_map) {
  int line = thrown.program_line;
  // The compiler blames the line after the last for input that ends early.
  if (line > source_map.line_count()) line = source_map.line_count();
  const SourceLocation where = source_map.Find(line);
  ScriptError error =
      kind == ScriptError::Kind::kSyntax
          ? SyntaxScriptError(thrown.message, std::string(where.virtual_path), where.line)
          : RuntimeScriptError(thrown.message, std::string(where.virtual_path), where.line);
  error.number = thrown.number;
  return error;
}

}  // namespace arbora::host
