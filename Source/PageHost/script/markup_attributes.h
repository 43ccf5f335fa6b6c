#pragma once

// Internal to the page compiler: the name=value attribute lists of page
// markup (the <%@ %> directive, <!-- METADATA --> comments and <script>
// tags), and the ASCII case rules they are compared with.

#include <string>
#include <string_view>
#include <vector>

#include "PageHost/script/script_error.h"

namespace arbora::host {

struct MarkupAttribute {
  std::string name;        // lower-cased
  std::string_view value;  // as written, quotes removed; a view into the list's text
  bool has_value = false;
};

enum class Valueless {
  kAllowed,  // HTML tags: `<script defer>`
  kRefused,  // directives: every name has a value
};

// Reads the attributes in `list`: blank-separated `name`, `name=value`,
// `name="value"` or `name='value'`, blanks allowed around '='. Names are
// letters, digits and "_-:.". Fails (kPage, with no path or line: the caller
// knows where the list is) naming what is wrong: a character that starts no
// name, a name without a value when refused, an unterminated quoted value.
ScriptOr<std::vector<MarkupAttribute>> ParseMarkupAttributes(std::string_view list,
                                                             Valueless valueless);

bool IsMarkupSpace(char c);
// Whether `text` holds `lower_prefix` (lower-case) at `at`, in any case.
bool HasPrefixNoCase(std::string_view text, size_t at, std::string_view lower_prefix);
// The first position at or after `from` where `lower_needle` (lower-case)
// occurs in any case; npos when none.
size_t FindNoCase(std::string_view text, std::string_view lower_needle, size_t from);

}  // namespace arbora::host
