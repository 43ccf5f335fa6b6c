#include "PageHost/app/error_page.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "PageHost/objects/output_encoder.h"
#include "PageHost/objects/text_encoding.h"

namespace arbora::host {

namespace {

const char* Title(ScriptError::Kind kind) {
  switch (kind) {
    case ScriptError::Kind::kSyntax:
      return "Script compilation error";
    case ScriptError::Kind::kTimeout:
      return "Script timed out";
    case ScriptError::Kind::kPage:
      return "Page error";
    default:
      return "Script error";
  }
}

std::string NumberText(const ScriptError& error) {
  if (!error.number) return {};
  char hex[16];
  std::snprintf(hex, sizeof hex, " '%08x'", static_cast<unsigned>(*error.number));
  return hex;
}

// "/error.asp, line 5, column 3"; empty when no file is to blame.
std::string Location(const ScriptError& error) {
  if (error.virtual_path.empty()) return {};
  std::string text = error.virtual_path;
  if (error.line > 0) text += ", line " + std::to_string(error.line);
  if (error.line > 0 && error.column > 0) text += ", column " + std::to_string(error.column);
  return text;
}

// A timeout's title already says all its message says.
bool MessageAddsToTitle(const ScriptError& error) {
  return !error.message.empty() && error.message != Title(error.kind);
}

// Blanks as wide as the first `column - 1` characters of `line`, keeping its
// tabs, so that a mark under them stands below the column.
std::string IndentTo(std::string_view line, int column) {
  std::string indent;
  int characters = 0;
  for (const char c : line) {
    const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    if (continuation) continue;
    if (++characters >= column) break;
    indent += c == '\t' ? '\t' : ' ';
  }
  return indent;
}

void AppendDetails(std::string& body, const ScriptError& error, std::string_view error_id) {
  body += "<p><b>";
  body += Title(error.kind);
  body += NumberText(error);
  body += "</b></p>";
  if (MessageAddsToTitle(error)) {
    body += "<p>";
    AppendHtmlEncoded(body, error.message);
    body += "</p>";
  }
  if (const std::string location = Location(error); !location.empty()) {
    body += "<p>";
    AppendHtmlEncoded(body, location);
    body += "</p>";
  }
  if (!error.source_line.empty()) {
    body += "<pre>";
    AppendHtmlEncoded(body, error.source_line);
    if (error.column > 0) body += "\n" + IndentTo(error.source_line, error.column) + "^";
    body += "</pre>";
  }
  body += "<p>Error id ";
  AppendHtmlEncoded(body, error_id);
  body += "</p>\n";
}

void AppendGeneric(std::string& body, std::string_view error_id) {
  body +=
      "<!DOCTYPE html>\n<html><head><title>Server error</title></head><body>"
      "<p><b>Server error</b></p><p>The page cannot be shown because of an error on the "
      "server. Error id ";
  AppendHtmlEncoded(body, error_id);
  body += "; the server's log holds the details.</p></body></html>\n";
}

}  // namespace

bool IsLoopbackAddress(std::string_view remote_address) {
  const std::string text(remote_address);
  unsigned char bytes[16];
  if (inet_pton(AF_INET, text.c_str(), bytes) == 1) return bytes[0] == 127;
  if (inet_pton(AF_INET6, text.c_str(), bytes) != 1) return false;
  static constexpr unsigned char kLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  static constexpr unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  if (std::memcmp(bytes, kLoopback, 16) == 0) return true;
  return std::memcmp(bytes, kMappedPrefix, 12) == 0 && bytes[12] == 127;
}

bool ShowsDetails(ErrorDetail detail, std::string_view remote_address) {
  switch (detail) {
    case ErrorDetail::kDetailed:
      return true;
    case ErrorDetail::kGeneric:
      return false;
    case ErrorDetail::kLocal:
      return IsLoopbackAddress(remote_address);
  }
  return false;
}

std::string ErrorText(const ScriptError& error) {
  std::string text = Location(error);
  if (!text.empty()) text += ": ";
  text += Title(error.kind);
  text += NumberText(error);
  if (MessageAddsToTitle(error)) text += ": " + error.message;
  return text;
}

PageResponse ErrorResponse(const ScriptError& error, ErrorView view,
                           std::string_view written_so_far, std::string_view error_id,
                           OutputEncoding encoding) {
  PageResponse response;
  response.status = 500;
  if (view == ErrorView::kDetails) {
    response.headers.emplace_back("Content-Type",
                                  "text/html; charset=" + std::string(encoding.charset));
    response.body.assign(written_so_far);
    std::string details;
    AppendDetails(details, error, error_id);
    OutputEncoder encoder;
    const automation::CodePage* page = automation::FindCodePage(encoding.code_page);
    if (page != nullptr && encoder.SetCodePage(*page)) {
      encoder.Append(details, response.body);
    } else {
      response.body += details;
    }
  } else {
    response.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
    AppendGeneric(response.body, error_id);
  }
  return response;
}

}  // namespace arbora::host
