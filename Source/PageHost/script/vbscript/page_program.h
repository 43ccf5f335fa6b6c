#pragma once

// Turns a page's pieces into one VBScript program. VBScript ends a
// statement at a line end, so every piece gets lines of its own:
//   literal text      -> [#text] n           (n: its index in `texts`)
//   <%= expression %> -> [#value] (expression)
//   <% code %>        -> the code, as it stands, line for line
//   server script     -> the script, as it stands, out of the page's order
// `[#text]` and `[#value]` are host functions (bracketed names, which no
// plain identifier of a page can be). Literal text never becomes a string
// literal: the run writes the UTF-8 bytes kept here, with no conversion.
//
// Every program line records its origin in the source map, and script
// copied from a file the bytes it came from, so errors are reported in the
// page's own lines and columns. The constants of the page's type libraries
// come first, as Const statements on lines of their own with the page's
// first line as their origin.
//
// The order is that of the JavaScript program writer: server script blocks
// in a language other than the page's, the page's own text and code, then
// the blocks in the page's language. Only VBScript is written here; the
// caller passes the blocks of its language alone.

#include <string>
#include <vector>

#include "PageHost/script/page_parser.h"
#include "PageHost/script/source_map.h"

namespace arbora::host {

inline constexpr char16_t kTextFunction[] = u"#text";
inline constexpr char16_t kValueFunction[] = u"#value";

struct VBScriptPageProgram {
  std::string source;  // UTF-8
  SourceMap source_map;
  std::vector<std::string> texts;  // literal text, by its index in the program
};

// The program of `page`: its text, code and expressions, and those server
// script blocks whose language (the page's when the block names none) is
// VBScript. Source map file i is page.files[i].
VBScriptPageProgram WriteVBScriptPage(const ParsedPage& page);

}  // namespace arbora::host
