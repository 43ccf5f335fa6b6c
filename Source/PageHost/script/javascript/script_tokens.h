#pragma once

// Internal to the JavaScript engine: just enough of JavaScript's lexical shape
// to tell where one token of a line ends and the next begins, for placing
// a syntax error. Identifiers, keywords and numbers are runs of word bytes
// (any byte from 0x80 up counts, so UTF-8 letters do too); operators are
// runs of operator characters; every other character is a token of its
// own. Strings, comments and regular expressions are not recognised.
// Pure functions, safe on any thread.

#include <cstddef>
#include <string_view>

namespace arbora::host {

// Whether `text` may be cut between byte at - 1 and byte `at` without
// splitting a word (a name or number, "1.5" included) or an operator
// ("===", "=>", "..."). True at either end.
bool IsTokenBoundary(std::string_view text, size_t at);

// The start of the token that ends just before byte `end` (after any
// blanks before `end` are skipped, the token before them); a string in
// quotes is one token. npos when there is none in text[0, end).
size_t TokenStartBefore(std::string_view text, size_t end);

// The token that starts at `start` (a word, an operator run, one
// character); empty at the end of `text`.
std::string_view TokenAt(std::string_view text, size_t start);

}  // namespace arbora::host
