#pragma once

// The contract between the HTTP server and whatever runs server pages. The
// server resolves a request to a page file inside the site root, reads the
// whole request body, and hands the handler a PageRequest on a worker
// thread; the handler answers with a complete PageResponse.

#include <string>

#include "PageHost/site/page_request.h"

namespace arbora::host {

struct PageResponse {
  int status = 200;  // 200..599; anything else makes the server answer 500
  // Sent as given, except Content-Length, Transfer-Encoding and Connection,
  // which belong to the server and are dropped. Content-Type defaults to
  // "text/html; charset=utf-8" when absent. A name that is not an HTTP
  // token or a value holding CR, LF or NUL makes the server answer 500
  // rather than send a split header.
  HeaderList headers;
  std::string body;  // raw bytes; not sent for HEAD, 204 and 304
};

// Runs server pages. The server calls Handle on its worker threads, several
// calls at once, so implementations must be thread safe. A call may block
// (it only holds up its own worker); an exception it throws becomes a 500
// for that request and nothing more.
class PageHandler {
 public:
  virtual ~PageHandler() = default;
  virtual PageResponse Handle(const PageRequest& request) = 0;
};

}  // namespace arbora::host
