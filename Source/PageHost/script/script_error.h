#pragma once

// How the script layer reports failure: a ScriptError names what went wrong
// and where, in the page's own terms (the virtual path of the page or
// include file, and the line in that file), never in terms of the program
// the page was compiled into. ScriptStatus and ScriptOr<T> carry one.
//
// Which to use where: the Automation runtime and everything below the
// script layer (objects, dispatch, the registry) report with
// automation::Status / ErrorOr, an Automation error that knows its number,
// description and source but not where in a page it happened. The script
// layer and the page host above it report with ScriptError, which adds the
// place (file, line, column, source line) and the kind of failure, and keeps
// the Automation number when a script threw one (`number`). A Status becomes
// a ScriptError when it crosses into a script, as a thrown error the script
// may catch; it never goes the other way.
//
// Success costs one null pointer (ScriptStatus) or nothing beyond the value
// (ScriptOr); only failures allocate.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace arbora::host {

struct ScriptError {
  enum class Kind {
    kNotFound,  // the page asked for does not exist
    kPage,      // the page's files: unreadable, malformed, bad includes
    kSyntax,    // the script does not compile
    kRuntime,   // the script threw
    kTimeout,   // the script ran past its deadline and was stopped
    kFatal,     // the engine gave up on the context; it cannot be used again
    kEngine,    // the engine could not be set up (no memory for a heap)
  };

  Kind kind = Kind::kRuntime;
  std::string message;
  // The page or include file the error is in ("/shop/cart.asp"); empty when
  // no file is to blame.
  std::string virtual_path;
  // 1-based line in that file; 0 when unknown.
  int line = 0;
  // 1-based column (in characters) on that line; 0 when unknown.
  int column = 0;
  // The text of that line, when known (syntax errors).
  std::string source_line;
  // The Automation status the thrown error carried (its `number`, as the
  // bridge sets it on the errors of host objects); none for other errors.
  std::optional<int32_t> number;

  // What failed, as the error's reader first sees it: "Script compilation
  // error", "Script timed out", "Page error" or "Script error", followed by
  // the Automation number in hex when one was thrown ("Script error
  // '800a0009'").
  std::string Heading() const;
  // Where: "/error.asp, line 5, column 3", without the parts that are
  // unknown; empty when no file is to blame.
  std::string Location() const;
  // The message, or empty when the heading already says all it says (a
  // timeout's). Points into `message`.
  std::string_view Detail() const;
  // The error on one line, for logs and the console: "/error.asp, line 5,
  // column 3: Script error '800a0009': Subscript out of range", without the
  // parts that are unknown.
  std::string ToString() const;
};

ScriptError NotFoundError(std::string virtual_path);
ScriptError PageError(std::string message, std::string virtual_path = {}, int line = 0);
ScriptError SyntaxScriptError(std::string message, std::string virtual_path, int line);
ScriptError RuntimeScriptError(std::string message, std::string virtual_path, int line);
ScriptError TimeoutError(std::string virtual_path, int line);
ScriptError FatalError(std::string message);
ScriptError EngineError(std::string message);

// The message of every timeout error.
inline constexpr char kTimeoutMessage[] = "Script timed out";

class [[nodiscard]] ScriptStatus {
 public:
  ScriptStatus() noexcept = default;  // success
  ScriptStatus(ScriptError error)     // NOLINT: a failure converts implicitly
      : error_(std::make_unique<ScriptError>(std::move(error))) {}

  bool ok() const noexcept { return !error_; }
  // REQUIRES: !ok()
  const ScriptError& error() const { return *error_; }

 private:
  std::unique_ptr<ScriptError> error_;
};

template <class T>
class [[nodiscard]] ScriptOr {
 public:
  ScriptOr(T value) : v_(std::in_place_index<1>, std::move(value)) {}            // NOLINT
  ScriptOr(ScriptError error) : v_(std::in_place_index<0>, std::move(error)) {}  // NOLINT

  bool ok() const noexcept { return v_.index() == 1; }
  // REQUIRES: !ok()
  const ScriptError& error() const& { return std::get<0>(v_); }
  ScriptError&& error() && { return std::get<0>(std::move(v_)); }
  // REQUIRES: ok()
  T& value() & { return std::get<1>(v_); }
  const T& value() const& { return std::get<1>(v_); }
  T&& value() && { return std::get<1>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

 private:
  std::variant<ScriptError, T> v_;
};

}  // namespace arbora::host
