#pragma once

// One HTTP request as the page objects see it: plain data, filled by the
// HTTP layer before the page runs and never changed while it runs. Texts
// are the bytes as received; nothing here is decoded yet.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace arbora::host {

// Header fields in order (as they arrived, or as they are to be sent); a
// name may repeat. Names compare without regard to ASCII case.
using HeaderFields = std::vector<std::pair<std::string, std::string>>;

struct PageRequestData {
  std::string method = "GET";  // as received: "GET", "POST", ...
  std::string protocol = "HTTP/1.1";
  // The raw query string: what follows the first "?" of the target, still
  // percent-encoded; empty when there is none.
  std::string query;
  // The page's path below the site root, as a URL path without the query:
  // "/shop/cart.asp". Begins with "/".
  std::string virtual_path = "/";
  HeaderFields headers;
  std::string remote_address;
  uint16_t remote_port = 0;
  std::string server_name;
  uint16_t server_port = 0;
  // The media type of the body as the Content-Type field gave it
  // ("application/x-www-form-urlencoded; charset=utf-8"); empty without one.
  std::string content_type;
  std::string body;  // raw bytes
};

}  // namespace arbora::host
