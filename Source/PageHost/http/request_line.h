#pragma once

// Internal: what the server reads from the raw bytes of a request line
// where the HTTP parser cannot help: a line it refuses but that is good
// after a small repair, and the method of a line it never finished. Pure
// functions, safe on any thread.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace arbora::host::internal {

// The longest method the server takes for one. Every registered method
// is shorter; a longer one is answered 501, however much of it came.
inline constexpr size_t kMaxMethodBytes = 20;

// Repairs, in place, the request line at the front of `received`, which
// the parser refused before it got past that line:
//  - one empty line (CR LF) before it is dropped, as a client may send one
//    after a body; a second one is not, and the refusal stands;
//  - a version of "HTTP/1.2" to "HTTP/1.9" becomes "HTTP/1.1": a later
//    minor version of the protocol is read as the one the server speaks.
// Returns how many bytes to drop from the front (0 or 2) when anything was
// repaired, after which the line is to be parsed again; nullopt when
// nothing was, and `received` is unchanged.
std::optional<size_t> RepairRequestLine(std::span<char> received);

// The method of a request line that may be incomplete: the bytes before
// its first space, or all of them when there is none yet.
std::string_view RequestLineMethod(std::string_view received);

}  // namespace arbora::host::internal
