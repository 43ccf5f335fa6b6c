#pragma once

// The Content-Type of a static file, chosen by its extension (any case).
// Text types say UTF-8, the encoding the site's files are kept in.

#include <filesystem>
#include <string_view>

namespace arbora::host {

// "application/octet-stream" for an extension not in the table and for a
// file without one. The view is static.
std::string_view ContentTypeFor(const std::filesystem::path& file);

}  // namespace arbora::host
