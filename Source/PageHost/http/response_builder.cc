#include "PageHost/http/response_builder.h"

#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/write.hpp>
#include <ctime>
#include <sstream>
#include <string>

#include "Base/ascii.h"
#include "PageHost/http/http_date.h"

namespace arbora::host::internal {
namespace http = boost::beast::http;
namespace {

constexpr std::string_view kServerName = "arbora-host";

boost::beast::string_view View(std::string_view s) { return {s.data(), s.size()}; }

template <class Body>
void AddCommonFields(http::response<Body>& response) {
  if (response.find(http::field::date) == response.end()) {
    response.set(http::field::date, FormatHttpDate(std::time(nullptr)));
  }
  if (response.find(http::field::server) == response.end()) {
    response.set(http::field::server, View(kServerName));
  }
}

bool BodyForbidden(unsigned status) { return status == 204 || status == 304; }

// Fields whose value the server must own: framing and connection
// management. A page setting them could desynchronise the connection.
bool IsServerOwned(std::string_view name) {
  return base::EqualsIgnoringAsciiCase(name, "Content-Length") ||
         base::EqualsIgnoringAsciiCase(name, "Transfer-Encoding") ||
         base::EqualsIgnoringAsciiCase(name, "Connection");
}

// A body that is only announced (HEAD) or sent; the length is the same.
void SetBody(StringResponse& response, std::string body, Method method) {
  const auto length = body.size();
  if (method == Method::kHead) {
    response.content_length(length);
  } else {
    response.body() = std::move(body);
    response.prepare_payload();
  }
}

// The page's fields, less the server's own, with the default content type.
template <class Body>
void AddPageFields(http::response<Body>& response, const HeaderList& headers) {
  for (const auto& [name, value] : headers) {
    if (!IsServerOwned(name)) response.insert(name, value);
  }
  if (response.find(http::field::content_type) == response.end() &&
      !BodyForbidden(response.result_int())) {
    response.set(http::field::content_type, "text/html; charset=utf-8");
  }
}

}  // namespace

StringResponse MakeErrorResponse(http::status status, unsigned version, Method method) {
  StringResponse response(status, version);
  response.set(http::field::content_type, "text/plain; charset=utf-8");
  std::string body = std::to_string(static_cast<unsigned>(status));
  body += ' ';
  const auto reason = http::obsolete_reason(status);
  body.append(reason.data(), reason.size());
  body += '\n';
  SetBody(response, std::move(body), method);
  AddCommonFields(response);
  return response;
}

StringResponse MakeRedirect(std::string_view location, unsigned version, Method method) {
  StringResponse response = MakeErrorResponse(http::status::moved_permanently, version, method);
  response.set(http::field::location, View(location));
  return response;
}

StreamHead MakeStreamHead(int status, const HeaderList& headers, unsigned version, Method method,
                          bool keep_alive) {
  http::response<http::empty_body> response(static_cast<http::status>(status), version);
  AddPageFields(response, headers);
  StreamHead head;
  const bool body_allowed = !BodyForbidden(static_cast<unsigned>(status));
  head.chunked = body_allowed && version >= 11;
  head.sends_body = body_allowed && method != Method::kHead;
  // Without chunks, only the close can end a body.
  head.keep_alive = keep_alive && (head.chunked || !head.sends_body);
  if (head.chunked) response.chunked(true);
  response.keep_alive(head.keep_alive);
  AddCommonFields(response);
  std::ostringstream out;
  out << response.base();
  head.text = std::move(out).str();
  return head;
}

StringResponse MakePageResponse(PageResponse&& page, unsigned version, Method method) {
  StringResponse response(static_cast<http::status>(page.status), version);
  AddPageFields(response, page.headers);
  if (!BodyForbidden(static_cast<unsigned>(page.status))) {
    SetBody(response, std::move(page.body), method);
  }
  AddCommonFields(response);
  return response;
}

std::variant<StringResponse, FileResponse> MakeStaticResponse(StaticReply&& reply, unsigned version,
                                                              Method method) {
  auto add_headers = [&reply](auto& response) {
    for (auto& [name, value] : reply.headers) response.set(name, value);
    AddCommonFields(response);
  };
  if (reply.status == 304 || method == Method::kHead) {
    StringResponse response(static_cast<http::status>(reply.status), version);
    if (reply.status == 200) response.content_length(reply.size);
    add_headers(response);
    return response;
  }
  FileResponse response(http::status::ok, version);
  boost::beast::file file;
  file.native_handle(reply.file.release());
  boost::beast::error_code ec;
  // Measures the file again through the descriptor, so Content-Length is
  // what will actually be read even if the file changed since fstat.
  response.body().reset(std::move(file), ec);
  if (ec) return MakeErrorResponse(http::status::internal_server_error, version, method);
  response.prepare_payload();
  add_headers(response);
  return response;
}

}  // namespace arbora::host::internal
