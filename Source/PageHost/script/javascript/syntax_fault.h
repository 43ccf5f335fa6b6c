#pragma once

// Internal to the JavaScript engine: where on its line a syntax error is. The
// engine tells only the line of the token it stopped at, so the line is
// searched by compiling prefixes of the program: a prefix that ends before
// the faulty token compiles or fails for want of more input, and one that
// holds the whole faulty token fails otherwise. The first such prefix
// (found by bisection over the token boundaries of the line) ends with the
// faulty token.

#include <cstddef>
#include <optional>
#include <string_view>

#include "duktape.h"

namespace arbora::host {

struct SyntaxFault {
  size_t start;  // the faulty token's first byte in the program
  size_t end;    // just past its last
};

// The token of `program_line` (1-based) that `program` fails to compile
// at, compiled in `ctx` under `program_name` (any name: the engine only
// reports where input ran out for named programs). nullopt when no prefix
// ending on that line shows the failure. May raise EngineFatal.
std::optional<SyntaxFault> FindSyntaxFault(duk_context* ctx, std::string_view program,
                                           std::string_view program_name, int program_line);

// The byte where 1-based `line` of `program` starts, counting line ends
// as the engine does (LF, CR LF, CR, U+2028, U+2029); npos past the end.
size_t ProgramLineStart(std::string_view program, int line);

}  // namespace arbora::host
