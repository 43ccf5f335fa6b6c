#pragma once

// Where each line of a page's generated program came from: the file (by
// virtual path) and the line in it. Errors are reported through it in the
// page's own terms.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace arbora::host {

struct SourceLocation {
  std::string_view virtual_path;  // empty when unknown
  int line = 0;                   // 1-based; 0 when unknown
};

// A SourceMap is built on one thread and then only read; reading is safe
// from any number of threads.
class SourceMap {
 public:
  // Adds a file and returns its index for AddLine.
  int AddFile(std::string virtual_path);
  // Gives the next generated line (the first call: line 1) an origin.
  void AddLine(int file, int line);

  // The origin of the 1-based `generated_line`; unknown when out of range.
  SourceLocation Find(int generated_line) const;
  int line_count() const { return static_cast<int>(lines_.size()); }

 private:
  struct Origin {
    uint32_t file;
    uint32_t line;
  };
  std::vector<std::string> files_;
  std::vector<Origin> lines_;  // lines_[n - 1] is generated line n
};

}  // namespace arbora::host
