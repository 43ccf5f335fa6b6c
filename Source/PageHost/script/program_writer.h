#pragma once

// Turns a page's segments into one JavaScript program:
//   literal text      -> __write("text");        (one call per source line)
//   <%= expression %> -> __writeValue((expression));
//   <% code %>        -> the code, as it stands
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

#include <string>
#include <string_view>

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
};

// A ProgramWriter is used by one thread.
class ProgramWriter {
 public:
  // Adds a file to the source map; the index names it in the calls below.
  int AddFile(std::string virtual_path) {
    return program_.source_map.AddFile(std::move(virtual_path));
  }

  // Each starts at `line` of `file`; script starts at byte `column`
  // (0-based) of that line.
  void Text(int file, int line, std::string_view text);
  void Code(int file, int line, int column, std::string_view code);
  void Expression(int file, int line, int column, std::string_view expression);

  GeneratedProgram Finish() &&;

 private:
  // Starts the segment at (file, line) on the current program line, or on
  // a new one when the current line came from elsewhere.
  void Begin(int file, int line);
  void LineBreak(int next_line);
  // Ends the last code segment's line before something else is written.
  void SeparateFromCode();
  // Appends code or an expression that starts at byte `column` of its
  // file line, keeping the source map in step with every line terminator
  // the script engine will count.
  void CopyScript(std::string_view script, int column);
  // Appends script[from, to), which lies on one line, and maps it.
  void CopyRun(std::string_view script, size_t from, size_t to, int file_column);

  GeneratedProgram program_;
  // Origin of the current (last) program line.
  int file_ = -1;
  int line_ = 0;
  // Where the current program line starts in the source.
  size_t line_start_ = 0;
  bool line_empty_ = true;
  bool after_code_ = false;
};

}  // namespace arbora::host
