#pragma once

// Internal to the program writer: one stretch of the generated program
// (the page's code, or one server script block), written as
// program_writer.h describes, with the origin of each of its lines.

#include <string>
#include <string_view>
#include <vector>

namespace arbora::host {

struct LineOrigin {
  int file;
  int line;
};

// `length` bytes from byte `column` of the part's 0-based line `line` were
// copied from byte `file_column` of that line's origin.
struct CopiedSpan {
  size_t line;
  int column;
  int file_column;
  int length;
};

// A ProgramPart is used by one thread.
class ProgramPart {
 public:
  // Each starts at `line` of `file` (a source map file index); script
  // starts at byte `column` (0-based) of that line.
  void Text(int file, int line, std::string_view text);
  void Code(int file, int line, int column, std::string_view code);
  void Expression(int file, int line, int column, std::string_view expression);

  // The JavaScript, and the origin of each of its lines: origins()[n] is
  // that of line n + 1, and there is one origin per line (none while
  // nothing was written).
  const std::string& source() const { return source_; }
  const std::vector<LineOrigin>& origins() const { return origins_; }
  // Where the copied script came from, ordered by line, then column.
  const std::vector<CopiedSpan>& spans() const { return spans_; }

 private:
  // Starts the segment at (file, line) on the current line, or on a new
  // one when the current line came from elsewhere.
  void Begin(int file, int line);
  void LineBreak(int next_line);
  // Ends the last code segment's line before something else is written.
  void SeparateFromCode();
  // Appends code or an expression that starts at byte `column` of its
  // file line, keeping the origins in step with every line terminator the
  // script engine will count.
  void CopyScript(std::string_view script, int column);
  // Appends script[from, to), which lies on one line, and maps it.
  void CopyRun(std::string_view script, size_t from, size_t to, int file_column);
  void NewLine(int file, int line);

  std::string source_;
  std::vector<LineOrigin> origins_;
  std::vector<CopiedSpan> spans_;
  // Origin of the current (last) line, and where it starts in source_.
  int file_ = -1;
  int line_ = 0;
  size_t line_start_ = 0;
  bool line_empty_ = true;
  bool after_code_ = false;
};

}  // namespace arbora::host
