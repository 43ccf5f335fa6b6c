#include "PageHost/objects/map_path.h"

#include <string>
#include <vector>

#include "Automation/text.h"
#include "PageHost/objects/page_errors.h"

namespace arbora::host {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Applies the segments of `path` to `folders`; false when ".." climbs out.
bool Walk(std::string_view path, std::vector<std::string_view>& folders) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string_view segment = path.substr(start, end - start);
    if (segment == "..") {
      if (folders.empty()) return false;
      folders.pop_back();
    } else if (!segment.empty() && segment != ".") {
      folders.push_back(segment);
    }
    start = end + 1;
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
  if (path.empty() || !IsSeparator(path.front())) {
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
