#pragma once

// Where each line of a page's generated program came from: the file (by
// virtual path) and the line in it, and for the script copied into a line
// from a file, the columns it came from. Errors are reported through it in
// the page's own terms.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace arbora::host {

struct SourceLocation {
  std::string_view virtual_path;  // empty when unknown
  int line = 0;                   // 1-based; 0 when unknown
  int file = -1;                  // the file's index (AddFile); -1 when unknown
};

// A SourceMap is built on one thread and then only read; reading is safe
// from any number of threads.
class SourceMap {
 public:
  // Adds a file and returns its index for AddLine.
  int AddFile(std::string virtual_path);
  // Gives the next generated line (the first call: line 1) an origin.
  void AddLine(int file, int line);

  // Says that `length` bytes from byte `column` (0-based) of the last
  // generated line were copied from byte `file_column` of its origin's
  // line. REQUIRES: line_count() > 0; spans of a line are added left to
  // right and do not overlap.
  void AddSpan(int column, int file_column, int length);

  // The origin of the 1-based `generated_line`; unknown when out of range.
  SourceLocation Find(int generated_line) const;
  // The byte in the origin's line that byte `column` of `generated_line`
  // stands for: inside a span, the byte it was copied from; in generated
  // text after a span, the byte just past that span (where the script
  // ended in the file); before the first span, the first span's start.
  // -1 when the line has no span.
  int FileColumn(int generated_line, int column) const;
  int line_count() const { return static_cast<int>(lines_.size()); }

 private:
  struct Span {
    uint32_t line;  // 1-based generated line
    uint32_t column;
    uint32_t file_column;
    uint32_t length;
  };
  struct Origin {
    uint32_t file;
    uint32_t line;
  };
  std::vector<std::string> files_;
  std::vector<Origin> lines_;  // lines_[n - 1] is generated line n
  std::vector<Span> spans_;    // ordered by line, then column
};

}  // namespace arbora::host
