#pragma once

// One request for a server page: the one record of it from the HTTP layer,
// which fills it once, through the page runner and the page compiler to
// the page objects and the logs, which read it in place. Plain data, never
// changed while the page runs. Texts are the bytes as received; nothing
// here is decoded except `path`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "PageHost/site/site_root.h"

namespace arbora::host {

// Header fields in the order they arrived or are to be sent. A name may
// repeat (Set-Cookie); names compare without regard to ASCII case.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The value of the first field called `name` (any case); nullopt if absent.
// The view points into `headers`.
std::optional<std::string_view> FindHeader(const HeaderList& headers, std::string_view name);

struct PageRequest {
  std::string method = "GET";  // as received: "GET", "HEAD", "POST"...
  // As received, in origin form: "/shop/cart.asp?id=3" (an absolute-form
  // "http://host/shop/cart.asp?id=3" is reduced to it).
  std::string target;
  std::string path;  // the target's path, percent-decoded once: "/shop/cart.asp"
  // The page's URL path as the page sees it (SCRIPT_NAME, URL, the folder
  // MapPath starts from): `page.virtual_path`, unless the page is rendered
  // as if it stood elsewhere. Always begins with '/'.
  std::string virtual_path = "/";
  std::string query;  // the raw query string after '?', still encoded; may be empty
  std::string protocol = "HTTP/1.1";
  HeaderList headers;
  std::string remote_address;
  uint16_t remote_port = 0;
  // The host part of an absolute-form target's authority, else of the Host
  // field, else the local address.
  std::string server_name;
  uint16_t server_port = 0;
  // The page's file, as the site resolved the request: compiled from here,
  // and PATH_TRANSLATED. An empty `page.path` means the request names
  // nothing the site has (the HTTP layer hands such requests only to a
  // handler that answers them itself, PageHandler::AnswersNotFound).
  SiteFile page;
  std::string body;  // raw bytes; empty unless the client sent a body

  // The Content-Type field's value; empty without one.
  std::string_view content_type() const { return FindHeader(headers, "Content-Type").value_or(""); }
};

}  // namespace arbora::host
