#include "Base/path_segments.h"

#include <algorithm>

namespace arbora::base {

std::optional<PathSegment> PathSegments::Next() {
  while (!done_) {
    const auto end = std::find_if(rest_.begin(), rest_.end(), IsPathSeparator);
    const std::string_view segment = rest_.substr(0, end - rest_.begin());
    if (end == rest_.end()) {
      done_ = true;
    } else {
      rest_.remove_prefix(segment.size() + 1);
    }
    if (segment == "..") return PathSegment{PathSegment::Kind::kParent, segment};
    if (!segment.empty() && segment != ".") return PathSegment{PathSegment::Kind::kName, segment};
  }
  return std::nullopt;
}

}  // namespace arbora::base
