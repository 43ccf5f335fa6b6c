#pragma once

// Internal: every response the server sends, in the HTTP library's form.
// Each carries Date, Server and a Content-Length that is right for the
// request: for HEAD the length of the body a GET would get, with no body.

#include <boost/beast/http/file_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>
#include <string>
#include <string_view>
#include <variant>

#include "PageHost/http/page_handler.h"
#include "PageHost/http/static_file.h"

namespace arbora::host::internal {

using StringResponse = boost::beast::http::response<boost::beast::http::string_body>;
using FileResponse = boost::beast::http::response<boost::beast::http::file_body>;

enum class Method { kGetOrPost, kHead };

// "404 Not Found\n" as text/plain.
StringResponse MakeErrorResponse(boost::beast::http::status status, unsigned version,
                                 Method method);

// 301 to `location`, which the caller built from the request's own
// (already validated) target, so it needs no escaping.
StringResponse MakeRedirect(std::string_view location, unsigned version, Method method);

// REQUIRES: page was vetted by CallPageHandler.
StringResponse MakePageResponse(PageResponse&& page, unsigned version, Method method);

// The head of an answer streamed while its page runs, serialised, and how
// its body is framed: chunked for HTTP/1.1, up to the connection's close
// for HTTP/1.0; none at all for HEAD (which still announces the framing a
// GET would get), 204 and 304.
struct StreamHead {
  std::string text;
  bool sends_body = false;
  bool chunked = false;
  bool keep_alive = false;
};
// REQUIRES: status and headers passed VetPageHead (page_call.h).
StreamHead MakeStreamHead(int status, const HeaderList& headers, unsigned version, Method method,
                          bool keep_alive);

// REQUIRES: reply.status is 200 or 304.
std::variant<StringResponse, FileResponse> MakeStaticResponse(StaticReply&& reply, unsigned version,
                                                              Method method);

}  // namespace arbora::host::internal
