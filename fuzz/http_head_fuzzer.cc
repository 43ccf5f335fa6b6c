// Bytes as they arrive on a connection: parsed into a request head with the
// server's parser settings, judged by the server's head checks, and, when
// accepted, resolved in the temporary site (see site_checks.h), with the
// slash redirect and the page request made from it checked as well.

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "PageHost/http/request_head.h"
#include "PageHost/http/url_path.h"
#include "fuzz_check.h"
#include "site_checks.h"

namespace {

namespace http = boost::beast::http;
using arbora::host::DecodePath;
using arbora::host::ServerLimits;
using arbora::host::SplitTarget;
using arbora::host::internal::AcceptedTarget;
using arbora::host::internal::Request;

// Small enough for short inputs to reach every limit.
ServerLimits Limits() {
  ServerLimits limits;
  limits.max_target_bytes = 200;
  limits.max_header_bytes = 400;
  limits.max_body_bytes = 300;
  limits.max_query_parameters = 6;
  return limits;
}

void CheckAccepted(Request& request, const AcceptedTarget& accepted, const ServerLimits& limits) {
  // An absolute-form target is served as its origin form.
  const std::string_view target = accepted.origin;
  const std::string& decoded = accepted.decoded_path;
  const auto parts = SplitTarget(target);
  ARBORA_FUZZ_CHECK(target.size() <= limits.max_target_bytes, "a long target accepted");
  ARBORA_FUZZ_CHECK(!parts.path.empty() && parts.path.front() == '/', "not origin-form");
  ARBORA_FUZZ_CHECK(DecodePath(parts.path) == decoded, "decoded path");
  ARBORA_FUZZ_CHECK(request.version() != 11 || request.count(http::field::host) == 1,
                    "HTTP/1.1 without exactly one Host");
  const http::verb verb = request.method();
  ARBORA_FUZZ_CHECK(verb == http::verb::get || verb == http::verb::head || verb == http::verb::post,
                    "method");

  const std::string location = arbora::host::internal::SlashRedirectLocation(target);
  const auto moved = SplitTarget(location);
  ARBORA_FUZZ_CHECK(DecodePath(moved.path) == decoded + "/" && moved.query == parts.query,
                    "slash redirect to \"" + location + "\"");

  arbora::fuzz::CheckResolution(decoded);

  const size_t fields = static_cast<size_t>(std::distance(request.begin(), request.end()));
  const size_t body = request.body().size();
  arbora::host::Resolution route;
  route.kind = arbora::host::Resolution::Kind::kFile;
  route.file.virtual_path = "/index.asp";
  const arbora::host::internal::Peer peer{"127.0.0.1", 40000, "127.0.0.1", 8080};
  const auto page = arbora::host::internal::MakePageRequest(request, route, accepted, peer);
  ARBORA_FUZZ_CHECK(page.path == decoded && page.query == parts.query &&
                        page.headers.size() == fields && page.body.size() == body &&
                        !page.server_name.empty(),
                    "page request");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ServerLimits limits = Limits();
  http::request_parser<http::string_body> parser;
  parser.header_limit(
      static_cast<uint32_t>(limits.max_target_bytes + limits.max_header_bytes + 64));
  parser.body_limit(limits.max_body_bytes);
  boost::beast::error_code ec;
  const size_t head_bytes = parser.put(boost::asio::buffer(data, size), ec);
  if (ec == http::error::header_limit) {
    const http::status status = arbora::host::internal::HeadOverflowStatus(
        parser.get(), std::string_view(reinterpret_cast<const char*>(data), size), limits);
    ARBORA_FUZZ_CHECK(status == http::status::uri_too_long ||
                          status == http::status::request_header_fields_too_large,
                      "head overflow status");
    return 0;
  }
  if (ec || !parser.is_header_done()) return 0;

  // The body, as far as the input and the body limit go.
  size_t used = head_bytes;
  while (!parser.is_done() && used < size) {
    const size_t n = parser.put(boost::asio::buffer(data + used, size - used), ec);
    used += n;
    if (ec || n == 0) break;
  }

  AcceptedTarget accepted;
  Request& request = parser.get();
  if (const auto refusal =
          arbora::host::internal::CheckHead(request, head_bytes, limits, &accepted)) {
    ARBORA_FUZZ_CHECK(refusal->status != http::status::ok, "a refusal with 200");
    return 0;
  }
  CheckAccepted(request, accepted, limits);
  return 0;
}
