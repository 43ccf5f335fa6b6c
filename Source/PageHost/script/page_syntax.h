#pragma once

// The syntax of one page file, without following its includes: the
// language directive, literal text, <% code %>, <%= expression %> and
// <!-- #include file|virtual="path" --> directives.
//
// Rules worth knowing:
// - A block ends at the first "%>" after its "<%", even inside a string in
//   the code; write "%\>" in a script string to get "%>".
// - Includes are recognised in literal text only, not inside blocks.
// - The directive <%@ name=value ... %> may only open the page (after a
//   byte order mark and blanks); names and values are case-insensitive,
//   values may be quoted with " or ' or not at all. It and the line break
//   right after it produce nothing.
// - Lines end at LF, CR LF or a lone CR.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "PageHost/script/script_error.h"

namespace arbora::host {

enum class IncludeKind {
  kFile,     // relative to the including file's folder
  kVirtual,  // relative to the site root
};

struct PageSegment {
  enum class Kind { kText, kCode, kExpression, kInclude };
  Kind kind = Kind::kText;
  // The literal text, the code, the expression, or the include's path; a
  // view into the text given to ParsePageSyntax.
  std::string_view text;
  // The 1-based line `text` starts on (for an include, the directive's
  // line).
  int line = 1;
  IncludeKind include = IncludeKind::kFile;  // kInclude only
};

struct PageSyntax {
  // The directive's attributes other than the language, names lower-cased,
  // in order; for the host to apply.
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<PageSegment> segments;
};

enum class Directive {
  kAllowed,  // the page requested; may open with a directive
  kRefused,  // an included file
};

// Splits `text` (one file, UTF-8, byte order mark already removed).
// Fails with a kPage error carrying the line (and no path: the caller knows
// the file) for an unterminated block or include, a malformed include or
// directive, a misplaced directive, or a language other than JScript or
// JavaScript.
ScriptOr<PageSyntax> ParsePageSyntax(std::string_view text, Directive directive);

// The number of line ends (LF, CR LF, lone CR) in `text`.
int CountLineEnds(std::string_view text);

}  // namespace arbora::host
