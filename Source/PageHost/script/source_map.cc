#include "PageHost/script/source_map.h"

namespace arbora::host {

int SourceMap::AddFile(std::string virtual_path) {
  files_.push_back(std::move(virtual_path));
  return static_cast<int>(files_.size()) - 1;
}

void SourceMap::AddLine(int file, int line) {
  lines_.push_back(Origin{static_cast<uint32_t>(file), static_cast<uint32_t>(line)});
}

SourceLocation SourceMap::Find(int generated_line) const {
  if (generated_line < 1 || generated_line > line_count()) return {};
  const Origin& origin = lines_[generated_line - 1];
  return SourceLocation{files_[origin.file], static_cast<int>(origin.line)};
}

}  // namespace arbora::host
