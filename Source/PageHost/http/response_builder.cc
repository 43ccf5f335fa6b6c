#include "PageHost/http/response_builder.h"

#include <ctime>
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

StringResponse MakePageResponse(PageResponse&& page, unsigned version, Method method) {
  StringResponse response(static_cast<http::status>(page.status), version);
  for (auto& [name, value] : page.headers) {
    if (!IsServerOwned(name)) response.insert(name, value);
  }
  if (response.find(http::field::content_type) == response.end() &&
      !BodyForbidden(static_cast<unsigned>(page.status))) {
    response.set(http::field::content_type, "text/html; charset=utf-8");
  }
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
