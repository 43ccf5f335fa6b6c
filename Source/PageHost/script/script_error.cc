#include "PageHost/script/script_error.h"

#include <cstdio>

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

ScriptError Make(ScriptError::Kind kind, std::string message, std::string virtual_path, int line) {
  ScriptError error;
  error.kind = kind;
  error.message = std::move(message);
  error.virtual_path = std::move(virtual_path);
  error.line = line;
  return error;
}

}  // namespace

std::string ScriptError::Heading() const {
  std::string text = Title(kind);
  if (number) {
    char hex[16];
    std::snprintf(hex, sizeof hex, " '%08x'", static_cast<unsigned>(*number));
    text += hex;
  }
  return text;
}

std::string ScriptError::Location() const {
  if (virtual_path.empty()) return {};
  std::string text = virtual_path;
  if (line > 0) text += ", line " + std::to_string(line);
  if (line > 0 && column > 0) text += ", column " + std::to_string(column);
  return text;
}

std::string_view ScriptError::Detail() const {
  if (message == Title(kind)) return {};
  return message;
}

std::string ScriptError::ToString() const {
  std::string text = Location();
  if (!text.empty()) text += ": ";
  text += Heading();
  if (const std::string_view detail = Detail(); !detail.empty()) {
    text += ": ";
    text += detail;
  }
  return text;
}

ScriptError NotFoundError(std::string virtual_path) {
  return Make(ScriptError::Kind::kNotFound, "page not found", std::move(virtual_path), 0);
}

ScriptError PageError(std::string message, std::string virtual_path, int line) {
  return Make(ScriptError::Kind::kPage, std::move(message), std::move(virtual_path), line);
}

ScriptError SyntaxScriptError(std::string message, std::string virtual_path, int line) {
  return Make(ScriptError::Kind::kSyntax, std::move(message), std::move(virtual_path), line);
}

ScriptError RuntimeScriptError(std::string message, std::string virtual_path, int line) {
  return Make(ScriptError::Kind::kRuntime, std::move(message), std::move(virtual_path), line);
}

ScriptError TimeoutError(std::string virtual_path, int line) {
  return Make(ScriptError::Kind::kTimeout, kTimeoutMessage, std::move(virtual_path), line);
}

ScriptError FatalError(std::string message) {
  return Make(ScriptError::Kind::kFatal, std::move(message), {}, 0);
}

ScriptError EngineError(std::string message) {
  return Make(ScriptError::Kind::kEngine, std::move(message), {}, 0);
}

}  // namespace arbora::host
