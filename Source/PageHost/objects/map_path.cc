#include "PageHost/objects/map_path.h"

#include <string>
#include <vector>

#include "Automation/text.h"
#include "Base/path_segments.h"
#include "PageHost/objects/page_errors.h"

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

automation::ErrorOr<std::filesystem::path> MapVirtualPath(const std::filesystem::path& site_root,
                                                          std::string_view page_virtual_path,
                                                          std::string_view path) {
  auto outside = [&] { return page_errors::PathOutsideSite(automation::FromUtf8(path)); };
  if (path.find('\0') != std::string_view::npos) return outside();
  std::vector<std::string_view> folders;
  if (path.empty() || !base::IsPathSeparator(path.front())) {
    // The page's folder: its virtual path without the file name.
    const size_t last = page_virtual_path.find_last_of("/\\");
    const std::string_view folder =
        last == std::string_view::npos ? std::string_view() : page_virtual_path.substr(0, last);
    if (!Walk(folder, folders)) return outside();
  }
  if (!Walk(path, folders)) return outside();
  std::filesystem::path mapped = site_root;
  // "/site/" and "/site" are the same root; the result never ends in "/".
  if (!mapped.has_filename() && mapped.has_relative_path()) mapped = mapped.parent_path();
  for (const std::string_view segment : folders) mapped /= std::string(segment);
  return mapped;
}

}  // namespace arbora::host
