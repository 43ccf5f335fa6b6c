#pragma once

// The one way failures are reported: a Status (success or an Automation
// error with its status code, number, description and source) and ErrorOr<T>
// (a value or the Status that explains why there is none).
//
// Success costs one null pointer; only failures allocate.

#include <cassert>
#include <cstdint>
#include <memory>
#include <utility>
#include <variant>

#include "Automation/text.h"

namespace arbora::automation {

// Status codes as the Automation platform numbers them.
using StatusCode = uint32_t;

class [[nodiscard]] Status {
 public:
  Status() noexcept = default;  // success
  Status(StatusCode code, String description, String source);
  Status(const Status& other);
  Status& operator=(const Status& other);
  Status(Status&&) noexcept = default;
  Status& operator=(Status&&) noexcept = default;
  // Inline: every call that succeeds destroys an empty Status, and an
  // out-of-line destructor would cost a call into the runtime each time.
  ~Status() = default;

  bool ok() const noexcept { return !state_; }
  // 0 on success.
  StatusCode code() const noexcept;
  // The error number a script sees: the low 16 bits for codes of the
  // Automation error facility (0x800A....), otherwise the whole code.
  int32_t number() const noexcept;
  // Empty on success.
  const String& description() const noexcept;
  const String& source() const noexcept;

  friend bool operator==(const Status& a, const Status& b);

 private:
  struct State {
    StatusCode code;
    String description;
    String source;
  };
  std::unique_ptr<State> state_;
};

// Always a value or a failure, never both and never neither: a success
// Status has no value to go with it, so passing one is a broken
// precondition, stopped by the assertion in checking builds (a caller
// forwarding a status it got must test ok() first).
template <class T>
class [[nodiscard]] ErrorOr {
 public:
  ErrorOr(T value) : v_(std::in_place_index<1>, std::move(value)) {}  // NOLINT
  // REQUIRES: !status.ok()
  ErrorOr(Status status) : v_(std::in_place_index<0>, std::move(status)) {  // NOLINT
    assert(!std::get<0>(v_).ok() && "ErrorOr made from a success Status");
  }

  bool ok() const noexcept { return v_.index() == 1; }
  // Success when ok().
  Status status() const& { return ok() ? Status() : std::get<0>(v_); }
  Status status() && { return ok() ? Status() : std::move(std::get<0>(v_)); }

  // REQUIRES: ok()
  T& value() & { return std::get<1>(v_); }
  const T& value() const& { return std::get<1>(v_); }
  T&& value() && { return std::move(std::get<1>(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  std::variant<Status, T> v_;
};

}  // namespace arbora::automation

#define ARBORA_CONCAT_INNER(a, b) a##b
#define ARBORA_CONCAT(a, b) ARBORA_CONCAT_INNER(a, b)

// Returns the Status of `expr` from the enclosing function when it failed.
#define ARBORA_TRY(expr)                                      \
  do {                                                        \
    ::arbora::automation::Status arbora_try_status_ = (expr); \
    if (!arbora_try_status_.ok()) return arbora_try_status_;  \
  } while (false)

// Evaluates `expr` (an ErrorOr); on failure returns its Status from the
// enclosing function, else moves the value into `lhs` (a declaration or an
// assignable expression). It expands to several statements: never use it as
// the unbraced body of an if, else or loop.
#define ARBORA_TRY_ASSIGN(lhs, expr) \
  ARBORA_TRY_ASSIGN_IMPL(ARBORA_CONCAT(arbora_try_result_, __LINE__), lhs, expr)
#define ARBORA_TRY_ASSIGN_IMPL(tmp, lhs, expr)   \
  auto tmp = (expr);                             \
  if (!tmp.ok()) return std::move(tmp).status(); \
  lhs = std::move(tmp).value()
