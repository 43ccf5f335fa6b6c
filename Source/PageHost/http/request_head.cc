#include "PageHost/http/request_head.h"

#include <utility>

#include "PageHost/http/url_path.h"

namespace arbora::host::internal {
namespace http = boost::beast::http;
namespace {

std::string_view View(boost::beast::string_view s) { return {s.data(), s.size()}; }

// The host part of a Host field: "example.com" of "example.com:8080",
// "[::1]" of "[::1]:8080".
std::string_view HostName(std::string_view host) {
  if (!host.empty() && host.front() == '[') return host.substr(0, host.find(']') + 1);
  return host.substr(0, host.find(':'));
}

}  // namespace

std::optional<Refusal> CheckHead(const Request& request, size_t head_bytes,
                                 const ServerLimits& limits, std::string* decoded_path) {
  const std::string_view target = View(request.target());
  if (target.size() > limits.max_target_bytes) {
    return Refusal{http::status::uri_too_long, After::kClose};
  }
  // Method, target, version, two spaces and CR LF.
  const size_t line_bytes = request.method_string().size() + target.size() + 12;
  if (head_bytes > line_bytes && head_bytes - line_bytes > limits.max_header_bytes) {
    return Refusal{http::status::request_header_fields_too_large, After::kClose};
  }
  if (request.version() == 11 && request.count(http::field::host) != 1) {
    return Refusal{http::status::bad_request, After::kClose};
  }
  const TargetParts parts = SplitTarget(target);
  // Only origin-form ("/path?query"): this server is no proxy, and "*"
  // names no resource it has.
  if (parts.path.empty() || parts.path.front() != '/') {
    return Refusal{http::status::bad_request, After::kClose};
  }
  auto decoded = DecodePath(parts.path);
  if (!decoded || CountQueryParameters(parts.query) > limits.max_query_parameters) {
    return Refusal{http::status::bad_request, After::kClose};
  }
  const http::verb verb = request.method();
  if (verb != http::verb::get && verb != http::verb::head && verb != http::verb::post) {
    return Refusal{http::status::method_not_allowed, After::kKeepAlive, "GET, HEAD, POST"};
  }
  *decoded_path = std::move(*decoded);
  return std::nullopt;
}

http::status HeadOverflowStatus(const Request& partial, const ServerLimits& limits) {
  // The parser takes the request line as soon as it has all of it, so a
  // head without a target yet overflowed on its first line; one with a
  // target overflowed in its fields, unless the target is itself too long.
  const size_t target = partial.target().size();
  if (target == 0 || target > limits.max_target_bytes) return http::status::uri_too_long;
  return http::status::request_header_fields_too_large;
}

std::string SlashRedirectLocation(std::string_view target) {
  const TargetParts parts = SplitTarget(target);
  std::string location(parts.path);
  location += '/';
  location += target.substr(parts.path.size());  // "?query", or nothing
  return location;
}

std::string_view ProtocolName(unsigned version) { return version == 10 ? "HTTP/1.0" : "HTTP/1.1"; }

PageRequest MakePageRequest(Request& request, const Resolution& route, std::string decoded_path,
                            const Peer& peer) {
  PageRequest page;
  page.method = std::string(View(request.method_string()));
  page.target = std::string(View(request.target()));
  page.path = std::move(decoded_path);
  page.virtual_path = route.virtual_path;
  page.query = std::string(SplitTarget(page.target).query);
  page.protocol = ProtocolName(request.version());
  for (const auto& field : request) {
    page.headers.emplace_back(std::string(View(field.name_string())),
                              std::string(View(field.value())));
  }
  page.remote_address = peer.remote_address;
  page.remote_port = peer.remote_port;
  const std::string_view host = HostName(View(request[http::field::host]));
  page.server_name = host.empty() ? peer.local_address : std::string(host);
  page.server_port = peer.local_port;
  page.file = route.file;
  page.body = std::move(request.body());
  return page;
}

}  // namespace arbora::host::internal
