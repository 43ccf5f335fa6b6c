#include "PageHost/script/script_error.h"

namespace arbora::host {

std::string ScriptError::ToString() const {
  std::string text;
  if (!virtual_path.empty()) {
    text = virtual_path;
    if (line > 0) text += "(" + std::to_string(line) + ")";
    text += ": ";
  }
  text += message;
  return text;
}

namespace {

ScriptError Make(ScriptError::Kind kind, std::string message, std::string virtual_path, int line) {
  ScriptError error;
  error.kind = kind;
  error.message = std::move(message);
  error.virtual_path = std::move(virtual_path);
  error.line = line;
  return error;
}

}  // namespace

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
