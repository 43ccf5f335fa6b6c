#pragma once

// From source text to a resolved Program: lexing, parsing, name resolution
// and constant folding. Internal to the engine; the public face is
// engine.h.

#include <memory>
#include <vector>

#include "PageHost/script/vbscript/lexer.h"
#include "PageHost/script/vbscript/syntax.h"

namespace arbora::vbscript {

struct CompileInput {
  StringView source;
  std::vector<String> host_objects;
  std::vector<String> host_functions;
};

// The program, or null with the first compile error in *error.
std::unique_ptr<Program> CompileSource(const CompileInput& input, LexError* error);

// Resolves every name of a parsed `program` (see syntax.h).
bool Resolve(Program* program, LexError* error);

// Makes the texts of the program's literals safe to copy from many threads
// at once. CompileSource does it; a program run only by the thread that
// compiled it needs it not.
void ShareLiterals(Program* program);

}  // namespace arbora::vbscript
