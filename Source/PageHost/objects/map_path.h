#pragma once

// Mapping a page's virtual paths onto the site folder, for Server.MapPath.
// Purely by name: nothing is looked up on disk, so the result may name a
// file that does not exist (yet), and a symbolic link inside the site is
// not followed. Safe on any thread.

#include <filesystem>
#include <string_view>

#include "Automation/status.h"

namespace arbora::host {

// `site_root` followed by the segments of the virtual path `path` names
// from the page at `page_virtual_path` (see JoinVirtualPath), without a
// trailing separator. Errors: path-outside-site when ".." would climb
// above the root, or for a NUL in `path`.
automation::ErrorOr<std::filesystem::path> MapVirtualPath(const std::filesystem::path& site_root,
                                                          std::string_view page_virtual_path,
                                                          std::string_view path);

}  // namespace arbora::host
