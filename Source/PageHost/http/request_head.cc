#include "PageHost/http/request_head.h"

#include <utility>

#include "Base/ascii.h"
#include "Base/http_token.h"
#include "PageHost/http/request_line.h"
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

// The parser takes a body as chunked when the last coding it sees is
// "chunked", and as absent when no coding is and there is no
// Content-Length; what it lets through here is what a server or proxy in
// front of this one may well have read differently.
std::optional<Refusal> CheckFraming(const Request& request) {
  const auto [first, last] = request.equal_range(http::field::transfer_encoding);
  if (first == last) return std::nullopt;
  const Refusal bad{http::status::bad_request, After::kClose};
  if (request.version() < 11 || request.count(http::field::content_length) != 0) return bad;
  size_t codings = 0;
  bool last_chunked = false;
  bool other_coding = false;
  for (auto field = first; field != last; ++field) {
    std::string_view list = View(field->value());
    while (!list.empty()) {
      const size_t comma = std::min(list.find(','), list.size());
      const std::string_view coding = base::TrimOws(list.substr(0, comma));
      list.remove_prefix(std::min(comma + 1, list.size()));
      if (coding.empty()) continue;  // a list may hold empty elements
      if (last_chunked) return bad;  // chunked was not the last coding
      ++codings;
      if (base::EqualsIgnoringAsciiCase(coding, "chunked")) {
        last_chunked = true;
        continue;
      }
      // Codings other than chunked may carry parameters: "gzip;q=1".
      if (!base::IsToken(base::TrimOws(coding.substr(0, coding.find(';'))))) return bad;
      other_coding = true;
    }
  }
  if (codings == 0 || !last_chunked) return bad;
  if (other_coding) return Refusal{http::status::not_implemented, After::kClose};
  return std::nullopt;
}

}  // namespace

std::optional<Refusal> CheckHead(const Request& request, size_t head_bytes,
                                 const ServerLimits& limits, AcceptedTarget* accepted) {
  if (auto refusal = CheckFraming(request)) return refusal;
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
  if (request.method_string().size() > kMaxMethodBytes) {
    return Refusal{http::status::not_implemented, After::kClose};
  }
  // Origin form ("/path?query"), or absolute form, which the server must
  // take although only proxies are sent it. The server answers every host
  // name alike, so the authority of an absolute-form target is taken as
  // any Host field would be, whatever it names; nothing is ever forwarded.
  // Other forms ("*", "host:port") name no resource the server has.
  std::string_view host = View(request[http::field::host]);
  std::string origin;
  if (!target.empty() && target.front() == '/') {
    origin = target;
  } else if (auto absolute = SplitAbsoluteTarget(target)) {
    host = absolute->authority;
    if (absolute->rest.empty() || absolute->rest.front() != '/') origin = "/";
    origin += absolute->rest;
  } else {
    return Refusal{http::status::bad_request, After::kClose};
  }
  const TargetParts parts = SplitTarget(origin);
  auto decoded = DecodePath(parts.path);
  if (!decoded || CountQueryParameters(parts.query) > limits.max_query_parameters) {
    return Refusal{http::status::bad_request, After::kClose};
  }
  const http::verb verb = request.method();
  if (verb != http::verb::get && verb != http::verb::head && verb != http::verb::post) {
    return Refusal{http::status::method_not_allowed, After::kKeepAlive, "GET, HEAD, POST"};
  }
  accepted->decoded_path = std::move(*decoded);
  accepted->host = std::string(host);
  accepted->origin = std::move(origin);
  return std::nullopt;
}

http::status HeadOverflowStatus(const Request& partial, std::string_view received,
                                const ServerLimits& limits) {
  // The parser takes the request line as soon as it has all of it, so a
  // head without a target yet overflowed on its first line: in its method
  // when that is longer than any, else in its target. One with a target
  // overflowed in its fields, unless the target is itself too long.
  const size_t target = partial.target().size();
  if (target == 0 && RequestLineMethod(received).size() > kMaxMethodBytes) {
    return http::status::not_implemented;
  }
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

PageRequest MakePageRequest(Request& request, const Resolution& route, AcceptedTarget accepted,
                            const Peer& peer) {
  PageRequest page;
  page.method = std::string(View(request.method_string()));
  page.target = std::move(accepted.origin);
  page.path = std::move(accepted.decoded_path);
  // A request for nothing the site has keeps its own path.
  page.virtual_path = route.kind == Resolution::Kind::kFile ? route.file.virtual_path
                      : page.path.starts_with('/')          ? page.path
                                                            : "/";
  page.query = std::string(SplitTarget(page.target).query);
  page.protocol = ProtocolName(request.version());
  for (const auto& field : request) {
    page.headers.emplace_back(std::string(View(field.name_string())),
                              std::string(View(field.value())));
  }
  page.remote_address = peer.remote_address;
  page.remote_port = peer.remote_port;
  const std::string_view host = HostName(accepted.host);
  page.server_name = host.empty() ? peer.local_address : std::string(host);
  page.server_port = peer.local_port;
  page.page = route.file;
  page.body = std::move(request.body());
  return page;
}

}  // namespace arbora::host::internal
