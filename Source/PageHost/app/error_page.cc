#include "PageHost/app/error_page.h"

#include <arpa/inet.h>

#include <cstring>
#include <string>

#include "Automation/errors.h"
#include "PageHost/objects/output_encoder.h"
#include "PageHost/objects/text_encoding.h"

namespace arbora::host {

namespace {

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
  body += error.Heading();
  body += "</b></p>";
  if (const std::string_view detail = error.Detail(); !detail.empty()) {
    body += "<p>";
    AppendHtmlEncoded(body, detail);
    body += "</p>";
  }
  if (const std::string location = error.Location(); !location.empty()) {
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

PageErrorInfo ErrorInfoOf(const ScriptError& error) {
  PageErrorInfo info;
  info.number = static_cast<int32_t>(
      error.number.value_or(static_cast<int32_t>(automation::errors::kFailCode)));
  info.description = std::string(error.Detail().empty() ? error.Heading() : error.Detail());
  info.file = error.virtual_path;
  info.line = error.line;
  info.column = error.column > 0 ? error.column : -1;
  info.source = error.source_line;
  switch (error.kind) {
    case ScriptError::Kind::kSyntax:
      info.category = "Script compilation";
      break;
    case ScriptError::Kind::kRuntime:
      info.category = "Script runtime";
      break;
    case ScriptError::Kind::kTimeout:
      info.category = "Script timeout";
      break;
    case ScriptError::Kind::kPage:
    case ScriptError::Kind::kNotFound:
      info.category = "Page";
      break;
    case ScriptError::Kind::kFatal:
    case ScriptError::Kind::kEngine:
      info.category = "Script engine";
      break;
  }
  return info;
}

}  // namespace arbora::host
