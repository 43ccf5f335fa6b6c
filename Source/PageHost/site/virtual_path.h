#pragma once

// The paths a page names (#include, a script block's src, Server.MapPath),
// made into virtual paths of the site by name alone: nothing is looked up
// on disk here.

#include <optional>
#include <string>
#include <string_view>

namespace arbora::host {

// The virtual path `path` names from the page at `page_virtual_path`
// ("/shop/cart.asp"): a path beginning with a separator starts at the site
// root, any other at the page's folder. '/' and '\' both separate; empty
// and "." segments are skipped, and ".." goes up one folder. Returns the
// segments joined by '/' after a leading '/' ("/shop/img/a.gif"; "/" for
// the root itself), or nullopt when ".." would climb above the root or
// `path` holds a NUL.
std::optional<std::string> JoinVirtualPath(std::string_view page_virtual_path,
                                           std::string_view path);

}  // namespace arbora::host
