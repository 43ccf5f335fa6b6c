#pragma once

// Mapping a page's virtual paths onto the site folder, for Server.MapPath
// and the PATH_TRANSLATED variable. Purely by name: nothing is looked up
// on disk, so the result may name a file that does not exist (yet), and a
// symbolic link inside the site is not followed. Safe on any thread.

#include <filesystem>
#include <string_view>

#include "Automation/status.h"

namespace arbora::host {

// The physical path of `path` as seen from the page at `page_virtual_path`
// ("/shop/cart.asp"): a path beginning with "/" starts at the site root,
// any other at the page's folder. "/" and "\" both separate segments;
// empty and "." segments are skipped, and ".." goes up one folder. The
// result is `site_root` followed by the remaining segments, without a
// trailing separator. Errors: path-outside-site when ".." would climb above
// the root, or for a NUL in `path`.
automation::ErrorOr<std::filesystem::path> MapVirtualPath(const std::filesystem::path& site_root,
                                                          std::string_view page_virtual_path,
                                                          std::string_view path);

}  // namespace arbora::host
