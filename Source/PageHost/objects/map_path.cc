#include "PageHost/objects/map_path.h"

#include <optional>
#include <string>

#include "Automation/text.h"
#include "Base/path_segments.h"
#include "PageHost/objects/page_errors.h"
#include "PageHost/site/virtual_path.h"

namespace arbora::host {

automation::ErrorOr<std::filesystem::path> MapVirtualPath(const std::filesystem::path& site_root,
                                                          std::string_view page_virtual_path,
                                                          std::string_view path) {
  const std::optional<std::string> joined = JoinVirtualPath(page_virtual_path, path);
  if (!joined) return page_errors::PathOutsideSite(automation::FromUtf8(path));
  std::filesystem::path mapped = site_root;
  // "/site/" and "/site" are the same root; the result never ends in "/".
  if (!mapped.has_filename() && mapped.has_relative_path()) mapped = mapped.parent_path();
  base::PathSegments walker(*joined);
  while (const std::optional<base::PathSegment> segment = walker.Next()) {
    mapped /= std::string(segment->text);
  }
  return mapped;
}

}  // namespace arbora::host
