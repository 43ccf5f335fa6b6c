#pragma once

// HTTP's token and whitespace rules, for header names, methods and codings.
// ASCII only and never locale-aware: a locale must not change how a request
// is read or which header a page may set.

#include <string_view>

namespace arbora::base {

// A letter, a digit or one of "!#$%&'*+-.^_`|~".
bool IsTokenChar(char c);

// One or more token characters.
bool IsToken(std::string_view text);

// `text` without the spaces and tabs around it: HTTP's optional whitespace.
std::string_view TrimOws(std::string_view text);

}  // namespace arbora::base
