#pragma once

// The contract between the HTTP server and whatever runs server pages. The
// server resolves a request to a page file inside the site root, reads the
// whole request body, and hands the handler a PageRequest on a worker
// thread; the handler answers with a complete PageResponse.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace arbora::host {

// Header fields in the order they arrived or are to be sent. A name may
// repeat (Set-Cookie); names compare without regard to ASCII case.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The value of the first field called `name` (any case); nullopt if absent.
// The view points into `headers`.
std::optional<std::string_view> FindHeader(const HeaderList& headers, std::string_view name);

struct PageRequest {
  std::string method;  // "GET", "HEAD" or "POST"
  // As received, in origin form: "/shop/cart.asp?id=3" (an absolute-form
  // "http://host/shop/cart.asp?id=3" is reduced to it).
  std::string target;
  std::string path;  // the target's path, percent-decoded once: "/shop/cart.asp"
  // The URL path of the page file, with the folder's default document
  // filled in, empty and "." segments dropped, and each segment spelled as
  // the folder entry it matched: "/Shop/index.asp" for a request of
  // "/shop/" when the folder is "Shop". Always begins with '/'.
  std::string virtual_path;
  std::string query;     // the raw query string after '?', still encoded; may be empty
  std::string protocol;  // "HTTP/1.0" or "HTTP/1.1"
  HeaderList headers;
  std::string remote_address;
  uint16_t remote_port = 0;
  // The host part of an absolute-form target's authority, else of the Host
  // field, else the local address.
  std::string server_name;
  uint16_t server_port = 0;
  // The page's file, canonical and inside the site root; the handler reads
  // the page source from here.
  std::filesystem::path file;
  std::string body;  // raw bytes; empty unless the client sent a body
};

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
