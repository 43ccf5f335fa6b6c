#pragma once

// The parser: tokens to an unresolved syntax tree (names still as text).
// Internal to the engine; Compile() (compiler.h) runs it and the resolver.

#include <vector>

#include "PageHost/script/vbscript/lexer.h"
#include "PageHost/script/vbscript/syntax.h"

namespace arbora::vbscript {

// Fills *program (main body, procedures, classes, Option Explicit) from
// `tokens`, which end with kEnd as Tokenize() leaves them. On a syntax
// error returns false with the compile error and its place in *error.
// Nesting deeper than the parser follows (a few hundred levels) is error
// 1001, so that no input can exhaust the stack.
bool Parse(const std::vector<Token>& tokens, Program* program, LexError* error);

// The same for the text of Eval: one expression, the value of main's only
// statement (a kCall).
bool ParseExpressionText(const std::vector<Token>& tokens, Program* program, LexError* error);

}  // namespace arbora::vbscript
