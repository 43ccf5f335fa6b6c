#include "PageHost/script/source_map.h"

#include <algorithm>

namespace arbora::host {

int SourceMap::AddFile(std::string virtual_path) {
  files_.push_back(std::move(virtual_path));
  return static_cast<int>(files_.size()) - 1;
}

void SourceMap::AddLine(int file, int line) {
  lines_.push_back(Origin{static_cast<uint32_t>(file), static_cast<uint32_t>(line)});
}

void SourceMap::AddSpan(int column, int file_column, int length) {
  const auto line = static_cast<uint32_t>(lines_.size());
  if (!spans_.empty()) {
    // Pieces of one run of script copied in several steps make one span.
    Span& last = spans_.back();
    if (last.line == line && last.column + last.length == static_cast<uint32_t>(column) &&
        last.file_column + last.length == static_cast<uint32_t>(file_column)) {
      last.length += static_cast<uint32_t>(length);
      return;
    }
  }
  spans_.push_back(Span{line, static_cast<uint32_t>(column), static_cast<uint32_t>(file_column),
                        static_cast<uint32_t>(length)});
}

SourceLocation SourceMap::Find(int generated_line) const {
  if (generated_line < 1 || generated_line > line_count()) return {};
  const Origin& origin = lines_[generated_line - 1];
  return SourceLocation{files_[origin.file], static_cast<int>(origin.line),
                        static_cast<int>(origin.file)};
}

int SourceMap::FileColumn(int generated_line, int column) const {
  if (generated_line < 1) return -1;
  const auto line = static_cast<uint32_t>(generated_line);
  auto span = std::lower_bound(spans_.begin(), spans_.end(), line,
                               [](const Span& s, uint32_t l) { return s.line < l; });
  if (span == spans_.end() || span->line != line) return -1;
  const auto at = static_cast<uint32_t>(std::max(column, 0));
  if (at < span->column) return static_cast<int>(span->file_column);
  // The last span of the line that starts at or before `at`.
  while (span + 1 != spans_.end() && span[1].line == line && span[1].column <= at) ++span;
  const uint32_t offset = std::min(at - span->column, span->length);
  return static_cast<int>(span->file_column + offset);
}

}  // namespace arbora::host
