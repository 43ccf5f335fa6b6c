#pragma once

// The conversion of the engine's strings to UTF-8.

#include <string>
#include <string_view>

namespace arbora::host {

// Appends `text`, a string as the script engine holds it, to `out` as UTF-8.
// The engine keeps characters outside the Basic Multilingual Plane that
// came from script source or string escapes as surrogate pairs, each half
// encoded on its own (three bytes each); such a pair becomes the one
// four-byte sequence, and a surrogate without its partner becomes U+FFFD.
// Everything else is copied as it stands.
void AppendEngineStringAsUtf8(std::string_view text, std::string& out);

}  // namespace arbora::host
