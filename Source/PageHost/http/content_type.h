#pragma once

// The Content-Type of a static file, chosen by its extension (any case)
// from the system's media-type table, /etc/mime.types, with a built-in
// table of the common web types behind it. Text types say UTF-8, the
// encoding the site's files are kept in. Safe on any thread.

#include <filesystem>
#include <string_view>

namespace arbora::host {

// "application/octet-stream" for an extension neither table knows and for
// a file without one. The system's table is read once, on the first call
// (or by WarmContentTypes); the view is static.
std::string_view ContentTypeFor(const std::filesystem::path& file);

// Reads the system's table now, so that the first request does not pay
// for it.
void WarmContentTypes();

}  // namespace arbora::host
