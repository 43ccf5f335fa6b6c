#pragma once

// Internal: what the server decides from a request head alone, and the
// PageRequest it makes from a complete request. Pure functions over the
// parsed message; safe on any thread.

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "PageHost/http/page_handler.h"
#include "PageHost/http/server.h"
#include "PageHost/site/site_root.h"

namespace arbora::host::internal {

using Request = boost::beast::http::request<boost::beast::http::string_body>;

// Whether a connection may carry another request after this response.
enum class After { kKeepAlive, kClose };

struct Refusal {
  boost::beast::http::status status;
  After after;
  const char* allow = nullptr;  // the Allow field of a 405
};

// What the server goes by once a head is accepted.
struct AcceptedTarget {
  // The target in origin form: "/path?query". An absolute-form target
  // ("http://host/path?query") is reduced to it.
  std::string origin;
  std::string decoded_path;  // the origin's path, percent-decoded once
  // The authority of an absolute-form target, which then stands in for
  // the Host field; else the Host field. May be empty (HTTP/1.0).
  std::string host;
};

// Checks a successfully parsed head: its framing, target and field sizes,
// Host, the method's length, the target's form and encoding, the number of
// query parameters, the method. `head_bytes` is the size of the head as
// received. On success returns nullopt and sets *accepted.
//
// Framing: a request whose body could be delimited two ways is refused and
// its connection closed, since whatever follows cannot be trusted to be
// the next request. That is a Transfer-Encoding whose last coding is not
// "chunked", that holds "chunked" more than once, that comes with a
// Content-Length, or that comes in HTTP/1.0, which has no such field (all
// 400); and one with another coding before "chunked", which the server
// cannot undo (501). The parser itself refuses differing Content-Length
// values; the same value repeated is one length.
std::optional<Refusal> CheckHead(const Request& request, size_t head_bytes,
                                 const ServerLimits& limits, AcceptedTarget* accepted);

// Which limit a head that overflowed the parser's head limit broke, from
// what the parser made of it and the bytes it was given.
boost::beast::http::status HeadOverflowStatus(const Request& partial, std::string_view received,
                                              const ServerLimits& limits);

// The Location of the redirect that adds a folder's trailing slash, the
// query kept. Built from the raw target, which the parser has already
// checked for characters that could break the field.
std::string SlashRedirectLocation(std::string_view target);

// "HTTP/1.0" for version 10, else "HTTP/1.1": the two versions the
// server speaks.
std::string_view ProtocolName(unsigned version);

struct Peer {
  std::string remote_address;
  uint16_t remote_port = 0;
  std::string local_address;
  uint16_t local_port = 0;
};

// Moves the body out of `request`.
PageRequest MakePageRequest(Request& request, const Resolution& route, AcceptedTarget accepted,
                            const Peer& peer);

}  // namespace arbora::host::internal
