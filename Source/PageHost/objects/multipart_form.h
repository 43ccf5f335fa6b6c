#pragma once

// A multipart/form-data request body, read strictly: its boundary from
// the Content-Type field, and its parts, each with the name and file name
// of its Content-Disposition and its bytes, which stay in the body.
//
// Hostile bodies are bounded: at most kMaxParts parts and kMaxPartHead
// bytes of header fields per part; anything malformed (no opening
// delimiter, a part without a form-data disposition or a name, a head
// without its blank line, a body without its closing delimiter) refuses
// the whole body, so a page never sees half a form. Linear in the body's
// length. Pure functions; safe on any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace arbora::host {

inline constexpr size_t kMaxParts = 1000;
inline constexpr size_t kMaxPartHead = 16 * 1024;

struct FormPart {
  std::string name;                     // the disposition's name, as sent (UTF-8)
  std::optional<std::string> filename;  // set for a file part, even when empty
  std::string content_type;             // the part's Content-Type; empty if none
  std::string_view data;                // the part's bytes, inside the body
};

// The boundary of a Content-Type `multipart/form-data; boundary=...` (any
// case, the boundary a token or a quoted string of 1 to 70 characters);
// nullopt for any other type or a missing or malformed boundary.
std::optional<std::string> MultipartBoundary(std::string_view content_type);

// The parts of `body` delimited by `boundary`, in order; nullopt when the
// body is malformed or passes the limits. The parts point into `body`.
std::optional<std::vector<FormPart>> ParseMultipartForm(std::string_view body,
                                                        std::string_view boundary);

}  // namespace arbora::host
