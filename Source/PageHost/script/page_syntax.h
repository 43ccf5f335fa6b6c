#pragma once

// The syntax of one page file, without following its includes: the
// opening directive, literal text, <% code %>, <%= expression %>,
// <!-- #include file|virtual="path" --> directives, server script blocks
// <script runat="server" ...>...</script>, and type library references
// <!-- METADATA TYPE="TypeLib" ... -->.
//
// Rules worth knowing:
// - A block ends at the first "%>" after its "<%", even inside a string in
//   the code; write "%\>" in a script string to get "%>".
// - Includes, METADATA comments and server script blocks are recognised in
//   literal text only, not inside blocks.
// - The directive <%@ name=value ... %> may only open the page (after a
//   byte order mark and blanks); names and values are case-insensitive,
//   values may be quoted with " or ' or not at all. It and the line break
//   right after it produce nothing.
// - A <script> tag is server code only when its runat attribute is
//   "server" (any case); any other <script> is literal text, scanned for
//   <% %> as all text is. A server block holds plain script, no <% %>,
//   and ends at the first "</script>" in any case, even inside a string.
// - Tag and METADATA attributes come in any order and case, quoted with "
//   or ' or not at all.
// - Lines end at LF, CR LF or a lone CR.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Automation/guid.h"
#include "PageHost/script/script_error.h"
#include "PageHost/script/script_language.h"

namespace arbora::host {

enum class IncludeKind {
  kFile,     // relative to the including file's folder
  kVirtual,  // relative to the site root
};

struct PageSegment {
  enum class Kind { kText, kCode, kExpression, kInclude, kServerScript };
  Kind kind = Kind::kText;
  // The literal text, the code, the expression, the include's path, or the
  // server block's script; a view into the text given to ParsePageSyntax.
  std::string_view text;
  // The 1-based line `text` starts on (for an include, the directive's
  // line; for a server block, the line its script starts on).
  int line = 1;
  IncludeKind include = IncludeKind::kFile;  // kInclude only
  // kServerScript only: the block's language attribute (nullopt: none, so
  // the page's language), and its src attribute (empty: none; the block's
  // script is then empty).
  std::optional<ScriptLanguage> language;
  std::string_view source_file;
};

struct TypeLibraryVersion {
  uint16_t major = 0;
  uint16_t minor = 0;
};

// <!-- METADATA TYPE="TypeLib" NAME="..." UUID="{...}" VERSION="m.n" -->:
// at least one of name and libid; by libid when both are given.
struct TypeLibraryReference {
  std::string name;
  std::optional<automation::Guid> libid;
  std::optional<TypeLibraryVersion> version;
  int line = 1;  // the comment's
};

struct PageSyntax {
  // The directive's language; nullopt when the page names none.
  std::optional<ScriptLanguage> language;
  // The directive's attributes other than the language, names lower-cased,
  // in order; for the host to apply.
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<PageSegment> segments;
  std::vector<TypeLibraryReference> type_libraries;
};

enum class Directive {
  kAllowed,  // the page requested; may open with a directive
  kRefused,  // an included file
};

// Splits `text` (one file, UTF-8, byte order mark already removed).
// `runnable` are the languages the host has engines for.
// Fails with a kPage error carrying the line (and no path: the caller knows
// the file) for an unterminated block, include, comment or server block, a
// malformed include, directive, METADATA comment or server block tag, a
// misplaced directive, or a page language or server block language not in
// `runnable`.
ScriptOr<PageSyntax> ParsePageSyntax(std::string_view text, Directive directive,
                                     ScriptLanguages runnable);

// The code page declared by the directive opening `raw`, a page file's
// bytes before decoding (byte order mark removed): its CodePage attribute,
// nullopt when there is none. Reads only the directive, which is ASCII in
// every code page a page can be written in. Fails as ParsePageSyntax does
// for a malformed directive or a language not in `runnable`, and for a
// CodePage that is not a number.
ScriptOr<std::optional<uint32_t>> DeclaredCodePage(std::string_view raw, ScriptLanguages runnable);

// The number of line ends (LF, CR LF, lone CR) in `text`.
int CountLineEnds(std::string_view text);

// Line `line` (1-based) of `text`, without its line end; empty past the
// end. Lines end as CountLineEnds counts them.
std::string_view LineOf(std::string_view text, int line);

// The number of characters (code points) in UTF-8 `text`.
int CharacterCount(std::string_view text);

}  // namespace arbora::host
