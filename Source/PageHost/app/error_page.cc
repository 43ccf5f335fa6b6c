#include "PageHost/app/error_page.h"

#include <cstdio>
#include <string>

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

}  // namespace

std::string ErrorText(const ScriptError& error) {
  std::string text;
  if (!error.virtual_path.empty()) {
    text = error.virtual_path;
    if (error.line > 0) text += ", line " + std::to_string(error.line);
    text += ": ";
  }
  return text + Title(error.kind) + NumberText(error) + ": " + error.message;
}

PageResponse ErrorResponse(const ScriptError& error, std::string_view written_so_far) {
  PageResponse response;
  response.status = 500;
  response.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
  std::string& body = response.body;
  body.assign(written_so_far);
  body += "<p><b>";
  body += Title(error.kind);
  body += NumberText(error);
  body += "</b></p><p>";
  AppendHtmlEncoded(body, error.message);
  body += "</p>";
  if (!error.virtual_path.empty()) {
    body += "<p>";
    AppendHtmlEncoded(body, error.virtual_path);
    if (error.line > 0) body += ", line " + std::to_string(error.line);
    body += "</p>";
  }
  body += "\n";
  return response;
}

}  // namespace arbora::host
