#pragma once

// The contract between the HTTP server and whatever runs server pages. The
// server resolves a request to a page file inside the site root, reads the
// whole request body, and hands the handler a PageRequest on a worker
// thread; the handler answers with a complete PageResponse, or streams its
// answer through a ResponseStream as it makes it.

#include <string>
#include <string_view>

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

// An answer sent while the handler makes it: the head once, then the body
// piece by piece (HTTP/1.1: chunked; HTTP/1.0: until the connection
// closes; HEAD, 204 and 304: no body, the pieces are dropped). Once the
// head is sent, what the handler returns is only the body's last piece:
// its status and fields are ignored, and a handler that throws cuts the
// answer off.
//
// Called only on the worker thread running the handler, only during
// Handle. A send returns once the bytes are queued for the connection;
// while more than a bounded amount waits for a slow client, it blocks
// until the client has taken enough (or the write timeout has ended the
// connection), so a page never buffers without bound. Once the client is
// gone every send fails at once and sends nothing.
class ResponseStream {
 public:
  virtual ~ResponseStream() = default;
  // Sends the head: `status` and `headers` as in PageResponse. False when
  // the client is gone, or when the head is invalid as PageResponse's rules
  // say (then nothing is sent, and the handler may still answer whole).
  // REQUIRES: not sent yet.
  virtual bool SendHead(int status, const HeaderList& headers) = 0;
  // Appends `bytes` to the body. False when the client is gone.
  // REQUIRES: the head was sent.
  virtual bool SendBody(std::string_view bytes) = 0;
  virtual bool head_sent() const = 0;
  // Whether the client is still connected: no send has failed and it has
  // not closed its side of the connection.
  virtual bool IsClientConnected() const = 0;
};

// Runs server pages. The server calls Handle on its worker threads, several
// calls at once, so implementations must be thread safe. A call may block
// (it only holds up its own worker); an exception it throws becomes a 500
// for that request and nothing more.
class PageHandler {
 public:
  virtual ~PageHandler() = default;
  virtual PageResponse Handle(const PageRequest& request) = 0;
  // What the server calls: a handler that can stream overrides it; by
  // default the answer is Handle's, sent whole.
  virtual PageResponse HandleStreaming(const PageRequest& request, ResponseStream& /*stream*/) {
    return Handle(request);
  }
  // True when the handler answers requests for files the site does not
  // have (a page of its own for them): the server then hands it such a
  // request, with an empty `page.path`, instead of answering 404 itself.
  virtual bool AnswersNotFound() const { return false; }
};

}  // namespace arbora::host
