#pragma once

// Turns a page's segments into one JavaScript program:
//   literal text      -> __write("text");        (one call per source line)
//   <%= expression %> -> __writeValue((expression));
//   <% code %>        -> the code, as it stands
//   server script     -> the script, as it stands, out of the page's order
// and records the origin of every program line in a SourceMap, with the
// columns every piece of copied script came from.
//
// Line breaks inside code and expressions are copied, so each line of code
// stays one line of the program; a line break in literal text is written
// as an escape and followed by a real one, so text keeps the line count
// too. Where two segments meet on one line and the first is code, a line
// break is put between them (JavaScript's automatic semicolons then end
// the code's statement, so `<% if (x) %>text` still means `if (x) write`);
// that extra program line has the same origin as the one before it.
//
// The program is the server script blocks in a language other than the
// page's, then the page's own text and code, then the blocks in the page's
// language: the order their top-level statements run in. Each block starts
// a line of its own. Functions a block declares are the whole program's,
// so the page's code may call them from anywhere.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PageHost/script/javascript/program_part.h"
#include "PageHost/script/page_parser.h"
#include "PageHost/script/script_language.h"
#include "PageHost/script/source_map.h"

namespace arbora::host {

// The page program's output functions, defined in every script context.
// __write(text) writes a string; __writeValue(value) writes a value the way
// <%= %> does.
inline constexpr char kWriteFunction[] = "__write";
inline constexpr char kWriteValueFunction[] = "__writeValue";

struct GeneratedProgram {
  std::string source;
  SourceMap source_map;
  // Whether the page's own script names the output functions: a page
  // that declares a variable of that name must not hide them, as the
  // read-only globals they are cannot be hidden from a program.
  bool names_output_functions = false;
};

// A ProgramWriter is used by one thread.
class ProgramWriter {
 public:
  explicit ProgramWriter(ScriptLanguage page_language = ScriptLanguage::kJScript)
      : page_language_(page_language) {}

  // Adds a file to the source map; the index names it in the calls below.
  int AddFile(std::string virtual_path) { return source_map_.AddFile(std::move(virtual_path)); }

  // The page's text and code, in page order; each starts at `line` of
  // `file`, and script at byte `column` (0-based) of that line.
  void Text(int file, int line, std::string_view text) { page_.Text(file, line, text); }
  void Code(int file, int line, int column, std::string_view code) {
    See(code);
    page_.Code(file, line, column, code);
  }
  void Expression(int file, int line, int column, std::string_view expression) {
    See(expression);
    page_.Expression(file, line, column, expression);
  }
  // A server script block starting at byte `column` of `line` of `file`, in
  // `language` (nullopt: the page's).
  void ServerScript(int file, int line, int column, std::optional<ScriptLanguage> language,
                    std::string_view script);

  GeneratedProgram Finish() &&;

 private:
  struct Block {
    ScriptLanguage language;
    ProgramPart part;
  };
  // Whether a block's top-level statements run before the page's code.
  bool RunsFirst(const Block& block) const { return block.language != page_language_; }
  void Append(const ProgramPart& part, GeneratedProgram& program) const;

  // Notes whether `script` names the output functions.
  void See(std::string_view script);

  ScriptLanguage page_language_;
  SourceMap source_map_;  // files only, until Finish
  bool names_output_functions_ = false;
  ProgramPart page_;
  std::vector<Block> blocks_;  // in the order they were met
};

// The program of `page`, its pieces written in order by a ProgramWriter;
// source map file i is page.files[i].
GeneratedProgram WritePageProgram(const ParsedPage& page);

}  // namespace arbora::host
