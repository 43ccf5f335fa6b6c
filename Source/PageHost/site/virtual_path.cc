#include "PageHost/site/virtual_path.h"

#include <vector>

#include "Base/path_segments.h"

namespace arbora::host {
namespace {

// Applies the segments of `path` to `folders`; false when ".." climbs out.
bool Walk(std::string_view path, std::vector<std::string_view>& folders) {
  base::PathSegments walker(path);
  while (const std::optional<base::PathSegment> segment = walker.Next()) {
    if (segment->kind == base::PathSegment::Kind::kName) {
      folders.push_back(segment->text);
    } else if (folders.empty()) {
      return false;
    } else {
      folders.pop_back();
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> JoinVirtualPath(std::string_view page_virtual_path,
                                           std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return std::nullopt;
  std::vector<std::string_view> folders;
  if (path.empty() || !base::IsPathSeparator(path.front())) {
    // The page's folder: its virtual path without the file name.
    const size_t last = page_virtual_path.find_last_of("/\\");
    if (last != std::string_view::npos && !Walk(page_virtual_path.substr(0, last), folders)) {
      return std::nullopt;
    }
  }
  if (!Walk(path, folders)) return std::nullopt;
  if (folders.empty()) return std::string(1, '/');
  std::string joined;
  for (const std::string_view segment : folders) {
    joined.push_back('/');
    joined.append(segment);
  }
  return joined;
}

}  // namespace arbora::host
